/*
 * Checks how the seed, dimension types and dimension generators are read from a world's generation
 * settings, and which message each malformed document gives. The seed test decodes trees held in
 * memory. The settings tests go through the World fixture, which writes a temporary world to disk
 * and opens it, so the readers find the document through a real handle. Two outcomes are kept
 * apart throughout: a document that does not exist is a success holding nothing, while one that
 * exists but lacks a needed part is an error.
 */
#include "persistence/world_gen.h"

#include <gtest/gtest.h>

#include "persistence/world.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::str;
using testing::WorldBuilder;

using testing::error_of;

struct World {
  // Declared before the handle because members are destroyed in reverse order: the handle, and the
  // lock it holds on the folder, must be gone before the folder object is.
  testing::TempDir dir;
  // Optional because the handle can only be opened in the constructor body, once the files exist.
  std::optional<WorldHandle> handle;

  // Passing no settings leaves the document out altogether, which differs from an empty one;
  // level.dat is always written, since the open needs it.
  explicit World(std::optional<NbtTag> settings) {
    WorldBuilder builder(dir.path());
    builder.level(WorldBuilder::level_data());
    if (settings) builder.document("data/voxelmoor/world_gen_settings.dat", *settings);
    handle.emplace(WorldHandle::open_for_play(dir.path(), DimensionId{"voxelmoor", "overworld"}).value());
  }
};

// Wraps the data in a root with the accepted version, so that a case built with it can fail only
// through its data.
NbtRoot seed_root(Compound data) { return NbtRoot{u"", Compound{{"DataVersion", std::int32_t{5023}}, {"data", data}}}; }

TEST(WorldGenSeed, IntegersOnlyAndOnce) {
  EXPECT_EQ(world_gen::decode_seed(seed_root(Compound{{"seed", std::int64_t{-1}}})).value(), -1);
  // A one-byte -1 must widen with its sign; read as unsigned it would come out as 255.
  EXPECT_EQ(world_gen::decode_seed(seed_root(Compound{{"seed", std::int8_t{-1}}})).value(), -1);
  struct Case {
    NbtRoot root;
    std::string_view message;
  };
  // The repeated seeds are both 3, so repetition alone is refused even when the values agree. The
  // 64-bit 5023 shows that the version's tag type counts as well as its number.
  const Case cases[] = {
      {seed_root(Compound{{"seed", 1.0}}), "world seed must be an integer"},
      {seed_root(Compound{{"seed", std::int64_t{3}}, {"seed", std::int64_t{3}}}), "duplicate world seeds"},
      {seed_root(Compound{}), "world generation data is missing seed"},
      {NbtRoot{
           u"",
           Compound{{"DataVersion", std::int32_t{5023}}, {"DataVersion", std::int32_t{5023}}, {"data", Compound{}}}},
       "missing or duplicate world generation DataVersion"},
      {NbtRoot{u"", Compound{{"DataVersion", std::int32_t{5023}}}}, "missing or duplicate world generation data"},
      {NbtRoot{u"", Compound{{"DataVersion", std::int64_t{5023}}, {"data", Compound{}}}},
       "unsupported world generation DataVersion"},
      {NbtRoot{u"", Compound{{"DataVersion", std::int32_t{5023}}, {"data", std::int32_t{1}}}},
       "world generation data must be a compound"},
      {NbtRoot{u"", NbtTag(std::int32_t{1})}, "world generation root must be a compound"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(world_gen::decode_seed(c.root)), c.message);
}

TEST(WorldGenSettings, AbsentDocumentIsNoError) {
  World world(std::nullopt);
  EXPECT_EQ(world_gen::read_seed(*world.handle).value(), std::nullopt);
  EXPECT_EQ(world_gen::read_dimension_types(*world.handle).value(), std::nullopt);
  EXPECT_EQ(world_gen::read_dimension_generators(*world.handle).value(), std::nullopt);
}

TEST(WorldGenSettings, OldVersionIsRefusedBeforeDataIsRead) {
  // The data here is an int, a fault of its own. Getting the version message rather than the one
  // about a compound proves that the version is checked first.
  World world(Compound{{"DataVersion", std::int32_t{5022}}, {"data", std::int32_t{0}}});
  EXPECT_EQ(error_of(world_gen::read_settings(world.handle->path)),
            "unsupported world generation DataVersion 5022; expected 5023");
}

TEST(WorldGenSettings, DimensionTypesAndGenerators) {
  const Compound generator{{"type", str("voxelmoor:noise")}};
  // A type may be an identifier or a whole definition written in place; the map keeps whichever
  // was given as a variant.
  const Compound inline_type{{"height", std::int32_t{256}}};
  World world(WorldBuilder::document_root(Compound{
      {"seed", std::int64_t{9}},
      {"dimensions",
       Compound{{"voxelmoor:overworld", Compound{{"type", str("voxelmoor:overworld")}, {"generator", generator}}},
                {"custom:deep", Compound{{"type", inline_type}, {"generator", generator}}}}}}));
  EXPECT_EQ(world_gen::read_seed(*world.handle).value(), 9);
  auto types = world_gen::read_dimension_types(*world.handle);
  ASSERT_TRUE(types) << types.error().to_string();
  ASSERT_TRUE(types->has_value());
  // Two dereferences: the first opens the result, the second the optional that tells an absent
  // document from a present one.
  const auto& map = **types;
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.begin()->first.to_string(), "custom:deep");  // ordered by identifier
  // The definition comes back tag for tag, not interpreted.
  EXPECT_EQ(std::get<NbtTag>(map.begin()->second), inline_type.build());
  EXPECT_EQ(std::get<DimensionId>(map.at(DimensionId{"voxelmoor", "overworld"})).to_string(), "voxelmoor:overworld");
  auto generators = world_gen::read_dimension_generators(*world.handle).value().value();
  EXPECT_EQ(generators.at(DimensionId{"custom", "deep"}), generator.build());
}

// Runs both readers over the same faulty dimensions, because they differ in strictness: the type
// reader also wants a valid generator, while the generator reader ignores the type.
TEST(WorldGenSettings, DimensionFaults) {
  const Compound generator{{"type", str("voxelmoor:noise")}};
  struct Case {
    Compound dimensions;
    std::string_view types_message;
    std::string_view generators_message;
  };
  // An int type therefore fails one reader and gives "<success>" in the other. The last case
  // collides because a bare "a" takes the voxelmoor namespace and so equals "voxelmoor:a".
  const Case cases[] = {
      {Compound{{"a", Compound{{"type", str("a")}}}}, "dimension generator is missing or invalid",
       "dimension generator is missing"},
      {Compound{{"a", Compound{{"type", std::int32_t{1}}, {"generator", generator}}}},
       "dimension type is missing or invalid", "<success>"},
      {Compound{{"a", Compound{{"type", str("a")}, {"generator", std::int32_t{1}}}}},
       "dimension generator is missing or invalid", "dimension generator must be a compound"},
      {Compound{{"a", std::int32_t{1}}}, "dimension definition must be a compound", "dimension generator is missing"},
      {Compound{{"A", Compound{{"type", str("a")}, {"generator", generator}}}}, "invalid dimension path",
       "invalid dimension path"},
      {Compound{{"a", Compound{{"type", str("a")}, {"generator", generator}}},
                {"voxelmoor:a", Compound{{"type", str("a")}, {"generator", generator}}}},
       "duplicate dimension identifier", "duplicate dimension identifier"},
  };
  for (const Case& c : cases) {
    // None of these documents has a seed, so the dimension readers must not ask for one.
    World world(WorldBuilder::document_root(Compound{{"dimensions", c.dimensions}}));
    EXPECT_EQ(error_of(world_gen::read_dimension_types(*world.handle)), c.types_message);
    EXPECT_EQ(error_of(world_gen::read_dimension_generators(*world.handle)), c.generators_message);
  }
  // The document exists here, so missing dimensions are an error and not the empty success of an
  // absent document.
  World no_dimensions(WorldBuilder::document_root(Compound{{"seed", std::int64_t{1}}}));
  EXPECT_EQ(error_of(world_gen::read_dimension_types(*no_dimensions.handle)),
            "world generation data is missing dimensions");
}

}  // namespace
}  // namespace loam
