#include <array>

#include "fuzz/scratch_resources.h"
#include "gamedata/block_transformer.h"
#include "gamedata/block_transformers.h"
#include "gamedata/tags.h"

// The input's parts (cut at the seed separator) stand as the axe's block transformer and a block tag it
// may name; the transformer is parsed alone and loaded through the packs as a world opening loads the
// three of them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static loam::fuzz::ScratchResources scratch;
  static constexpr std::array<std::string_view, 2> kPaths = {"data/voxelmoor/block_transformer/axe.json",
                                                             "data/voxelmoor/tags/block/fuzz.json"};
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  (void)loam::block_transformer::parse(loam::fuzz::text(parts[0].data(), parts[0].size()));
  const loam::BlockTagFiles files(scratch.resources());
  if (loam::block_transformers::load(files, loam::BlockTransformerKind::Axe)) loam::fuzz::reached_reader();
  (void)loam::block_transformers::load(files, loam::BlockTransformerKind::Hoe);
  return 0;
}
