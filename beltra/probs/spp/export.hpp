#pragma once
// Conversion of a solution into the solution record of the output document.
#include <chrono>
#include <utility>

#include "beltra/io/ext_records.hpp"
#include "beltra/probs/spp/entities/solution.hpp"

namespace beltra {

// Every placed item in slot order, placing the item's input polygon as read (the centring is
// undone, rotations in degrees); run_time_sec counts whole seconds from `start` to the save.
ExtSPSolution export_layout(const Solution& solution, std::chrono::steady_clock::time_point start);

// (cos, sin) of an angle in degrees, in 64 bits; exact at whole multiples of 90 degrees.
std::pair<double, double> cos_sin_degrees(double degrees);

// The translation that the written placement (rotation `degrees`, `reflected`) of an item's
// input outline needs so that it covers what the centred copy covers when placed at
// `placed_translation`; `centring` is the item's centring translation. Worked out in 64 bits,
// since the outline may lie far from the origin where 32-bit products lose more than the
// layout's gaps.
ExtTranslation input_frame_translation(float degrees, bool reflected, std::pair<float, float> placed_translation,
                                       std::pair<float, float> centring);

}  // namespace beltra
