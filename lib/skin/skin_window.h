#pragma once
// A top-level window drawn from one picture, whose key colour is cut out of its shape. The
// object deletes itself when its window is gone, so create it with new (a subclass may
// override PostNcDestroy to keep itself).
#include <memory>
#include <string>

#include "platform/draw/surface.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/wnd.h"

// Position of a skinned window: left, top, width, height.
struct SkinPosition {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class CSkinWindow : public plat::Wnd {
public:
    CSkinWindow();
    ~CSkinWindow() override;

    // Loads picture `resourceId` of `resourceType` (width x height, top-down RGB) from
    // `module` (null: the current resource module), builds the shape when `useRegion`, and
    // creates the window. False when the picture is missing or the window cannot be made.
    virtual bool CreateSkinned(int width, int height, uint32_t resourceId, const char* resourceType,
                               plat::COLORREF keyColour, uint32_t tolerance, const std::string& windowName,
                               uint32_t style, const SkinPosition& position, plat::Wnd* parent, bool useRegion,
                               const plat::ResourceModule* module);

    // The shape applied to the window (empty when the window uses none).
    const plat::Region& region() const { return region_; }

protected:
    int OnCreate() override;
    bool OnEraseBkgnd(plat::Dc& dc) override;
    void OnDestroy() override;
    void PostNcDestroy() override;

private:
    std::unique_ptr<plat::Surface> background_;
    plat::Region region_;
    bool useRegion_ = false;
};
