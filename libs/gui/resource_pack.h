#pragma once

// Resource packs as the menu offers them: which paths may be packs, and the check every selected
// pack passes before a GUI asset set is built with it.

#include <cstdint>
#include <filesystem>

#include "core/error.h"

namespace loam::resource_pack {

inline constexpr std::uint64_t kMaxMetadataBytes = 1024 * 1024;

// A folder holding a regular "pack.tdmeta", or any path whose extension is "zip" in any case.
bool is_candidate(const std::filesystem::path& path);

// Reads "pack.tdmeta" of a folder or ZIP pack and checks that it holds an object under "pack".
Result<void> validate(const std::filesystem::path& path);

}  // namespace loam::resource_pack
