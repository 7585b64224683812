#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"

namespace loam::palette {

inline constexpr unsigned kMinBlockBits = 4;
inline constexpr unsigned kMinBiomeBits = 1;
inline constexpr std::size_t kBlocksPerSection = 4096;
inline constexpr std::size_t kBiomesPerSection = 64;

// The `count` palette indices packed into `data`: max(minimum, bit length of length - 1) bits each,
// floor(64 / bits) to a long, lowest bits first. `data` may be omitted only for a one-entry palette.
Result<std::vector<std::uint32_t>> unpack_indices(std::size_t palette_length, const std::vector<std::int64_t>* data,
                                                  std::size_t count, unsigned minimum_bits);

}  // namespace loam::palette
