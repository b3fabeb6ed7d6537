#pragma once
// A push button drawn from up to three pictures (normal, pressed, hover) held one after
// another in one resource; the key colour is cut out of its shape. Its command goes to the
// parent on every release of the left button, wherever the mouse was released.
#include <memory>

#include "platform/draw/surface.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/wnd.h"

class CSkinButton : public plat::Wnd {
public:
    enum State { kNormal = 0, kPressed = 1, kHover = 2 };

    CSkinButton();
    ~CSkinButton() override;

    // Finds the pictures (false when the resource is missing or too short for them) and
    // creates the button at (x, y) with `controlId` as its id and command.
    bool Create(int x, int y, int width, int height, int controlId, plat::Wnd* parent, uint32_t resourceId,
                bool hasPressed, bool hasHover, const char* resourceType, plat::COLORREF keyColour,
                uint32_t tolerance, bool useRegion, const plat::ResourceModule* module);

    int GetState() const { return state_; }
    bool IsPressedFlag() const { return pressed_; }
    bool HoldsHoverCapture() const { return hover_; }
    // Back to the normal picture, the mouse let go: the pointer left the button without a
    // move over it (another window came over it).
    void ResetState();

    // Mouse handling (public so the state table can be driven directly).
    void OnLButtonDown(uint32_t flags, plat::Point p) override;
    void OnMouseMove(uint32_t flags, plat::Point p) override;
    void OnLButtonUp(uint32_t flags, plat::Point p) override;
    void OnChar(uint32_t ch) override;

protected:
    int OnCreate() override;
    bool OnEraseBkgnd(plat::Dc& dc) override;
    void OnDestroy() override;

private:
    void DrawState(int state);
    bool InsideRegion(plat::Point p) const;
    // The state a hovering mouse shows: hover, else pressed, else normal.
    int HoverState() const;
    const uint8_t* Picture(int state) const;

    const uint8_t* normal_ = nullptr;
    const uint8_t* pressedPic_ = nullptr;
    const uint8_t* hoverPic_ = nullptr;
    std::unique_ptr<plat::Surface> shown_;
    plat::Region region_;
    int width_ = 0, height_ = 0;
    int state_ = kNormal;
    bool pressed_ = false;
    bool hover_ = false;
    plat::COLORREF key_ = 0;
    uint32_t tolerance_ = 0;
    bool useRegion_ = false;
};
