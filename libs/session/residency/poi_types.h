#pragma once

#include <cstdint>

#include "persistence/nbt_tag.h"

namespace loam {

enum class PoiTypeClass : std::uint8_t { Known = 0, Lodestone = 1, Other = 2 };

// How the tick treats a saved point-of-interest type id; the text is compared exactly.
PoiTypeClass classify_poi_type(const TarnString& type);

}  // namespace loam
