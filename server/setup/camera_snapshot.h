#pragma once
// A copy of everything the setup sheets change in the cameras (their nine members and their
// alarm fields), taken when a sheet opens, so that Cancel can put every camera back as it
// was, also cameras that a page committed on a camera switch. It never rereads the
// configuration file, which may be missing, older or refused.
#include <cstdint>
#include <string>
#include <vector>

class CCamera;
class CChannelBank;

class CCameraSnapshot {
public:
    // Copies cameras 0 to g_nChannels - 1.
    void Take(CChannelBank& bank);
    // Puts every copied camera back, under its settings lock.
    void Restore();
    bool Empty() const { return saved_.empty(); }

private:
    struct Saved {
        CCamera* camera = nullptr;
        std::vector<std::vector<uint8_t>> members;  // empty: the member could not be saved
        int border = 0;
        int interval = 1;
        int sound = 0;
        std::string soundFile;
    };
    std::vector<Saved> saved_;
};
