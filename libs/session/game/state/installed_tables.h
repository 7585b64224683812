#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "session/residency/world_tables.h"

namespace loam {

// One step of the world open's tag resolution, named after the table it fills, and the line it prints
// when the tag cannot be resolved ({} is the error chain). An empty warning means a failure ends the open.
struct TagInstallStep {
  std::string_view installer;
  std::string_view warning;
};

inline constexpr std::array<TagInstallStep, 15> kTagInstallOrder = {{
    {"set_blockstate_asset_ids", ""},
    {"set_climbable_tag", "Movement climbable tag is unavailable: {}"},
    {"set_vibration_tags", "Vibration tags are unavailable: {}"},
    {"set_fluid_block_tag", "Fluid block tag is unavailable: {}"},
    {"set_mining_tags", ""},
    {"set_falling_block_fire_tag", "Falling-block fire tag is unavailable: {}"},
    {"set_leaf_support_tag", "Leaf support tag is unavailable: {}"},
    {"set_fence_connection_tags", "Fence connection tags are unavailable: {}"},
    {"set_bounce_suppression_tag", "Bounce suppression tag is unavailable: {}"},
    {"set_farmland_maintenance_tag", "Farmland maintenance tag is unavailable: {}"},
    {"set_crop_soil_tag", "Crop soil tag is unavailable: {}"},
    {"set_crop_support_tag", "Crop support tag is unavailable: {}"},
    {"set_snow_support_tags", "Snow support tags are unavailable: {}"},
    {"set_snowy_block_tag", "Snowy block tag is unavailable: {}"},
    {"set_bubble_column_tags", "Bubble-column block tags are unavailable: {}"},
}};

}  // namespace loam
