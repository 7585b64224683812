#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "persistence/chunk_batch.h"
#include "persistence/storage.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/varied_world.h"
#include "testing/world_builder.h"

// The spawn area read and decoded on one thread and on eight must give the same world, bit for
// bit, and the same first error: the registries' numbering follows the documents' order, never the
// threads' timing.
namespace loam {
namespace {

using testing::Compound;
using testing::list;
using testing::varied_chunk;
using testing::world_text;
using testing::WorldBuilder;

constexpr std::int32_t kRadius = 5;  // 121 chunks over four region files

struct AreaWorld {
  testing::TempDir dir;
  std::optional<WorldHandle> handle;

  explicit AreaWorld(const std::function<void(WorldBuilder&)>& fill) {
    WorldBuilder builder(dir.path());
    builder.level(WorldBuilder::level_data());
    fill(builder);
    builder.write();
    auto opened = WorldHandle::open_for_play(dir.path(), DimensionId::parse("overworld").value());
    EXPECT_TRUE(opened) << opened.error().to_string();
    if (opened) handle.emplace(std::move(*opened));
  }
};

void fill_area(WorldBuilder& b) {
  for (std::int32_t z = -kRadius; z <= kRadius; ++z)
    for (std::int32_t x = -kRadius; x <= kRadius; ++x)
      if ((x * 7 + z * 3) % 11 != 0) b.chunk(x, z, varied_chunk(x, z));  // some chunks absent
}

// The batch decoded while the caller keeps it, taken over by the decode, or read and decoded in one
// pass.
enum class Opening { Borrow, Take, OnePass };
constexpr Opening kOpenings[] = {Opening::Borrow, Opening::Take, Opening::OnePass};

Result<LoadedWorld> open_area(const WorldHandle& world, std::size_t workers, Opening opening) {
  const BlockStateDefaults defaults = {{"voxelmoor:block_4", {{"facing", "north"}, {"variant", "9"}}}};
  if (opening == Opening::OnePass) return chunk_nbt::decode_area(world, 0, 0, kRadius, defaults, workers);
  ChunkBatch batch = LOAM_TRY(storage::chunk_range(world, 0, 0, kRadius, workers));
  if (opening == Opening::Take) return chunk_nbt::decode_chunk(std::move(batch), world, defaults, workers);
  return chunk_nbt::decode_chunk(batch, world, defaults, workers);
}

TEST(AreaWorkers, OneAndEightThreadsOpenTheSameWorldByteForByte) {
  AreaWorld world(fill_area);
  ASSERT_TRUE(world.handle);
  const Result<LoadedWorld> one = open_area(*world.handle, 1, Opening::Borrow);
  ASSERT_TRUE(one) << one.error().to_string();
  const std::string expected = world_text(*one);
  EXPECT_EQ(one->chunks.size() + one->requested_chunks.size(), std::size_t{(2 * kRadius + 1) * (2 * kRadius + 1)});
  EXPECT_FALSE(one->requested_chunks.empty());
  EXPECT_GT(one->block_states.size(), 20u);
  for (const Opening opening : kOpenings) {
    // Several runs, so that a numbering that depends on which thread comes first has its chances.
    for (const std::size_t workers : {1u, 8u, 8u, 8u, 8u}) {
      const Result<LoadedWorld> opened = open_area(*world.handle, workers, opening);
      ASSERT_TRUE(opened) << opened.error().to_string();
      EXPECT_EQ(world_text(*opened), expected)
          << "opening " << static_cast<int>(opening) << ", " << workers << " workers";
    }
  }
}

// Errors come from the first failing chunk in the order a one-thread read meets them: row by row
// for the reads, ascending position for the decode.
TEST(AreaWorkers, EveryThreadCountReportsTheFirstError) {
  const auto bad_text = [](std::int32_t x, std::int32_t z, bool in_status) {
    testing::SectionSpec spec;
    spec.block_palette = {Compound{{"Name", NbtTag(TarnString(1, u'\xDC00'))}}};
    if (in_status) spec.block_palette = {testing::block_entry("voxelmoor:stone")};
    Compound chunk = WorldBuilder::chunk_compound(x, z, {testing::section(spec)});
    if (in_status) chunk.put("Status", NbtTag(TarnString(1, u'\xD800')));
    return chunk;
  };
  struct Case {
    std::string name;
    std::function<void(WorldBuilder&)> damage;
    std::string error;
  };
  const std::vector<Case> cases = {
      // (3, -2) comes before (-3, 1) row by row, though not in position order.
      {"reads",
       [](WorldBuilder& b) {
         b.chunk(-3, 1, WorldBuilder::chunk_compound(-30, 1, {}));
         b.chunk(3, -2, WorldBuilder::chunk_compound(3, -20, {}));
       },
       "chunk coordinates (3, -20) do not match region entry (3, -2)"},
      // (-1, 2) comes before (2, -2) in position order, though not row by row.
      {"decode",
       [&](WorldBuilder& b) {
         b.chunk(2, -2, bad_text(2, -2, true));
         b.chunk(-1, 2, bad_text(-1, 2, false));
       },
       "block identifier contains invalid UTF-16"},
      // A read error ends the area even when a chunk before it in position order fails to decode.
      {"reads before decode",
       [&](WorldBuilder& b) {
         b.chunk(-4, 3, bad_text(-4, 3, false));
         b.chunk(3, -2, WorldBuilder::chunk_compound(3, -20, {}));
       },
       "chunk coordinates (3, -20) do not match region entry (3, -2)"},
  };
  for (const Case& c : cases) {
    AreaWorld world([&](WorldBuilder& b) {
      fill_area(b);
      c.damage(b);
    });
    ASSERT_TRUE(world.handle);
    for (const std::size_t workers : {1u, 2u, 8u})
      for (const Opening opening : kOpenings)
        EXPECT_EQ(testing::error_of(open_area(*world.handle, workers, opening)), c.error)
            << c.name << " with " << workers << " workers, opening " << static_cast<int>(opening);
  }
}

}  // namespace
}  // namespace loam
