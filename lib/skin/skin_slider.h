#pragma once
// A slider made of a track (normal and hot pictures) and a thumb (picture and mask) that
// moves on a travel rectangle. Its value changes go to the notification window as the
// command whose id is the track id.
#include <memory>
#include <string>

#include "platform/draw/surface.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/wnd.h"

class CSkinSlider : public plat::Wnd {
public:
    enum Orientation { kVertical = 2, kHorizontal = 3 };

    CSkinSlider();
    ~CSkinSlider() override;

    // Creates the slider window at (x, y) with the track's size. False when a picture is
    // missing (or too short) or the window cannot be made.
    bool Create(int x, int y, int trackWidth, int trackHeight, int thumbWidth, int thumbHeight, plat::Wnd* parent,
                uint32_t trackId, uint32_t thumbId, int travelLeft, int travelTop, int travelRight, int travelBottom,
                int orientation, plat::COLORREF keyColour, const plat::ResourceModule* module,
                const char* resourceType);

    // Maximum of the value (values run from 0 to it); repaints.
    void SetRange(int maximum);
    // Stores the value (turned round for a vertical slider), held within 0..maximum.
    void SetPos(int value);
    // The value; the maximum itself reads as maximum - 1.
    int GetPos() const;

    // Position for a point (integer arithmetic; a travel of no length gives 0 up to its
    // start and the maximum past it).
    void SetPosFromPoint(plat::Point p);
    int StoredPosition() const { return position_; }
    bool IsHot() const { return hot_; }
    bool IsDragging() const { return dragging_; }
    // Top-left of the thumb in the slider, as painted.
    plat::Point ThumbOrigin() const;

    void OnLButtonDown(uint32_t flags, plat::Point p) override;
    void OnMouseMove(uint32_t flags, plat::Point p) override;
    void OnLButtonUp(uint32_t flags, plat::Point p) override;

protected:
    int OnCreate() override;
    bool OnEraseBkgnd(plat::Dc& dc) override;
    void OnDestroy() override;

private:
    bool InTravel(plat::Point p) const;
    void NotifyIfChanged(int before);
    void Paint(plat::Dc& dc);

    const plat::ResourceModule* module_ = nullptr;
    std::string type_;
    uint32_t trackId_ = 0, thumbId_ = 0;
    int trackW_ = 0, trackH_ = 0, thumbW_ = 0, thumbH_ = 0;
    std::unique_ptr<plat::Surface> track_, trackHot_, thumb_, thumbMask_, canvas_;
    plat::Region region_;
    plat::Rect travel_;
    int orientation_ = kHorizontal;
    int maximum_ = 100;
    int position_ = 0;
    bool dragging_ = false;
    bool hot_ = false;
    bool capture_ = false;
    plat::COLORREF key_ = 0;
    plat::Wnd* notify_ = nullptr;
};
