#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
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

// A payload left in its binary form: its tag id and its bytes (no id, no name), already checked.
struct RawPayload {
  TagId id = TagId::End;
  std::span<const std::uint8_t> bytes;
};

// A document read by `read_root`'s rules, with the root compound's entries named `key` checked as
// every other value (limits and tag count included) but kept out of the tree: `held_out` is the payload
// of the last of them, a view of `input`, for a caller that decodes it into a form of its own.
struct HeldOutRoot {
  NbtRoot root;
  std::optional<RawPayload> held_out;
  // Whether the last held-out payload was read and checked by the decoder given to the read (below).
  bool decoded = false;
};
Result<HeldOutRoot> read_root_holding_out(std::span<const std::uint8_t> input, std::string_view key);

// What a decoder of held-out payloads vouches for: that the payload it has read is sound by this
// reader's rules and ends at `end`, and that it holds `tags` tags, itself included.
struct CheckedPayload {
  const std::uint8_t* end = nullptr;
  std::uint32_t tags = 0;
};
// Reads a held-out payload of the given id from its first byte (`rest` runs to the end of the input),
// checking it as it goes; none leaves the payload to the reader's own checks.
using HeldOutDecoder = std::function<std::optional<CheckedPayload>(TagId, std::span<const std::uint8_t> rest)>;
// `read_root_holding_out` that offers each held-out payload to `decode` first, so that a payload read
// for its caller is not walked a second time only to be checked. Results and errors are the same.
Result<HeldOutRoot> read_root_holding_out(std::span<const std::uint8_t> input, std::string_view key,
                                          const HeldOutDecoder& decode);

// Whether all `n` bytes are below 0x80: such bytes are valid modified UTF-8, one unit each.
bool is_ascii(const std::uint8_t* bytes, std::size_t n);

// The units of a string's `n` bytes of modified UTF-8, which a read has already accepted, written to
// `out` (room for `n` units); gives their number.
std::size_t decode_checked_string(const std::uint8_t* bytes, std::size_t n, char16_t* out);
// The same for bytes not yet checked: none when they are not modified UTF-8.
std::optional<std::size_t> decode_string(const std::uint8_t* bytes, std::size_t n, char16_t* out);

// Serialises a root; the value must keep the list invariants of `NbtList`.
Result<std::vector<std::uint8_t>> write_root(const TarnString& name, const NbtTag& value);

}  // namespace loam::nbt
