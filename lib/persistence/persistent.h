#pragma once
// Base of every component that keeps its settings as a settings blob. The operations and
// their order are fixed: the core calls them on all components alike.
#include <cstddef>
#include <cstdint>

class CPersistent {
public:
    virtual ~CPersistent() = default;
    // Reads this component's blob from the `size` bytes at `data`; returns the bytes
    // consumed, or 0 when the blob is refused (the component is then unchanged).
    virtual int Load(const uint8_t* data, size_t size) = 0;
    // Writes this component's blob into the `capacity` bytes at `data`; returns the bytes
    // written, or 0 when it does not fit (what was written then means nothing).
    virtual int Save(uint8_t* data, size_t capacity) = 0;
    virtual int Process(int arg) = 0;
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual int Reset() = 0;

protected:
    // Shared bodies for components with nothing to do in a slot.
    static int NothingToProcess(int) { return 1; }
    static int NothingToDo() { return 1; }
};
