#include "fuzz/scratch_world.h"
#include "persistence/chunk_batch.h"
#include "persistence/world.h"
#include "testing/nbt_builder.h"

// The input is the NBT of terrain chunk (0, 0), stored uncompressed in the world's one region file, and
// read the way play start reads it: the checked header, then the decoded world.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::reached_reader();
  const auto& world_folder = loam::fuzz::scratch_world();
  loam::testing::RegionWriter()
      .chunk(0, 0, loam::fuzz::bytes(data, size), 3)
      .write(world_folder / "dimensions/voxelmoor/overworld/region", 0, 0);
  const auto overworld = loam::DimensionId::parse("voxelmoor:overworld").value();
  auto world = loam::WorldHandle::open(world_folder, overworld, false);
  if (!world) return 0;
  auto batch = loam::storage::chunk_range(*world, 0, 0, 0);
  if (!batch) return 0;
  const loam::BlockStateDefaults defaults{{"voxelmoor:oak_stairs", {{"facing", "north"}, {"half", "bottom"}}}};
  (void)loam::chunk_nbt::decode_chunk(*batch, *world, defaults);
  return 0;
}
