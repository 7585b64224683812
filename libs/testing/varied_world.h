#pragma once

#include <cstdint>
#include <string>

#include "testing/nbt_builder.h"
#include "world/loaded.h"

namespace loam::testing {

// A terrain chunk whose sections' palettes name states in an order of their own (so which document
// interns a state first decides its id), with light, a fluid tick and on some positions a block
// entity: a decode that mixes up documents or numbering shows in its text.
Compound varied_chunk(std::int32_t x, std::int32_t z);

// Everything a decoded world holds, ids and bytes included, as one text.
std::string world_text(const LoadedWorld& world);

}  // namespace loam::testing
