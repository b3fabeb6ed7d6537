/*
 * Builds a slider from track and thumb pictures and keeps one position that mouse input and SetPos
 * both write. Create stores the layout; OnCreate loads the pictures into surfaces and shapes the
 * window. Presses and drags turn a point into a position through SetPosFromPoint and post the
 * track id when the read value changes. Painting composes track and thumb on an off-screen canvas,
 * placed by ThumbOrigin.
 */
#include "lib/skin/skin_slider.h"

#include <algorithm>

#include "platform/draw/dc.h"
#include "lib/skin/skin_picture.h"

CSkinSlider::CSkinSlider() = default;
CSkinSlider::~CSkinSlider() = default;

bool CSkinSlider::Create(int x, int y, int trackWidth, int trackHeight, int thumbWidth, int thumbHeight,
                         plat::Wnd* parent, uint32_t trackId, uint32_t thumbId, int travelLeft, int travelTop,
                         int travelRight, int travelBottom, int orientation, plat::COLORREF keyColour,
                         const plat::ResourceModule* module, const char* resourceType) {
    // Create only stores the layout; pictures are found in OnCreate, whose -1 is how a missing
    // picture reaches Create's false.
    module_ = module;
    type_ = resourceType ? resourceType : "";
    trackId_ = trackId;
    thumbId_ = thumbId;
    trackW_ = trackWidth;
    trackH_ = trackHeight;
    thumbW_ = thumbWidth;
    thumbH_ = thumbHeight;
    travel_ = {travelLeft, travelTop, travelRight, travelBottom};
    orientation_ = orientation;
    key_ = keyColour;
    notify_ = parent;
    return CreateWnd("Scroll", plat::WS_CHILD | plat::WS_VISIBLE, {x, y, x + trackWidth, y + trackHeight}, parent,
                     static_cast<int>(trackId), false);
}

int CSkinSlider::OnCreate() {
    if (trackW_ <= 0 || trackH_ <= 0 || thumbW_ <= 0 || thumbH_ <= 0) return -1;
    // Each resource holds two pictures back to back (track: normal then hot; thumb: picture then
    // mask), so it must hold twice one: a 100 x 10 track needs 6000 bytes, with hot at 3000.
    const size_t track = static_cast<size_t>(trackW_) * trackH_ * 3;
    const size_t thumb = static_cast<size_t>(thumbW_) * thumbH_ * 3;
    const uint8_t* t = FindSkinPicture(module_, type_.c_str(), trackId_, track * 2);
    const uint8_t* m = FindSkinPicture(module_, type_.c_str(), thumbId_, thumb * 2);
    if (!t || !m) return -1;
    track_ = std::make_unique<plat::Surface>(trackW_, trackH_);
    track_->SetFromRgb(t);
    trackHot_ = std::make_unique<plat::Surface>(trackW_, trackH_);
    trackHot_->SetFromRgb(t + track);
    thumb_ = std::make_unique<plat::Surface>(thumbW_, thumbH_);
    thumb_->SetFromRgb(m);
    thumbMask_ = std::make_unique<plat::Surface>(thumbW_, thumbH_);
    thumbMask_->SetFromRgb(m + thumb);
    canvas_ = std::make_unique<plat::Surface>(trackW_, trackH_);
    // The shape comes from the normal track picture with an exact key colour (tolerance 0).
    region_ = SkinRegion(trackW_, trackH_, t, key_, 0);
    SetWindowRgn(&region_);
    return 0;
}

void CSkinSlider::OnDestroy() {
    track_.reset();
    trackHot_.reset();
    thumb_.reset();
    thumbMask_.reset();
    canvas_.reset();
}

void CSkinSlider::SetRange(int maximum) {
    maximum_ = std::max(0, maximum);
    // position_ is clamped as stored, which holds whichever way the value runs.
    position_ = std::clamp(position_, 0, maximum_);
    Invalidate();
}

void CSkinSlider::SetPos(int value) {
    value = std::clamp(value, 0, maximum_);
    // A vertical slider stores maximum - value so the largest value sits at the top: maximum 100,
    // SetPos(30) stores 70.
    position_ = orientation_ == kVertical ? maximum_ - value : value;
    Invalidate();
}

int CSkinSlider::GetPos() const {
    int value = orientation_ == kVertical ? maximum_ - position_ : position_;
    // E.g. maximum 100: a horizontal slider at position 100 reads 99, and a vertical one at
    // position 0 also reads 99.
    return (maximum_ > 0 && value >= maximum_) ? maximum_ - 1 : value;
}

void CSkinSlider::SetPosFromPoint(plat::Point p) {
    const bool vertical = orientation_ == kVertical;
    const int v = vertical ? p.y : p.x;
    const int start = vertical ? travel_.top : travel_.left;
    // The stored position runs with screen coordinates; GetPos turns it round for a vertical
    // slider.
    const int end = vertical ? travel_.bottom : travel_.right;
    // In this order a travel of no length never divides: a point is either at or before its
    // start, or past its end.
    if (v <= start)
        position_ = 0;
    else if (v >= end)
        position_ = maximum_;
    else
        position_ = (v - start) * maximum_ / (end - start);
}

bool CSkinSlider::InTravel(plat::Point p) const { return travel_.Contains(p); }

void CSkinSlider::NotifyIfChanged(int before) {
    // Compares values as GetPos reads them, so a move between maximum - 1 and maximum posts
    // nothing.
    if (GetPos() != before && notify_) notify_->PostCommand(static_cast<int>(trackId_));
}

void CSkinSlider::OnLButtonDown(uint32_t, plat::Point p) {
    if (InTravel(p)) {
        int before = GetPos();
        SetPosFromPoint(p);
        NotifyIfChanged(before);
        capture_ = true;
        Invalidate();
    }
    // Set wherever the press lands, so the following moves set the position even when the press
    // missed the travel.
    dragging_ = true;
}

void CSkinSlider::OnMouseMove(uint32_t, plat::Point p) {
    // While over the travel or dragging, the slider holds the capture to keep getting moves;
    // leaving without a drag clears hot and lets the capture go.
    if (InTravel(p) || dragging_) {
        if (dragging_) {
            int before = GetPos();
            SetPosFromPoint(p);
            NotifyIfChanged(before);
        }
        if (!HasCapture()) SetCapture();
        capture_ = true;
        hot_ = true;
    } else {
        hot_ = false;
        if (capture_) {
            ReleaseCapture();
            capture_ = false;
        }
    }
    Invalidate();
}

// The release only ends the drag; the capture goes at the next move outside the travel.
void CSkinSlider::OnLButtonUp(uint32_t, plat::Point) { dragging_ = false; }

plat::Point CSkinSlider::ThumbOrigin() const {
    const bool vertical = orientation_ == kVertical;
    const int length = vertical ? travel_.Height() : travel_.Width();
    // Travel 100 wide at position 50 of 100 puts the thumb 50 pixels right of travel.left; a
    // maximum of 0 keeps it at the start.
    const int offset = maximum_ > 0 ? length * position_ / maximum_ : 0;
    return vertical ? plat::Point{travel_.left, travel_.top + offset} : plat::Point{travel_.left + offset, travel_.top};
}

void CSkinSlider::Paint(plat::Dc& dc) {
    if (!canvas_) return;
    {
        plat::Dc memory(*canvas_);
        memory.DrawSurface(0, 0, hot_ ? *trackHot_ : *track_);
        plat::Point at = ThumbOrigin();
        // The mask clears the thumb's place, the picture fills it; its key-colour part
        // leaves the track as it was.
        memory.DrawSurface(at.x, at.y, *thumbMask_, plat::RasterOp::And);
        memory.DrawSurface(at.x, at.y, *thumb_, plat::RasterOp::Or);
    }
    dc.DrawSurface(0, 0, *canvas_);
}

bool CSkinSlider::OnEraseBkgnd(plat::Dc& dc) {
    // The whole slider is painted during background erase, from the composed canvas.
    Paint(dc);
    return true;
}
