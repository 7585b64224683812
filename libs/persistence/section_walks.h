#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/shared_array.h"
#include "persistence/chunk_nbt.h"
#include "persistence/nbt.h"

// The sections list of a chunk read from its bytes: after the NBT read has checked them, or in one
// walk that checks them itself; and the section rules the tree readers share with both.
namespace loam::chunk_nbt {

// Most saved light arrays hold one level throughout (dark below ground, fully lit above it) and
// become the shared instance of that level.
SharedArray<std::uint8_t, kLightArrayBytes> light_of(const std::uint8_t* data);

// The uniform light arrays met in one document: a chunk's sections hold a level or two throughout
// (dark, fully lit) dozens of times, and each instance found here costs no lookup in the shared pool.
class UniformLights {
 public:
  SharedArray<std::uint8_t, kLightArrayBytes> of(const std::uint8_t* data);

 private:
  std::array<std::uint8_t, 4> levels_{};
  std::array<SharedArray<std::uint8_t, kLightArrayBytes>, 4> arrays_;
  std::size_t used_ = 0;
};

std::unexpected<Error> bad_light(std::int8_t y, std::string_view key);

// The section heights met so far, one bit per signed byte.
using SeenSections = std::bitset<256>;
Result<void> first_of(SeenSections& seen, std::int8_t y);

// `read_sections` on the payload of the chunk compound's last sections entry, which the NBT read has
// checked; none held out is no sections.
Result<std::vector<RawSection>> read_checked_sections(const std::optional<nbt::RawPayload>& held);
// The sections list at `rest` (an entry of type `id`) read and checked in one walk; none when the walk
// gives up, and the payload must then go the checked way. `out` holds what it read.
std::optional<nbt::CheckedPayload> walk_sections(TagId id, std::span<const std::uint8_t> rest,
                                                 std::vector<RawSection>& out);

}  // namespace loam::chunk_nbt
