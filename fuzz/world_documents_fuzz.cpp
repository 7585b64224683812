#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_world.h"
#include "persistence/data_documents.h"
#include "persistence/nbt.h"
#include "persistence/nbt_file.h"
#include "persistence/random_sequences.h"
#include "persistence/world.h"
#include "persistence/world_clocks.h"
#include "persistence/world_gen.h"

namespace {

// The documents in the order the input's parts stand for them.
enum Document : std::size_t { kBorder, kRules, kWeather, kClocks, kSequences, kWorldGen, kDocuments };

// A document's bytes read in memory as a document file is read: gzip-compressed when it opens as gzip.
loam::Result<loam::NbtRoot> read_in_memory(std::span<const std::uint8_t> bytes) {
  const bool gzip = bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
  return gzip ? loam::nbt_file::read_gzip_bytes(bytes) : loam::nbt::read_root(bytes);
}

// A read through the world and the decoder over the same bytes in memory take the document or refuse
// it together, and what both take is the same.
template <typename Read, typename Decoded>
bool agree(const Read& read, const Decoded& decoded) {
  if (read.has_value() != decoded.has_value()) std::abort();
  if (read && *read != *decoded) std::abort();
  return read.has_value();
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::nbt_parts(kDocuments))

// The input's parts (cut at the seed separator) stand as the data documents of one world (its border,
// game rules, weather, world clocks, random sequences and world generation settings), and each is read
// through the opened world the way play start reads it; a document without a part is absent. Each read
// agrees with the document's decoder over the part's bytes in memory. The world is opened once: a
// document is read from its file at every read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  const auto& folder = loam::fuzz::scratch_world();
  static const loam::WorldHandle world = [&] {
    auto opened = loam::WorldHandle::open(folder, loam::DimensionId::parse("voxelmoor:overworld").value(), false);
    if (!opened) std::abort();
    return std::move(*opened);
  }();
  namespace doc = loam::data_document;
  static const std::array<std::filesystem::path, kDocuments> kFiles = {loam::world_border::document_path(world),
                                                                       folder / doc::kGameRulesPath,
                                                                       folder / doc::kWeatherPath,
                                                                       folder / doc::kWorldClocksPath,
                                                                       folder / doc::kRandomSequencesPath,
                                                                       folder / doc::kWorldGenSettingsPath};
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, kDocuments);
  std::array<std::optional<loam::NbtRoot>, kDocuments> roots;
  for (std::size_t i = 0; i < kDocuments; ++i) {
    std::error_code ignored;
    std::filesystem::remove(kFiles[i], ignored);
    if (i >= parts.size()) continue;
    loam::fuzz::write_file(kFiles[i], parts[i]);
    if (auto root = read_in_memory(parts[i])) roots[i] = std::move(*root);
  }
  // A document without a part is absent, which its reader takes as the default.
  const auto decoded = [&](std::size_t document, const auto& decode) -> decltype(decode(*roots[document])) {
    if (document >= parts.size()) return typename decltype(decode(*roots[document]))::value_type{};
    if (!roots[document]) return loam::fail("not NBT");
    return decode(*roots[document]);
  };

  // Whether the document of a part was taken: the first of the reads that take one counts the input.
  const auto given = [&](std::size_t document) { return document < parts.size(); };
  bool accepted = false;
  accepted |=
      agree(loam::world_border::read_document(world),
            decoded(kBorder, [&](const loam::NbtRoot& r) { return loam::world_border::decode(r, kFiles[kBorder]); })) &&
      given(kBorder);
  accepted |=
      agree(loam::game_rules::read_document(world),
            decoded(kRules, [&](const loam::NbtRoot& r) { return loam::game_rules::decode(r, kFiles[kRules]); })) &&
      given(kRules);
  // The readers that give the document itself once its decoder takes it.
  const auto same_root = [&](std::size_t document, const auto& read, const auto& decode) {
    const bool expected = !given(document) || (roots[document] && decode(*roots[document]));
    if (read.has_value() != expected) std::abort();
    if (!read || !given(document)) return false;
    if (!*read || **read != *roots[document]) std::abort();
    return true;
  };
  accepted |= same_root(kWeather, loam::weather::read_document(world),
                        [](const loam::NbtRoot& r) { return loam::weather::decode(r).has_value(); });
  accepted |= same_root(kClocks, loam::world_clocks::read_document(world),
                        [](const loam::NbtRoot& r) { return loam::world_clocks::decode(r).has_value(); });
  accepted |= loam::random_sequences::read_document(world).has_value() && roots[kSequences].has_value();
  const auto seed = loam::world_gen::read_seed(world);
  if (given(kWorldGen)) {
    const auto again = decoded(kWorldGen, [](const loam::NbtRoot& r) { return loam::world_gen::decode_seed(r); });
    // The settings' reader checks the version before the seed's decoder does; either refuses alike.
    if (seed.has_value() != again.has_value()) std::abort();
    if (seed && (!*seed || **seed != *again)) std::abort();
    accepted |= seed.has_value();
  }
  (void)loam::world_gen::read_dimension_types(world);
  (void)loam::world_gen::read_dimension_generators(world);
  if (accepted) loam::fuzz::reached_reader();
  return 0;
}
