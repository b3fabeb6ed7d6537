/*
 * Takes the button's pictures from one resource and moves it among normal, pressed and hover as
 * mouse messages arrive. Create finds the pictures, OnCreate makes the surface that DrawState
 * paints into, and each state change rebuilds the window shape from the picture shown. pressed_
 * and hover_ record which of the two reasons holds the mouse capture.
 */
#include "lib/skin/skin_button.h"

#include "platform/draw/dc.h"
#include "lib/skin/skin_picture.h"

CSkinButton::CSkinButton() = default;
CSkinButton::~CSkinButton() = default;

bool CSkinButton::Create(int x, int y, int width, int height, int controlId, plat::Wnd* parent,
                         uint32_t resourceId, bool hasPressed, bool hasHover, const char* resourceType,
                         plat::COLORREF keyColour, uint32_t tolerance, bool useRegion,
                         const plat::ResourceModule* module) {
    if (width <= 0 || height <= 0) return false;
    // Each picture is width x height x 3 bytes, in the order normal, pressed, hover: for 40 x 20
    // with both extras, one is 2400, the resource must hold 7200 bytes and hover starts at 4800.
    const size_t one = static_cast<size_t>(width) * height * 3;
    const size_t count = 1 + (hasPressed ? 1 : 0) + (hasHover ? 1 : 0);
    const uint8_t* data = FindSkinPicture(module, resourceType, resourceId, one * count);
    if (!data) return false;
    normal_ = data;
    pressedPic_ = hasPressed ? data + one : nullptr;
    // Without a pressed picture the hover picture moves up to follow the normal one directly.
    hoverPic_ = hasHover ? data + one * (hasPressed ? 2 : 1) : nullptr;
    width_ = width;
    height_ = height;
    key_ = keyColour;
    tolerance_ = tolerance;
    useRegion_ = useRegion;
    return CreateWnd("ZARButton", plat::WS_CHILD | plat::WS_VISIBLE, {x, y, x + width, y + height}, parent,
                     controlId, false);
}

int CSkinButton::OnCreate() {
    shown_ = std::make_unique<plat::Surface>(width_, height_);
    state_ = kNormal;
    DrawState(kNormal);
    return 0;
}

void CSkinButton::OnDestroy() { shown_.reset(); }

const uint8_t* CSkinButton::Picture(int state) const {
    if (state == kPressed && pressedPic_) return pressedPic_;
    if (state == kHover && hoverPic_) return hoverPic_;
    return normal_;
}

void CSkinButton::DrawState(int state) {
    // Nothing is drawn before OnCreate has made the surface or after OnDestroy has freed it.
    if (!shown_) return;
    const uint8_t* pic = Picture(state);
    region_ = SkinRegion(width_, height_, pic, key_, tolerance_);
    shown_->SetFromRgb(pic);
    // Without useRegion the shape is cleared, so InsideRegion is false for every point.
    if (useRegion_)
        SetWindowRgn(&region_);
    else
        region_ = {};
    Invalidate();
}

bool CSkinButton::OnEraseBkgnd(plat::Dc& dc) {
    if (shown_) dc.DrawSurface(0, 0, *shown_);
    return true;
}

bool CSkinButton::InsideRegion(plat::Point p) const { return useRegion_ && region_.Contains(p); }

int CSkinButton::HoverState() const {
    if (hoverPic_) return kHover;
    if (pressedPic_) return kPressed;
    return kNormal;
}

void CSkinButton::OnLButtonDown(uint32_t, plat::Point p) {
    // A press on the key-colour part of the window shows hover, not pressed.
    if (InsideRegion(p))
        state_ = pressedPic_ ? kPressed : kNormal;
    else
        state_ = hoverPic_ ? kHover : kNormal;
    SetCapture();
    pressed_ = true;
    DrawState(state_);
}

void CSkinButton::OnMouseMove(uint32_t, plat::Point p) {
    int before = state_;
    if (InsideRegion(p)) {
        if (!hover_) {
            SetCapture();
            hover_ = true;
        }
        // Entering the shape takes the capture once, so moves are still seen after the mouse
        // leaves.
        state_ = pressed_ ? (pressedPic_ ? kPressed : kNormal) : HoverState();
    } else if (pressed_) {
        // With the button held outside the shape the capture is kept, so the release still comes
        // here.
        state_ = HoverState();
    } else {
        if (hover_) {
            ReleaseCapture();
            hover_ = false;
        }
        state_ = kNormal;
    }
    // Repainting only on a change keeps plain moves from rebuilding the shape.
    if (state_ != before) DrawState(state_);
}

void CSkinButton::OnLButtonUp(uint32_t, plat::Point) {
    pressed_ = false;
    if (hover_) {
        hover_ = false;
        state_ = kNormal;
    }
    DrawState(state_);
    ReleaseCapture();
    // The command is posted on every release, wherever the mouse is.
    if (plat::Wnd* parent = GetParent()) parent->PostCommand(GetDlgCtrlID());
}

void CSkinButton::ResetState() {
    // Capture is let go only if one of the two flags holds it.
    if (hover_ || pressed_) ReleaseCapture();
    hover_ = false;
    pressed_ = false;
    if (state_ != kNormal) DrawState(kNormal);
    state_ = kNormal;
}

void CSkinButton::OnChar(uint32_t ch) {
    if (plat::Wnd* parent = GetParent()) parent->OnChar(ch);
}
