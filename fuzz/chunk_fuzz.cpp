#include <mutex>

#include "fuzz/chunk_sections.h"
#include "fuzz/scratch_world.h"
#include "persistence/chunk_batch.h"
#include "persistence/world.h"
#include "testing/nbt_builder.h"

// The input is the NBT of terrain chunk (0, 0), stored uncompressed in the world's one region file, and
// read the way play start reads it: the checked header, then the decoded world. Its sections decoded
// from the bytes, as play decodes them, must agree with the tree reader's on the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = loam::fuzz::bytes(data, size);
  loam::fuzz::check_sections_match_tree(loam::StoredChunk{{input.begin(), input.end()}, "r.0.0.tda", 0, 0, 3});

  // The world is opened once; its open region files are closed before each input, so that the input's
  // file is read afresh.
  static const auto overworld = loam::DimensionId::parse("voxelmoor:overworld").value();
  static const loam::WorldHandle world = [] {
    auto opened = loam::WorldHandle::open(loam::fuzz::scratch_world(), overworld, false);
    if (!opened) std::abort();
    return std::move(*opened);
  }();
  {
    std::lock_guard guard(world.storage->mutex);
    world.storage->caches.clear();
  }
  loam::testing::RegionWriter().chunk(0, 0, input, 3).write(world.path / "dimensions/voxelmoor/overworld/region", 0, 0);
  auto batch = loam::storage::chunk_range(world, 0, 0, 0);
  if (!batch || !batch->documents.contains(loam::ChunkPos{0, 0})) return 0;
  loam::fuzz::reached_reader();
  static const loam::BlockStateDefaults defaults{{"voxelmoor:oak_stairs", {{"facing", "north"}, {"half", "bottom"}}}};
  (void)loam::chunk_nbt::decode_chunk(*batch, world, defaults);
  return 0;
}
