#pragma once
// The synthetic cameras' views: plausible places a recorder watches (a corridor, a car
// park, a lobby ...), each with something that passes through now and then.
#include "platform/capture/synthetic_canvas.h"

namespace plat {

constexpr int kSyntheticSceneKinds = 8;

// Paints the still view of scene `kind` (0..7). An odd `variant` shows it mirrored under
// other lighting, so two cameras of one kind still look different.
void PaintScene(SyntheticCanvas& canvas, int kind, int variant);
// Draws the scene's passer-by (a person, a car) `progress` (0..1) along its way.
void PaintMover(SyntheticCanvas& canvas, int kind, int variant, double progress);
// Seconds the passer-by takes to cross.
double MoverSeconds(int kind);

}  // namespace plat
