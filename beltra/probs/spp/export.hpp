#pragma once
// Conversion of a solution into the solution record of the output document.
#include <chrono>

#include "beltra/io/ext_records.hpp"
#include "beltra/probs/spp/entities/solution.hpp"

namespace beltra {

// Every placed item in slot order, placing the item's input polygon as read (the centring is
// undone, rotations in degrees); run_time_sec counts whole seconds from `start` to the save.
ExtSPSolution export_layout(const Solution& solution, std::chrono::steady_clock::time_point start);

}  // namespace beltra
