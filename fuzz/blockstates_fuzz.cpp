#include <array>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "gamedata/client/blockstates.h"
#include "models/resolved_model.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::json_parts(3))

// The input's parts (cut at the seed separator) stand as the stone block's blockstate document and two
// block models it may name ("a" and "b"); the document is walked for a few block states as the chunk
// mesher walks it, every selected model baked, and for the first as the item presenter walks it. The
// presenter's walk is the mesher's over the same reader, so it is not repeated for every state.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch;
  static constexpr std::array<std::string_view, 3> kPaths = {"assets/voxelmoor/blockstates/stone.json",
                                                             "assets/voxelmoor/models/block/a.json",
                                                             "assets/voxelmoor/models/block/b.json"};
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  const loam::ModelReader reader = loam::resolved_model::asset_reader(scratch.resources());
  const std::array<loam::StateProperties, 3> states = {
      loam::StateProperties{}, loam::StateProperties{{"facing", "east"}, {"half", "top"}},
      loam::StateProperties{{"facing", "north"}, {"half", "bottom"}, {"waterlogged", "true"}, {"axis", "y"}}};
  // Past the set-up once the documents are JSON: the readers then read what they say.
  if (loam::fuzz::json_parts(kPaths.size())(loam::fuzz::bytes(data, size))) loam::fuzz::reached_reader();
  (void)loam::blockstates::parse_for_items(scratch.resources(), "stone", states[0]);
  for (const auto& properties : states) {
    auto selection = loam::blockstates::parse_for_meshing(reader, "stone", properties);
    if (!selection) continue;
    std::vector<std::size_t> chosen;
    for (const std::int64_t seed : {std::int64_t{0}, std::int64_t{-1}, INT64_MAX}) {
      (void)selection->models.pick_weighted(seed, chosen);
    }
  }
  return 0;
}
