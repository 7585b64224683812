#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"
#include "persistence/nbt_tag.h"

// Binary NBT: big-endian, modified UTF-8 strings, no header. The reader is strict and never reserves
// more than the remaining input could back.
namespace loam::nbt {

inline constexpr std::size_t kMaxInputBytes = 67'108'864;
inline constexpr std::size_t kMaxSerializedBytes = 67'108'864;
inline constexpr std::uint32_t kMaxDepth = 512;
inline constexpr std::uint32_t kMaxTags = 1'000'000;
inline constexpr std::size_t kMaxStringBytes = 65'535;
inline constexpr std::size_t kMaxCollectionCount = 2'147'483'647;

// Reads one whole document; trailing bytes are an error.
Result<NbtRoot> read_root(std::span<const std::uint8_t> input);

// Serialises a root; the value must keep the list invariants of `NbtList`.
Result<std::vector<std::uint8_t>> write_root(const TarnString& name, const NbtTag& value);

}  // namespace loam::nbt
