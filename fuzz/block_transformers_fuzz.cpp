#include <array>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "gamedata/blocks/block_transformer.h"
#include "gamedata/blocks/block_transformer_files.h"
#include "gamedata/tags/tags.h"

// The mutations keep to transformer documents that read on their own, beside a tag that is JSON.
LOAM_FUZZ_GATED_MUTATOR([](std::span<const std::uint8_t> input) {
  const auto parts = loam::fuzz::split(input, loam::fuzz::kPartSeparator, 2);
  return loam::block_transformer::parse(loam::fuzz::text(parts[0].data(), parts[0].size())).has_value() &&
         (parts.size() < 2 || loam::fuzz::is_json(parts[1]));
})

// The input's parts (cut at the seed separator) stand as the axe's block transformer and a block tag it
// may name; the transformer is parsed alone and loaded through the packs as a world opening loads the
// three of them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch;
  static constexpr std::array<std::string_view, 2> kPaths = {"data/voxelmoor/block_transformer/axe.json",
                                                             "data/voxelmoor/tags/block/fuzz.json"};
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  // Past the set-up once the transformer document reads on its own; the load then reads it with its tag.
  if (loam::block_transformer::parse(loam::fuzz::text(parts[0].data(), parts[0].size()))) {
    loam::fuzz::reached_reader();
  }
  const loam::BlockTagFiles files(scratch.resources());
  (void)loam::block_transformers::load(files, loam::BlockTransformerKind::Axe);
  (void)loam::block_transformers::load(files, loam::BlockTransformerKind::Hoe);
  return 0;
}
