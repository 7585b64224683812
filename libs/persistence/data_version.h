#pragma once

#include <cstdint>

namespace loam {

// The only data version this program reads: saved worlds, the client archive's version document and
// the block report all carry it, so it lives once at the lowest layer that reads any of them.
inline constexpr std::int32_t kWorldDataVersion = 5023;

}  // namespace loam
