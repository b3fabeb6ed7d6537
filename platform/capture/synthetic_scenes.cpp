/*
 * Paints the still scenes and their passers-by through the canvas's camera. PaintScene and
 * PaintMover first set that scene kind's camera height, tilt, mirroring and fog, then draw.
 * Nothing keeps depth, so each later call paints over earlier ones, and the order of calls inside
 * a scene decides what hides what, mostly far before near. PaintMover draws one frame of a person
 * or car at fraction t of its path across the view.
 */
#include "platform/capture/synthetic_scenes.h"

#include <algorithm>
#include <cmath>

namespace plat {
namespace {

using P = Point3;

// The order gives each kind its number, the value PaintScene and PaintMover compare against after
// taking kind modulo kSyntheticSceneKinds.
enum Kind { kCorridor, kCarPark, kLobby, kWarehouse, kStreet, kOffice, kLoadingDock, kShopAisle };

// Camera height in metres, downward tilt in radians, and the fog colour and distance that Shade
// blends towards.
struct View {
    double height, pitch;
    SceneRgb fog;
    double fogDistance;
};

// ShopAisle, and any number not listed, takes the default view.
View ViewOf(int kind) {
    switch (kind) {
    case kCorridor: return {2.2, 0.12, {40, 38, 36}, 40};
    case kCarPark: return {2.6, 0.18, {20, 22, 24}, 45};
    case kLobby: return {2.8, 0.28, {70, 70, 72}, 50};
    case kWarehouse: return {4.5, 0.32, {35, 33, 30}, 55};
    case kStreet: return {5.5, 0.22, {150, 160, 175}, 120};
    case kOffice: return {2.6, 0.30, {60, 60, 62}, 45};
    case kLoadingDock: return {4.2, 0.26, {45, 45, 48}, 60};
    default: return {2.5, 0.14, {60, 60, 60}, 45};
    }
}

void Setup(SyntheticCanvas& c, int kind, int variant) {
    View v = ViewOf(kind);
    // Odd variants are mirrored left to right; the focal length stays at the canvas default.
    c.SetCamera(v.height, v.pitch, variant & 1);
    c.SetFog(v.fogDistance, v.fog);
}

// A surface split into bands along z, so lighting and fog change smoothly with distance.
void FloorBands(SyntheticCanvas& c, double x0, double x1, double z0, double z1, double y, SceneRgb a, SceneRgb b,
                double band) {
    // The alternating colours start with b, and the last band is cut at z1: 0.5 to 26 in 0.6 m
    // bands gives 43 bands, the last 0.3 m deep. FillQuad3 fogs a quad by its mean z, so one long
    // quad would get a single fog level.
    int i = 0;
    for (double z = z0; z < z1; z += band, ++i)
        c.FillQuad3({x0, y, z}, {x1, y, z}, {x1, y, std::min(z + band, z1)}, {x0, y, std::min(z + band, z1)},
                    (i & 1) ? a : b);
}

// One-metre slices, so each takes the fog of its own mean depth.
void WallBands(SyntheticCanvas& c, double x, double y0, double y1, double z0, double z1, SceneRgb colour) {
    for (double z = z0; z < z1; z += 1.0)
        c.FillQuad3({x, y0, z}, {x, y0, z + 1.0}, {x, y1, z + 1.0}, {x, y1, z}, colour);
}

// Carpet, tiles: a checker of squares on the floor.
void Checker(SyntheticCanvas& c, double x0, double x1, double z0, double z1, double size, SceneRgb a, SceneRgb b) {
    // Squares on the ground plane y = 0, coloured by the parity of row plus column, so
    // side-by-side squares always differ.
    int row = 0;
    for (double z = z0; z < z1; z += size, ++row) {
        int col = 0;
        for (double x = x0; x < x1; x += size, ++col)
            c.FillQuad3({x, 0, z}, {x + size, 0, z}, {x + size, 0, z + size}, {x, 0, z + size},
                        ((row + col) & 1) ? a : b);
    }
}

void ParkedCar(SyntheticCanvas& c, double x, double z, SceneRgb body) {
    // Nose towards the camera: a body, a cabin and a dark windscreen.
    c.FillBox3({x - 0.9, 0.25, z}, {x + 0.9, 0.95, z + 4.3}, body);
    c.FillBox3({x - 0.8, 0.95, z + 1.3}, {x + 0.8, 1.45, z + 3.4}, Mix(body, {20, 24, 30}, 0.7));
    // Headlights sit 1 cm in front of the body's front face at z, on both sides of the nose.
    c.FillQuad3({x - 0.85, 0.55, z - 0.01}, {x - 0.55, 0.55, z - 0.01}, {x - 0.55, 0.7, z - 0.01},
                {x - 0.85, 0.7, z - 0.01}, {230, 230, 210});
    c.FillQuad3({x + 0.55, 0.55, z - 0.01}, {x + 0.85, 0.55, z - 0.01}, {x + 0.85, 0.7, z - 0.01},
                {x + 0.55, 0.7, z - 0.01}, {230, 230, 210});
    // Wheels come last, so they paint over the lower body; they reach the ground, which the body,
    // starting 0.25 m up, does not.
    c.FillBox3({x - 0.8, 0.0, z + 0.4}, {x - 0.55, 0.3, z + 1.0}, {15, 15, 15});
    c.FillBox3({x + 0.55, 0.0, z + 0.4}, {x + 0.8, 0.3, z + 1.0}, {15, 15, 15});
}

void Corridor(SyntheticCanvas& c) {
    // Order: backdrop, floor, walls, ceiling (the floor routine at height h), lights just under
    // it, doors, end wall, exit door, skirting.
    c.VerticalGradient(0, kCaptureHeight, {60, 58, 55}, {40, 38, 36});
    const double w = 1.3, h = 2.8, len = 26;
    FloorBands(c, -w, w, 0.5, len, 0, {150, 146, 138}, {138, 134, 126}, 0.6);
    WallBands(c, -w, 0, h, 0.5, len, {196, 190, 172});
    WallBands(c, w, 0, h, 0.5, len, {188, 182, 166});
    FloorBands(c, -w, w, 0.5, len, h, {214, 214, 210}, {206, 206, 202}, 1.2);
    for (double z = 2.0; z < len; z += 4.0)  // ceiling lights
        c.FillQuad3({-0.35, h - 0.01, z}, {0.35, h - 0.01, z}, {0.35, h - 0.01, z + 0.9},
                    {-0.35, h - 0.01, z + 0.9}, {255, 252, 240});
    for (double z = 3.0; z < len - 2; z += 5.5) {  // doors, alternating sides
        // The side follows the parity of z's integer part, not the loop count: z = 3, 8.5, 14 and
        // 19.5 give 3, 8, 14 and 19, so left, right, right, left.
        double x = (static_cast<int>(z) % 2) ? -w + 0.01 : w - 0.01;
        c.FillQuad3({x, 0, z}, {x, 0, z + 1.0}, {x, 2.1, z + 1.0}, {x, 2.1, z}, {122, 84, 52});
        c.FillQuad3({x, 0.95, z + 0.8}, {x, 0.95, z + 0.9}, {x, 1.05, z + 0.9}, {x, 1.05, z + 0.8},
                    {210, 200, 160});
    }
    c.FillQuad3({-w, 0, len}, {w, 0, len}, {w, h, len}, {-w, h, len}, {170, 170, 176});
    c.FillQuad3({-0.5, 0, len - 0.01}, {0.5, 0, len - 0.01}, {0.5, 2.1, len - 0.01},
                {-0.5, 2.1, len - 0.01}, {60, 110, 70});  // exit door
    for (double z = 0.5; z < len; z += 1.0) {  // skirting boards
        c.FillQuad3({-w + 0.01, 0, z}, {-w + 0.01, 0, z + 1}, {-w + 0.01, 0.12, z + 1},
                    {-w + 0.01, 0.12, z}, {90, 80, 70});
        c.FillQuad3({w - 0.01, 0, z}, {w - 0.01, 0, z + 1}, {w - 0.01, 0.12, z + 1},
                    {w - 0.01, 0.12, z}, {90, 80, 70});
    }
}

void CarPark(SyntheticCanvas& c) {
    c.VerticalGradient(0, kCaptureHeight, {30, 32, 34}, {80, 80, 78});
    const double h = 2.7;
    FloorBands(c, -14, 14, 1, 40, 0, {96, 96, 94}, {90, 90, 88}, 2.0);
    FloorBands(c, -14, 14, 1, 40, h, {70, 70, 72}, {64, 64, 66}, 2.0);
    for (double z = 4; z < 40; z += 6)  // strip lights
        c.FillQuad3({-4, h - 0.01, z}, {4, h - 0.01, z}, {4, h - 0.01, z + 0.3}, {-4, h - 0.01, z + 0.3},
                    {240, 245, 250});
    // x runs -11, -8.4, ... 9.8; the two within 3 m of the centre line, -0.6 and 2.0, are skipped
    // to leave the middle clear.
    for (double x = -11; x <= 11; x += 2.6) {  // bay lines
        if (std::fabs(x) < 3) continue;
        c.FillQuad3({x, 0.01, 4}, {x + 0.12, 0.01, 4}, {x + 0.12, 0.01, 9}, {x, 0.01, 9}, {220, 220, 210});
        c.FillQuad3({x, 0.01, 16}, {x + 0.12, 0.01, 16}, {x + 0.12, 0.01, 21}, {x, 0.01, 21}, {220, 220, 210});
    }
    const SceneRgb colours[] = {{150, 30, 28}, {30, 50, 110}, {190, 190, 195}, {25, 25, 28}, {90, 110, 80}};
    int k = 0;
    // The far row at z 16.5 is drawn before the near one, so near cars cover it. k counts every
    // position over both rows: in the first row, x = -9.7, -7.1, ..., 8.5 with k 0 to 7, and cars
    // come only at -9.7, -4.5, 3.3 and 5.9.
    for (double z : {16.5, 4.5})
        for (double x = -9.7; x <= 9.7; x += 2.6, ++k)
            if (std::fabs(x) > 3 && k % 3 != 1) ParkedCar(c, x, z, colours[k % 5]);
    for (double z = 10.5; z < 40; z += 10)  // pillars with yellow feet
        for (double x : {-4.0, 4.0}) {
            c.FillBox3({x - 0.3, 0, z}, {x + 0.3, h, z + 0.6}, {150, 150, 146});
            // The yellow foot is 1 cm wider on each side and starts 1 cm nearer, so it covers the
            // pillar's base.
            c.FillBox3({x - 0.31, 0, z - 0.01}, {x + 0.31, 0.6, z + 0.6}, {220, 180, 40});
        }
}

void Lobby(SyntheticCanvas& c) {
    c.VerticalGradient(0, kCaptureHeight, {120, 118, 112}, {90, 88, 84});
    Checker(c, -7, 7, 1, 13, 1.0, {205, 200, 190}, {120, 110, 100});
    c.FillQuad3({-7, 0, 13}, {7, 0, 13}, {7, 4.5, 13}, {-7, 4.5, 13}, {180, 172, 160});
    for (double x = -3; x < 3; x += 1.5) {  // glass doors with daylight behind
        c.FillQuad3({x, 0, 12.99}, {x + 1.5, 0, 12.99}, {x + 1.5, 3.0, 12.99}, {x, 3.0, 12.99}, {70, 70, 74});
        // The light pane sits 1 cm in front of its frame and 8 cm in from each edge, so the dark
        // frame shows as a border.
        c.FillQuad3({x + 0.08, 0.05, 12.98}, {x + 1.42, 0.05, 12.98}, {x + 1.42, 2.92, 12.98},
                    {x + 0.08, 2.92, 12.98}, {205, 225, 240});
    }
    c.FillBox3({-6, 0, 5}, {-3.2, 1.1, 6.2}, {110, 74, 50});        // reception desk
    c.FillBox3({-6.05, 1.1, 4.95}, {-3.15, 1.16, 6.25}, {220, 215, 205});
    c.FillBox3({4.2, 0, 6}, {4.9, 0.6, 6.7}, {150, 90, 60});        // plant pot
    double x, y;
    // The foliage is a screen-space ellipse of a fixed 22 by 28 pixels at the projected point,
    // coloured by Shade at the pot's depth; it is skipped when the point does not project.
    if (c.Project({4.55, 1.4, 6.35}, &x, &y)) c.FillEllipse(x, y, 22, 28, c.Shade({50, 110, 45}, 6.35));
    c.FillBox3({2.5, 0, 9}, {5.5, 0.45, 9.9}, {60, 60, 90});        // bench
}

void Warehouse(SyntheticCanvas& c) {
    c.VerticalGradient(0, kCaptureHeight, {50, 48, 44}, {70, 68, 64});
    FloorBands(c, -12, 12, 1, 40, 0, {150, 148, 140}, {144, 142, 134}, 2.0);
    for (double s : {-1.0, 1.0})  // walkway lines
        c.FillQuad3({s * 2.2, 0.01, 1}, {s * 2.2 + 0.15, 0.01, 1}, {s * 2.2 + 0.15, 0.01, 40}, {s * 2.2, 0.01, 40},
                    {230, 190, 30});
    const SceneRgb boxes[] = {{170, 130, 80}, {150, 110, 70}, {60, 90, 150}, {180, 150, 100}};
    int k = 0;
    for (double side : {-1.0, 1.0}) {
        // Each rack spans 3.2 m on its side; its aisle edge, where the orange beams go, is x1 on
        // the left and x0 on the right.
        double x0 = side < 0 ? -6.5 : 3.3, x1 = side < 0 ? -3.3 : 6.5;
        for (double z = 3; z < 30; z += 3.0)
            for (double y = 0.15; y < 6; y += 1.6, ++k) {
                c.FillBox3({x0, y, z + 0.1}, {x1, y + 1.2, z + 2.8}, boxes[k % 4]);
            }
        for (double z = 3; z <= 30; z += 3.0) {
            // Blue uprights stand at both ends of each rack every 3 m from z = 3 to 30 inclusive,
            // ten positions against the nine box bays.
            c.FillBox3({x0, 0, z}, {x0 + 0.12, 6.5, z + 0.12}, {30, 70, 150});
            c.FillBox3({x1 - 0.12, 0, z}, {x1, 6.5, z + 0.12}, {30, 70, 150});
            for (double y = 0.1; y < 6.5; y += 1.6)
                c.FillQuad3({side < 0 ? x1 : x0, y, z}, {side < 0 ? x1 : x0, y, z + 3},
                            {side < 0 ? x1 : x0, y + 0.12, z + 3}, {side < 0 ? x1 : x0, y + 0.12, z},
                            {230, 120, 30});
        }
    }
}

void Street(SyntheticCanvas& c) {
    c.VerticalGradient(0, kCaptureHeight, {120, 160, 210}, {190, 205, 220});
    // Drawn far to near: facade with its windows 10 cm in front of it, far pavement, road with
    // centre dashes, near pavement, kerb, then the lamp post and the trees.
    c.FillQuad3({-40, 0, 34}, {40, 0, 34}, {40, 12, 34}, {-40, 12, 34}, {170, 150, 130});  // facade
    c.FillQuad3({-40, 12, 34}, {40, 12, 34}, {40, 12.4, 34}, {-40, 12.4, 34}, {120, 105, 95});
    for (double x = -30; x < 30; x += 3.2)
        for (double y = 1.5; y < 11; y += 3.3)
            c.FillQuad3({x, y, 33.9}, {x + 1.6, y, 33.9}, {x + 1.6, y + 1.8, 33.9}, {x, y + 1.8, 33.9},
                        {70, 90, 110});
    FloorBands(c, -40, 40, 25, 34, 0, {175, 172, 165}, {170, 167, 160}, 1.5);  // far pavement
    FloorBands(c, -40, 40, 8, 25, 0, {75, 76, 80}, {72, 73, 77}, 1.0);         // road
    for (double x = -40; x < 40; x += 6)
        c.FillQuad3({x, 0.01, 16.3}, {x + 3, 0.01, 16.3}, {x + 3, 0.01, 16.5}, {x, 0.01, 16.5}, {235, 235, 225});
    FloorBands(c, -40, 40, 2, 8, 0, {160, 158, 150}, {152, 150, 142}, 0.8);     // near pavement
    c.FillQuad3({-40, 0.02, 7.8}, {40, 0.02, 7.8}, {40, 0.02, 8.0}, {-40, 0.02, 8.0}, {200, 200, 195});
    c.FillBox3({-9, 0, 6}, {-8.8, 7, 6.2}, {80, 84, 90});     // lamp post
    c.FillBox3({-9, 6.8, 6}, {-7.2, 7, 6.3}, {80, 84, 90});
    for (double x = -16; x < 20; x += 9) {                    // trees on the far pavement
        c.FillBox3({x, 0, 27}, {x + 0.4, 3, 27.4}, {90, 70, 50});
        double sx, sy;
        // Tree crowns are fixed 16 by 14 pixel ellipses over each trunk top, shaded at the trunk's
        // depth.
        if (c.Project({x + 0.2, 4.2, 27.2}, &sx, &sy)) c.FillEllipse(sx, sy, 16, 14, c.Shade({60, 110, 50}, 27));
    }
}

void Office(SyntheticCanvas& c) {
    c.VerticalGradient(0, kCaptureHeight, {200, 200, 196}, {170, 170, 166});
    Checker(c, -6, 6, 0.5, 10, 0.5, {92, 96, 110}, {86, 90, 104});  // carpet tiles
    c.FillQuad3({-6, 0, 10}, {6, 0, 10}, {6, 3, 10}, {-6, 3, 10}, {215, 212, 200});
    WallBands(c, -6, 0, 3, 0.5, 10, {205, 202, 190});
    WallBands(c, 6, 0, 3, 0.5, 10, {198, 195, 184});
    for (double x = -5; x < 5; x += 2.5) {  // windows with blinds
        c.FillQuad3({x, 1.0, 9.99}, {x + 1.8, 1.0, 9.99}, {x + 1.8, 2.6, 9.99}, {x, 2.6, 9.99}, {230, 235, 240});
        for (double y = 1.05; y < 2.6; y += 0.12)
            c.FillQuad3({x, y, 9.98}, {x + 1.8, y, 9.98}, {x + 1.8, y + 0.05, 9.98}, {x, y + 0.05, 9.98},
                        {190, 190, 185});
    }
    // The far row at z = 7.5 goes first, so the near desks cover it.
    for (double z : {7.5, 4.5})
        for (double x : {-4.6, -1.6, 1.6}) {
            c.FillBox3({x, 0, z}, {x + 0.08, 0.74, z + 0.08}, {60, 60, 60});
            c.FillBox3({x, 0.72, z}, {x + 2.4, 0.77, z + 1.2}, {196, 180, 150});
            // The monitor box comes first, then its screen face 1 cm in front of the monitor's
            // front at z + 0.6.
            c.FillBox3({x + 0.9, 0.77, z + 0.6}, {x + 1.5, 1.15, z + 0.65}, {25, 25, 30});
            c.FillBox3({x + 0.95, 0.82, z + 0.59}, {x + 1.45, 1.1, z + 0.6}, {70, 110, 150});
            c.FillBox3({x + 0.8, 0, z + 1.4}, {x + 1.3, 0.9, z + 1.8}, {40, 40, 45});  // chair
        }
}

void LoadingDock(SyntheticCanvas& c) {
    c.VerticalGradient(0, kCaptureHeight, {80, 80, 84}, {60, 60, 62});
    FloorBands(c, -12, 12, 1, 15, 0, {132, 130, 124}, {126, 124, 118}, 1.5);
    // The back wall is at z = 15, with the shutters 1 cm in front of it and the slats 1 cm in
    // front of those. Hazard stripes 0.25 m wide every 0.5 m lie on the floor before each shutter.
    c.FillQuad3({-12, 0, 15}, {12, 0, 15}, {12, 7, 15}, {-12, 7, 15}, {120, 124, 130});
    for (double x : {-8.0, -2.0, 4.0}) {  // roller shutters
        c.FillQuad3({x, 0, 14.99}, {x + 4, 0, 14.99}, {x + 4, 4.5, 14.99}, {x, 4.5, 14.99}, {165, 168, 170});
        for (double y = 0.2; y < 4.5; y += 0.3)
            c.FillQuad3({x, y, 14.98}, {x + 4, y, 14.98}, {x + 4, y + 0.06, 14.98}, {x, y + 0.06, 14.98},
                        {135, 138, 140});
        for (double b = 0; b < 4; b += 0.5)  // hazard stripes
            c.FillQuad3({x + b, 0.02, 13.5}, {x + b + 0.25, 0.02, 13.5}, {x + b + 0.25, 0.02, 14.9},
                        {x + b, 0.02, 14.9}, {230, 190, 20});
    }
    for (double x = -9; x < 9; x += 5)  // pallets with wrapped goods
        c.FillBox3({x, 0, 8}, {x + 1.2, 1.3, 9.0}, {200, 190, 170});
    // A thin base box under the first pallet only, drawn after it, so it paints over that pallet's
    // lowest 15 cm.
    c.FillBox3({-9, 0, 8}, {-7.8, 0.15, 9.0}, {150, 110, 60});
}

void ShopAisle(SyntheticCanvas& c) {
    c.VerticalGradient(0, kCaptureHeight, {225, 225, 222}, {200, 200, 196});
    FloorBands(c, -4, 4, 0.5, 22, 0, {215, 212, 205}, {205, 202, 195}, 0.6);
    const SceneRgb goods[] = {{200, 40, 40}, {40, 120, 200}, {240, 200, 40}, {40, 160, 80}, {230, 120, 30},
                         {150, 60, 160}, {240, 240, 235}};
    int k = 0;
    for (double side : {-1.0, 1.0}) {
        double x = side * 1.4;
        for (double z = 1.0; z < 20; z += 1.0) {
            for (double y = 0.1; y < 1.9; y += 0.45, ++k) {
                // The colour index mixes k and the bay: k = 0 at z = 1 gives (0 + 3) % 7 = 3, the
                // green. k keeps counting across both sides.
                SceneRgb g = goods[(k * 5 + static_cast<int>(z) * 3) % 7];
                c.FillQuad3({x, y, z}, {x, y, z + 0.95}, {x, y + 0.35, z + 0.95}, {x, y + 0.35, z}, g);
                // A white shelf lip 5 cm tall under each item, drawn after it.
                c.FillQuad3({x, y - 0.05, z}, {x, y - 0.05, z + 1}, {x, y, z + 1}, {x, y, z}, {235, 235, 230});
            }
        }
        c.FillQuad3({x, 1.95, 1}, {x, 1.95, 20}, {x, 2.2, 20}, {x, 2.2, 1}, {70, 90, 140});  // sign band
    }
    // The end wall is at z = 22, then ceiling lights every 3 m at y = 3.2.
    c.FillQuad3({-4, 0, 22}, {4, 0, 22}, {4, 4, 22}, {-4, 4, 22}, {190, 186, 180});
    for (double z = 2; z < 22; z += 3)
        c.FillQuad3({-0.25, 3.2, z}, {0.25, 3.2, z}, {0.25, 3.2, z + 1.5}, {-0.25, 3.2, z + 1.5}, {255, 255, 250});
}

// A walking person whose feet are at `feet`; `phase` swings the legs.
void Person(SyntheticCanvas& c, const P& feet, double phase, SceneRgb jacket, SceneRgb trousers) {
    double fx, fy, hx, hy;
    // Both the feet and a point 1.75 m above them must project, else nothing is drawn.
    if (!c.Project(feet, &fx, &fy) || !c.Project({feet.x, feet.y + 1.75, feet.z}, &hx, &hy)) return;
    const double h = fy - hy;  // pixels per 1.75 m
    // u is pixels per metre at the person's depth: a figure 70 pixels tall gives u = 40 and a leg
    // swing of up to 0.22 * 40 = 8.8 pixels.
    const double u = h / 1.75;
    const double swing = std::sin(phase) * 0.22 * u;
    // The legs swing in opposite directions. The arms below swing half as far, each opposite to
    // the leg on its side.
    c.FillRect(static_cast<int>(fx - 0.14 * u + swing), static_cast<int>(fy - 0.85 * u),
               static_cast<int>(fx - 0.02 * u + swing), static_cast<int>(fy), trousers);
    c.FillRect(static_cast<int>(fx + 0.02 * u - swing), static_cast<int>(fy - 0.85 * u),
               static_cast<int>(fx + 0.14 * u - swing), static_cast<int>(fy), trousers);
    c.FillRect(static_cast<int>(fx - 0.2 * u), static_cast<int>(fy - 1.45 * u), static_cast<int>(fx + 0.2 * u),
               static_cast<int>(fy - 0.8 * u), jacket);
    c.FillRect(static_cast<int>(fx - 0.27 * u - swing * 0.5), static_cast<int>(fy - 1.42 * u),
               static_cast<int>(fx - 0.19 * u - swing * 0.5), static_cast<int>(fy - 0.9 * u),
               Mix(jacket, {0, 0, 0}, 0.2));
    c.FillRect(static_cast<int>(fx + 0.19 * u + swing * 0.5), static_cast<int>(fy - 1.42 * u),
               static_cast<int>(fx + 0.27 * u + swing * 0.5), static_cast<int>(fy - 0.9 * u),
               Mix(jacket, {0, 0, 0}, 0.2));
    c.FillEllipse(fx, fy - 1.6 * u, 0.11 * u, 0.14 * u, {205, 160, 130});
    c.FillEllipse(fx, fy - 1.67 * u, 0.115 * u, 0.08 * u, {50, 35, 25});
}

// A car driving sideways across the view, its near side at depth z, centred at x.
void Car(SyntheticCanvas& c, double x, double z, SceneRgb body) {
    double ax, ay, bx, by;
    // The car's size comes from projecting its lower-left and upper-right corners at depth z, 4.4
    // m long and 1.45 m tall.
    if (!c.Project({x - 2.2, 0, z}, &ax, &ay) || !c.Project({x + 2.2, 1.45, z}, &bx, &by)) return;
    // min and max keep l left of r when the view is mirrored and the corners swap sides.
    const double l = std::min(ax, bx), r = std::max(ax, bx), ground = ay, top = by;
    // Pixels per metre come from the projected length, so the body sits 0.25 to 0.95 m up and the
    // wheels are 0.64 m across.
    const double u = (r - l) / 4.4;
    c.FillRect(static_cast<int>(l), static_cast<int>(ground - 0.95 * u), static_cast<int>(r),
               static_cast<int>(ground - 0.25 * u), body);
    // The cabin runs from the projected roof down to the body, inset 1.0 m from the left and 1.2 m
    // from the right, with a darker window inside it.
    c.FillRect(static_cast<int>(l + 1.0 * u), static_cast<int>(top), static_cast<int>(r - 1.2 * u),
               static_cast<int>(ground - 0.95 * u), Mix(body, {0, 0, 0}, 0.15));
    c.FillRect(static_cast<int>(l + 1.15 * u), static_cast<int>(top + 0.08 * u), static_cast<int>(r - 1.35 * u),
               static_cast<int>(ground - 1.0 * u), {40, 50, 60});
    c.FillEllipse(l + 0.9 * u, ground - 0.3 * u, 0.32 * u, 0.32 * u, {20, 20, 20});
    c.FillEllipse(r - 0.9 * u, ground - 0.3 * u, 0.32 * u, 0.32 * u, {20, 20, 20});
    c.FillEllipse(l + 0.9 * u, ground - 0.3 * u, 0.14 * u, 0.14 * u, {150, 150, 150});
    c.FillEllipse(r - 0.9 * u, ground - 0.3 * u, 0.14 * u, 0.14 * u, {150, 150, 150});
}

// t = 0 gives a and t = 1 gives b; PaintMover uses it for positions along a path.
double Lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

// Setup gets kind as given, while the painting switch uses it modulo kSyntheticSceneKinds.
void PaintScene(SyntheticCanvas& c, int kind, int variant) {
    Setup(c, kind, variant);
    switch (kind % kSyntheticSceneKinds) {
    case kCorridor: Corridor(c); break;
    case kCarPark: CarPark(c); break;
    case kLobby: Lobby(c); break;
    case kWarehouse: Warehouse(c); break;
    case kStreet: Street(c); break;
    case kOffice: Office(c); break;
    case kLoadingDock: LoadingDock(c); break;
    default: ShopAisle(c); break;
    }
}

double MoverSeconds(int kind) {
    switch (kind % kSyntheticSceneKinds) {
    case kCarPark: return 5.0;
    case kStreet: return 3.5;
    case kCorridor: return 7.0;
    default: return 6.0;
    }
}

void PaintMover(SyntheticCanvas& c, int kind, int variant, double t) {
    Setup(c, kind, variant);
    // The walking phase is in radians: over t from 0 to 1, the legs make 0.9 * MoverSeconds(kind)
    // swings, about 6.3 in the corridor at 7.
    const double steps = t * MoverSeconds(kind) * 2.0 * 3.14159 * 0.9;
    const SceneRgb dark{40, 45, 60}, hiVis{230, 200, 30};
    switch (kind % kSyntheticSceneKinds) {
    // The corridor walker comes towards the camera, from 18 m to 1.6 m away. The others cross
    // sideways at a fixed depth, the office walker from +x to -x.
    case kCorridor: Person(c, {Lerp(0.4, -0.3, t), 0, Lerp(18, 1.6, t)}, steps, {150, 40, 40}, dark); break;
    // The car's colour follows variant parity, as does mirroring.
    case kCarPark: Car(c, Lerp(-12, 12, t), 11, variant & 1 ? SceneRgb{200, 200, 205} : SceneRgb{30, 60, 130}); break;
    case kLobby: Person(c, {Lerp(-7, 7, t), 0, 7.5}, steps, {60, 60, 70}, {30, 30, 35}); break;
    case kWarehouse: Person(c, {Lerp(-4, 4, t), 0, 7}, steps, hiVis, dark); break;
    case kStreet: Car(c, Lerp(-26, 26, t), 12, variant & 1 ? SceneRgb{170, 30, 30} : SceneRgb{230, 230, 225}); break;
    case kOffice: Person(c, {Lerp(5.5, -5.5, t), 0, 3.2}, steps, {70, 100, 150}, dark); break;
    case kLoadingDock: Person(c, {Lerp(-8, 8, t), 0, 10.5}, steps, hiVis, dark); break;
    default: Person(c, {Lerp(-2.5, 2.5, t), 0, 3.0}, steps, {120, 60, 120}, dark); break;
    }
}

}  // namespace plat
