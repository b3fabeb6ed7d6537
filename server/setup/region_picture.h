#pragma once
// Pictures of motion regions: a camera frame scaled to an area with region cells drawn over
// it. Cells are drawn by inverting the pixels under their outlines and diagonals, so drawing
// the same cells twice gives the picture back.
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/models/motion_rule_set.h"
#include "platform/draw/surface.h"

// Each cell of a 20 x 20 grid over width x height: its outline and both diagonals, inverted.
void DrawRegionCells(plat::Surface& surface, int width, int height, const std::vector<MotionCell>& cells);

// A width x height picture of `dib` (a 320x240 bottom-up frame; null gives black) with the
// cells drawn over it.
std::unique_ptr<plat::Surface> RenderRegionPicture(int width, int height, const uint8_t* dib,
                                                   const std::vector<MotionCell>& cells);
