#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "persistence/nbt.h"

// libFuzzer's own mutation, which a custom mutator builds on. Weak, so that the replay of the test build,
// which has no libFuzzer and never mutates, links without it.
extern "C" __attribute__((weak)) std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size,
                                                              std::size_t max_size);

namespace loam::fuzz {

// Mutates an input as libFuzzer does, but tries again from the input as it was while the result fails
// the harness's gate (the format its reader sits behind: a JSON document, an NBT tree, the parts of a
// pack). Most random edits of a document break its syntax, so without the gate nearly every input would
// stop at the parse and the reader behind it would see only the seeds; the format's own refusals are its
// own harness's to fuzz. A small input is tried more often than a large one: few of its edits keep it
// whole, and each try costs little.
template <class Gate>
std::size_t gated_mutate(std::uint8_t* data, std::size_t size, std::size_t max_size, const Gate& passes) {
  static std::vector<std::uint8_t> original;
  original.assign(data, data + size);
  const std::size_t attempts =
      std::clamp<std::size_t>((std::size_t{4} << 20) / std::max<std::size_t>(size, 1), 64, 1024);
  for (std::size_t attempt = 0; attempt < attempts; ++attempt) {
    const std::size_t mutated = LLVMFuzzerMutate(data, size, max_size);
    if (passes(std::span<const std::uint8_t>(data, mutated))) return mutated;
    std::copy(original.begin(), original.end(), data);
  }
  // An input no mutation in reach keeps past the gate is run again as it was.
  return size;
}

// The gates of most harnesses: the input, or each of its parts as the harness cuts them, is one JSON
// document, or one NBT document.
inline bool is_json(std::span<const std::uint8_t> bytes) { return nlohmann::json::accept(bytes.begin(), bytes.end()); }
inline bool is_nbt(std::span<const std::uint8_t> bytes) { return nbt::read_root(bytes).has_value(); }
// A gate over each part of an input cut as `split` cuts it into at most `max_parts`.
template <typename PartGate>
auto each_part(std::size_t max_parts, PartGate gate) {
  return [max_parts, gate](std::span<const std::uint8_t> input) {
    for (const auto part : split(input, kPartSeparator, max_parts)) {
      if (!gate(part)) return false;
    }
    return true;
  };
}
inline auto json_parts(std::size_t max_parts) { return each_part(max_parts, is_json); }
inline auto nbt_parts(std::size_t max_parts) { return each_part(max_parts, is_nbt); }

// A gate over parts of several formats, one letter a part: 'j' JSON, 'n' NBT, anything else bytes no
// gate checks (an image, an archive). A part the input leaves out passes.
inline auto parts_as(std::string_view formats) {
  return [formats](std::span<const std::uint8_t> input) {
    const auto parts = split(input, kPartSeparator, formats.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if ((formats[i] == 'j' && !is_json(parts[i])) || (formats[i] == 'n' && !is_nbt(parts[i]))) return false;
    }
    return true;
  };
}

}  // namespace loam::fuzz

// Gives a harness the gated mutation over GATE, a callable taking the candidate input's bytes.
#define LOAM_FUZZ_GATED_MUTATOR(GATE)                                                                        \
  extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size, \
                                                 unsigned int) {                                             \
    return loam::fuzz::gated_mutate(data, size, max_size, GATE);                                             \
  }
