#include "persistence/chunk_nbt.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "persistence/nbt.h"
#include "persistence/palette.h"
#include "persistence/region.h"
#include "testing/nbt_builder.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using testing::Compound;
using testing::list;
using testing::SectionSpec;
using testing::str;

std::string sections_error(const NbtTag& root) {
  auto r = chunk_nbt::read_sections(root);
  return r ? "ok" : r.error().to_string();
}

NbtTag chunk_with(std::vector<NbtTag> sections) { return testing::chunk_document(0, 0, std::move(sections)); }

// Chunk (0, 0) decoded from its stored bytes, as a region read gives them.
Result<ChunkDocument> stored_document(std::span<const std::uint8_t> bytes) {
  return chunk_nbt::decode_stored(StoredChunk{{bytes.begin(), bytes.end()}, "r.0.0.tda", 0, 0, 3});
}

void expect_same_sections(const std::vector<RawSection>& stored, const std::vector<RawSection>& tree,
                          const std::string& why) {
  using Light = SharedArray<std::uint8_t, kLightArrayBytes>;
  const auto same_light = [](const Light& a, const Light& b) {
    return a.has_value() == b.has_value() &&
           (!a || (*a == *b && Light::same(a, Light::uniform((*a)[0])) == Light::same(b, Light::uniform((*b)[0]))));
  };
  ASSERT_EQ(stored.size(), tree.size()) << why;
  for (std::size_t i = 0; i < tree.size(); ++i) {
    const RawSection& a = stored[i];
    const RawSection& b = tree[i];
    EXPECT_EQ(a.y, b.y) << why;
    EXPECT_EQ(a.block_palette, b.block_palette) << why;
    EXPECT_EQ(a.block_indices.unpacked(), b.block_indices.unpacked()) << why;
    EXPECT_EQ(a.block_indices.single(), b.block_indices.single()) << why;
    EXPECT_EQ(a.block_indices.palette_length(), b.block_indices.palette_length()) << why;
    EXPECT_EQ(a.biome_palette, b.biome_palette) << why;
    EXPECT_EQ(a.biome_indices.unpacked(), b.biome_indices.unpacked()) << why;
    EXPECT_EQ(a.biome_indices.single(), b.biome_indices.single()) << why;
    EXPECT_TRUE(same_light(a.block_light, b.block_light)) << why;
    EXPECT_TRUE(same_light(a.sky_light, b.sky_light)) << why;
  }
}

// A chunk (0, 0) document's sections read from its tree and decoded from its stored bytes, which
// must agree, result or error; gives the tree's.
Result<std::vector<RawSection>> read_both(const NbtTag& document, const std::string& why = "") {
  auto tree = chunk_nbt::read_sections(document);
  const auto stored = stored_document(testing::nbt_bytes(document));
  EXPECT_EQ(stored.has_value(), tree.has_value()) << why;
  if (stored && tree) expect_same_sections(stored->sections, *tree, why);
  if (!stored && !tree) {
    EXPECT_EQ(stored.error().to_string(), tree.error().to_string()) << why;
  }
  return tree;
}

std::string both_error(const NbtTag& document) {
  auto r = read_both(document);
  return r ? "ok" : r.error().to_string();
}

TEST(Palette, UnpacksIndicesOfEveryWidth) {
  std::vector<std::uint32_t> indices(4096);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint32_t>((i * 31) % 17);
  const auto packed = testing::pack_indices(indices, 5);
  EXPECT_EQ(packed.size(), 342u);  // 12 per long
  EXPECT_EQ(palette::unpack_indices(17, &packed, 4096, 4).value(), indices);
  const std::vector<std::int64_t> short_data(packed.begin(), packed.end() - 1);
  EXPECT_EQ(palette::unpack_indices(17, &short_data, 4096, 4).error().to_string(),
            "packed palette has 341 longs; expected 342");

  // Two biomes: one bit each, 64 to one long; the sign bit of the long is entry 63.
  const std::vector<std::int64_t> one_long{static_cast<std::int64_t>(0x8000000000000001ull)};
  const auto biomes = palette::unpack_indices(2, &one_long, 64, 1).value();
  EXPECT_EQ(biomes[0], 1u);
  EXPECT_EQ(biomes[1], 0u);
  EXPECT_EQ(biomes[63], 1u);
  // A two-entry block palette still takes four bits: 256 longs.
  const std::vector<std::int64_t> wrong(1);
  EXPECT_EQ(palette::unpack_indices(2, &wrong, 4096, 4).error().to_string(),
            "packed palette has 1 longs; expected 256");
}

// Entries are checked against the palette a whole long at a time. Against an entry-by-entry reading
// of the same longs, for every width, palette lengths below and at the width's limit, a last long
// that is not filled, garbage in the bits that hold no entry, one entry out of range anywhere, and
// entries that are all the same: the same error, the same single index, the same entries.
TEST(Palette, EveryWidthFindsTheSameEntriesErrorsAndUniformIndicesAsAnEntryByEntryReading) {
  std::uint64_t state = 12345;
  const auto next = [&] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state >> 11;
  };
  // Every reading also goes into one store shared by all of them, across its blocks, where each must
  // keep its own longs to the end.
  palette::PackedWords store;
  std::vector<std::pair<palette::PackedIndices, std::vector<std::uint32_t>>> kept;
  for (unsigned bits = 1; bits <= 32; ++bits) {
    const std::size_t per_long = 64 / bits;
    for (const std::size_t count : {std::size_t{4096}, std::size_t{64}, std::size_t{100}}) {
      const std::uint64_t limit = std::min<std::uint64_t>(std::uint64_t{1} << bits, count);
      for (const std::uint64_t length : {std::uint64_t{2}, std::uint64_t{3}, limit - 1, limit}) {
        if (length < 2 || length > limit) continue;
        for (int shape = 0; shape < 4; ++shape) {
          // 0: varied; 1: all one index; 2: varied with one bad entry; 3: all one index but one bad.
          std::vector<std::uint64_t> entries(count);
          const std::uint64_t same = next() % length;
          for (auto& e : entries) e = shape % 2 ? same : next() % length;
          const bool bad = shape >= 2 && length < (std::uint64_t{1} << bits);
          if (shape >= 2 && !bad) continue;
          const std::size_t bad_at = next() % count;
          if (bad) entries[bad_at] = length + next() % ((std::uint64_t{1} << bits) - length);
          std::vector<std::int64_t> longs((count + per_long - 1) / per_long);
          for (auto& w : longs) w = static_cast<std::int64_t>(next() << 11);  // garbage where no entry lies
          for (std::size_t i = 0; i < count; ++i) {
            auto& w = reinterpret_cast<std::uint64_t&>(longs[i / per_long]);
            const unsigned at = static_cast<unsigned>((i % per_long) * bits);
            const std::uint64_t field = bits == 64 ? ~0ull : (1ull << bits) - 1;
            w = (w & ~(field << at)) | (entries[i] << at);
          }
          const auto read = palette::read_indices(length, &longs, count, bits);
          const std::string what = fmt::format("bits {} count {} length {} shape {}", bits, count, length, shape);
          // The same longs as a saved long array's payload read the same.
          std::vector<std::uint8_t> payload;
          for (int b = 3; b >= 0; --b) payload.push_back(static_cast<std::uint8_t>(longs.size() >> (8 * b)));
          for (const std::int64_t w : longs)
            for (int b = 7; b >= 0; --b)
              payload.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(w) >> (8 * b)));
          const auto from_bytes = palette::read_big_endian_indices(length, payload, count, bits);
          ASSERT_EQ(from_bytes.has_value(), read.has_value()) << what;
          auto stored = palette::read_big_endian_indices(length, payload, count, bits, store);
          ASSERT_EQ(stored.has_value(), read.has_value()) << what;
          if (stored) kept.emplace_back(std::move(*stored), read->unpacked());
          if (read) {
            EXPECT_EQ(from_bytes->unpacked(), read->unpacked()) << what;
            EXPECT_EQ(from_bytes->single(), read->single()) << what;
          } else {
            EXPECT_EQ(from_bytes.error().to_string(), read.error().to_string()) << what;
          }
          if (bad) {
            std::size_t first = 0;
            while (entries[first] < length) ++first;
            ASSERT_FALSE(read) << what;
            EXPECT_EQ(read.error().to_string(), fmt::format("palette index {} is out of bounds", entries[first]))
                << what;
            continue;
          }
          ASSERT_TRUE(read) << what << ": " << read.error().to_string();
          EXPECT_EQ(read->single(),
                    shape == 1 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(same)) : std::nullopt)
              << what;
          EXPECT_EQ(read->unpacked(), std::vector<std::uint32_t>(entries.begin(), entries.end())) << what;
        }
      }
    }
  }
  for (const auto& [indices, entries] : kept) EXPECT_EQ(indices.unpacked(), entries);
}

TEST(Palette, RefusesBadLengthsMissingDataAndOutOfRangeIndices) {
  EXPECT_EQ(palette::unpack_indices(1, nullptr, 4096, 4).value(), std::vector<std::uint32_t>(4096, 0));
  EXPECT_EQ(palette::unpack_indices(2, nullptr, 64, 1).error().to_string(),
            "multi-entry palette is missing packed data");
  EXPECT_EQ(palette::unpack_indices(0, nullptr, 64, 1).error().to_string(), "invalid palette length 0");
  EXPECT_EQ(palette::unpack_indices(65, nullptr, 64, 1).error().to_string(), "invalid palette length 65");
  // Three entries in two bits: the value 3 is outside the palette; the unused high bits are ignored.
  std::vector<std::uint32_t> indices(64, 2);
  indices[10] = 3;
  const auto packed = testing::pack_indices(indices, 2);
  EXPECT_EQ(palette::unpack_indices(3, &packed, 64, 1).error().to_string(), "palette index 3 is out of bounds");
  auto padded = testing::pack_indices(std::vector<std::uint32_t>(4096, 1), 5);
  for (auto& w : padded) w |= std::int64_t{0xF} << 60;
  EXPECT_EQ(palette::unpack_indices(17, &padded, 4096, 4).value(), std::vector<std::uint32_t>(4096, 1));
}

TEST(Palette, PackedIndicesMapAcrossWidthsAndKnowWhenTheyNeverVary) {
  struct Case {
    std::size_t palette_length, count;
    unsigned minimum;
  };
  for (const Case c : {Case{2, 4096, 4}, Case{17, 4096, 4}, Case{33, 4096, 4}, Case{300, 4096, 4}, Case{2100, 4096, 4},
                       Case{4096, 4096, 4}, Case{2, 64, 1}, Case{3, 64, 1}, Case{9, 64, 1}, Case{64, 64, 1}}) {
    std::vector<std::uint32_t> indices(c.count);
    for (std::size_t i = 0; i < c.count; ++i)
      indices[i] = static_cast<std::uint32_t>((i * 2654435761u) % c.palette_length);
    const auto packed = testing::pack_indices(indices, testing::palette_bits(c.palette_length, c.minimum));
    const auto read = palette::read_indices(c.palette_length, &packed, c.count, c.minimum).value();
    EXPECT_EQ(read.single(), std::nullopt) << c.palette_length;
    EXPECT_EQ(read.unpacked(), indices) << c.palette_length;
    EXPECT_EQ(read[c.count - 1], indices.back()) << c.palette_length;
    std::vector<std::uint32_t> table(c.palette_length);
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint32_t>(1000 + i);
    std::vector<std::uint32_t> mapped(c.count);
    read.map(table, mapped);
    for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(mapped[i], 1000 + indices[i]) << c.palette_length << " " << i;
  }

  // One entry without data, or data that names one entry throughout: nothing to unpack.
  const auto air = palette::read_indices(1, nullptr, 4096, 4).value();
  EXPECT_EQ(air.single(), 0u);
  EXPECT_EQ(air.size(), 4096u);
  const auto constant = testing::pack_indices(std::vector<std::uint32_t>(4096, 3), 5);
  const auto threes = palette::read_indices(17, &constant, 4096, 4).value();
  EXPECT_EQ(threes.single(), 3u);
  EXPECT_EQ(threes.unpacked(), std::vector<std::uint32_t>(4096, 3));
  std::vector<std::uint32_t> mapped(4096);
  const std::vector<std::uint32_t> table{0, 0, 0, 42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  threes.map(table, mapped);
  EXPECT_EQ(mapped, std::vector<std::uint32_t>(4096, 42));
  EXPECT_TRUE(palette::PackedIndices().empty());
}

TEST(ChunkSections, ReadsPalettesIndicesAndLight) {
  std::vector<std::uint32_t> blocks(4096, 0);
  blocks[0x123] = 1;
  std::vector<std::uint32_t> biomes(64, 0);
  biomes[63] = 1;
  SectionSpec spec;
  spec.y = -4;
  spec.block_palette = {testing::block_entry("voxelmoor:air"),
                        testing::block_entry("voxelmoor:oak_stairs", {{"facing", "east"}, {"half", "top"}})};
  spec.block_indices = blocks;
  spec.biome_palette = {"voxelmoor:plains", "voxelmoor:desert"};
  spec.biome_indices = biomes;
  spec.sky_light = std::vector<std::int8_t>(2048, -1);
  const auto sections = read_both(chunk_with({testing::section(spec)})).value();
  ASSERT_EQ(sections.size(), 1u);
  const RawSection& s = sections[0];
  EXPECT_EQ(s.y, -4);
  ASSERT_TRUE(s.block_palette);
  EXPECT_TRUE(tarn::eq_str((*s.block_palette)[1].name, "voxelmoor:oak_stairs"));
  EXPECT_EQ((*s.block_palette)[1].properties.size(), 2u);
  EXPECT_TRUE(tarn::eq_str((*s.block_palette)[1].properties[1].second, "top"));
  EXPECT_EQ(s.block_indices, blocks);
  ASSERT_TRUE(s.biome_palette);
  EXPECT_EQ(s.biome_indices, biomes);
  EXPECT_FALSE(s.block_light);
  ASSERT_TRUE(s.sky_light);
  EXPECT_EQ((*s.sky_light)[2047], 0xFF);

  SectionSpec bare;
  bare.y = 3;
  const auto plain = read_both(chunk_with({testing::section(bare)})).value();
  EXPECT_FALSE(plain[0].block_palette);
  EXPECT_TRUE(plain[0].block_indices.empty());
  EXPECT_FALSE(plain[0].biome_palette);
}

// A light array of one level is the shared instance of that level; one byte apart anywhere, at
// either end included, keeps the array as saved.
TEST(ChunkSections, UniformLightIsTheSharedLevelAndAnyOtherIsKeptAsSaved) {
  using Light = SharedArray<std::uint8_t, kLightArrayBytes>;
  for (const std::size_t odd : {std::size_t{0}, std::size_t{1}, std::size_t{101}, std::size_t{255}, std::size_t{256},
                                std::size_t{1024}, std::size_t{2047}}) {
    SectionSpec spec;
    spec.y = 2;
    spec.sky_light = std::vector<std::int8_t>(2048, 0x77);
    spec.block_light = std::vector<std::int8_t>(2048, 0);
    (*spec.block_light)[odd] = 0x10;
    const auto sections = read_both(chunk_with({testing::section(spec)})).value();
    const RawSection& s = sections.at(0);
    EXPECT_TRUE(Light::same(s.sky_light, Light::uniform(0x77))) << odd;
    ASSERT_TRUE(s.block_light);
    EXPECT_FALSE(Light::same(s.block_light, Light::uniform(0))) << odd;
    for (std::size_t i = 0; i < kLightArrayBytes; ++i)
      ASSERT_EQ((*s.block_light)[i], i == odd ? 0x10 : 0) << odd << " " << i;
  }
}

TEST(ChunkSections, AbsentOrEmptySectionsMeanNone) {
  EXPECT_TRUE(chunk_nbt::read_sections(Compound{{"xPos", NbtTag(0)}}).value().empty());
  EXPECT_TRUE(chunk_nbt::read_sections(Compound{{"sections", list(TagId::End, {})}}).value().empty());
  EXPECT_TRUE(chunk_nbt::read_sections(Compound{{"sections", list(TagId::Int, {})}}).value().empty());
  EXPECT_EQ(sections_error(Compound{{"sections", list(TagId::Int, {NbtTag(1)})}}),
            "chunk sections must be a compound list");
  EXPECT_EQ(sections_error(Compound{{"sections", NbtTag(1)}}), "chunk sections must be a compound list");
  // The last sections key counts.
  EXPECT_TRUE(chunk_nbt::read_sections(Compound{{"sections", NbtTag(1)}, {"sections", list(TagId::End, {})}}));
}

TEST(ChunkSections, RefusesMalformedSections) {
  const auto with_y = [](std::int8_t y) { return Compound{{"Y", NbtTag(y)}}; };
  const auto palette_of = [](NbtTag palette) { return Compound{{"palette", std::move(palette)}}; };
  const NbtTag stone_palette = list(TagId::String, {str("voxelmoor:stone")});
  const NbtTag two = list(TagId::String, {str("a"), str("b")});
  struct Case {
    std::string name;
    NbtTag section;
    std::string error;
  };
  const Case cases[] = {
      {"no Y", Compound{{"Y", NbtTag(std::int32_t{1})}}, "chunk section is missing byte Y"},
      {"states no palette", Compound(with_y(2)).put("block_states", Compound{}),
       "section 2 has no block-state palette"},
      {"states palette of ints", Compound(with_y(2)).put("block_states", palette_of(list(TagId::Int, {NbtTag(1)}))),
       "section 2 has no block-state palette"},
      {"states as int", Compound(with_y(2)).put("block_states", NbtTag(1)), "section 2 has no block-state palette"},
      {"states data",
       Compound(with_y(-1)).put("block_states", Compound(palette_of(stone_palette)).put("data", NbtTag(NbtIntArray{}))),
       "section -1 block-state data is not a long array"},
      {"states missing data", Compound(with_y(5)).put("block_states", palette_of(two)),
       "invalid block-state storage in section 5: multi-entry palette is missing packed data"},
      {"biomes of compounds", Compound(with_y(1)).put("biomes", palette_of(list(TagId::Compound, {Compound{}}))),
       "section 1 has no biome palette"},
      {"biome data", Compound(with_y(1)).put("biomes", Compound(palette_of(two)).put("data", NbtTag(1))),
       "section 1 biome data is not a long array"},
      {"biome storage",
       Compound(with_y(1)).put("biomes", Compound(palette_of(two)).put("data", testing::long_array({0, 0}))),
       "invalid biome storage in section 1: packed palette has 2 longs; expected 1"},
      {"short light", Compound(with_y(7)).put("BlockLight", NbtTag(NbtByteArray(2047))),
       "section 7 BlockLight must be a 2048-byte array"},
      {"sky light type", Compound(with_y(7)).put("SkyLight", NbtTag(NbtIntArray(512))),
       "section 7 SkyLight must be a 2048-byte array"},
      {"palette entry",
       Compound(with_y(0)).put("block_states", palette_of(list(TagId::Compound, {Compound{{"Name", NbtTag(1)}}}))),
       "section 0 contains a block state without an identifier"},
  };
  for (const auto& c : cases) EXPECT_EQ(both_error(chunk_with({c.section})), c.error) << c.name;
  EXPECT_EQ(both_error(chunk_with({with_y(3), with_y(4), with_y(3)})), "duplicate chunk section Y 3");
}

TEST(ChunkSections, PaletteEntryForms) {
  struct Case {
    std::string name;
    NbtTag entry;
    std::string block;
    std::size_t properties;
  };
  const Case cases[] = {
      {"string", str("voxelmoor:stone"), "voxelmoor:stone", 0},
      {"wrapped string", Compound{{"", str("voxelmoor:stone")}}, "voxelmoor:stone", 0},
      {"wrapped compound", Compound{{"", testing::block_entry("voxelmoor:lever", {{"powered", "true"}})}},
       "voxelmoor:lever", 1},
      {"id wins",
       Compound{{"Name", str("voxelmoor:a")},
                {"Properties", Compound{{"x", str("1")}, {"y", str("2")}}},
                {"id", str("voxelmoor:b")},
                {"properties", Compound{{"z", str("3")}}}},
       "voxelmoor:b", 1},
      {"id without properties", Compound{{"id", str("voxelmoor:c")}, {"Properties", Compound{{"x", str("1")}}}},
       "voxelmoor:c", 0},
  };
  for (const auto& c : cases) {
    const auto palette = Compound{{"palette", list(c.entry.id(), {c.entry})}};
    EXPECT_EQ(both_error(chunk_with({Compound{{"Y", NbtTag(std::int8_t{0})}, {"block_states", palette}}})), "ok")
        << c.name;
    const auto state = chunk_nbt::read_palette_state(c.entry, 0);
    ASSERT_TRUE(state) << c.name << ": " << state.error().to_string();
    EXPECT_TRUE(tarn::eq_str(state->name, c.block)) << c.name;
    EXPECT_EQ(state->properties.size(), c.properties) << c.name;
  }
  const auto error = [](const NbtTag& e) {
    const std::string tree = chunk_nbt::read_palette_state(e, -2).error().to_string();
    // A palette holds only strings or compounds; any other entry is refused before it is read.
    if (e.compound()) {
      const auto palette = Compound{{"palette", list(TagId::Compound, {e})}};
      EXPECT_EQ(both_error(chunk_with({Compound{{"Y", NbtTag(std::int8_t{-2})}, {"block_states", palette}}})), tree);
    }
    return tree;
  };
  EXPECT_EQ(error(NbtTag(1)), "section -2 contains a block state without an identifier");
  EXPECT_EQ(error(Compound{{"id", NbtTag(1)}, {"Name", str("a")}}),
            "section -2 contains a block state without an identifier");
  EXPECT_EQ(error(Compound{{"Name", str("a")}, {"Properties", str("x")}}), "block-state properties are not a compound");
  EXPECT_EQ(error(Compound{{"Name", str("a")}, {"Properties", Compound{{"x", NbtTag(1)}}}}),
            "block-state property is not a string");
}

// The stored bytes of a document are decoded straight into sections, without a tree; whatever a
// document holds, that must give what the tree readers give, results and errors alike. The document
// here holds every palette entry form, repeated keys and an earlier sections entry; its bytes are
// then changed and cut at random, to reach the readers' rarer paths.
// A document decoded from its stored bytes as its tree is read: the same sections and the same rest of
// the root, or the same error.
void expect_as_tree(const testing::Bytes& bytes, const std::string& why) {
  const auto tree = nbt::read_root(bytes);
  const auto stored = stored_document(bytes);
  if (!tree) {
    ASSERT_FALSE(stored) << why;
    EXPECT_EQ(stored.error().to_string(), tree.error().to_string()) << why;
    return;
  }
  const NbtTag& root = tree->tag;
  const auto int_of = [&](std::string_view key) {
    const NbtTag* v = root.compound_get(key);
    return v && v->get_if<std::int32_t>() ? std::optional(*v->get_if<std::int32_t>()) : std::nullopt;
  };
  const NbtTag* status = root.compound_get("Status");
  if (int_of("xPos") != 0 || int_of("zPos") != 0 || int_of("DataVersion") != kSupportedDataVersion ||
      (status && !status->string())) {
    EXPECT_FALSE(stored) << why;  // the header's errors are its own tests'
    return;
  }
  const auto sections = chunk_nbt::read_sections(root);
  ASSERT_EQ(stored.has_value(), sections.has_value()) << why;
  if (!stored) {
    EXPECT_EQ(stored.error().to_string(), sections.error().to_string()) << why;
    return;
  }
  expect_same_sections(stored->sections, *sections, why);
  NbtTag rest = root;
  std::erase_if(rest.get_if<NbtCompound>()->entries,
                [](const NbtEntry& e) { return tarn::eq_str(e.name, "sections"); });
  EXPECT_EQ(stored->root->tag, rest) << why;
}

// Changes a few bytes of `bytes` at random, mostly outside its long runs of one byte (light, packed
// indices), where the document's shape lies; every tenth round also cuts it short.
class Mutations {
 public:
  explicit Mutations(const testing::Bytes& bytes) : bytes_(bytes) {
    for (std::size_t i = 0, run = 0; i < bytes.size(); i += run) {
      run = 1;
      while (i + run < bytes.size() && bytes[i + run] == bytes[i]) ++run;
      if (run < 16)
        for (std::size_t k = 0; k < run; ++k) shape_.push_back(i + k);
    }
  }
  testing::Bytes next(int round) {
    testing::Bytes changed = bytes_;
    for (std::uint64_t k = 1 + below(3); k > 0; --k) {
      const std::size_t at = below(3) == 0 ? below(changed.size()) : shape_[below(shape_.size())];
      changed[at] = static_cast<std::uint8_t>(below(256));
    }
    if (round % 10 == 0) changed.resize(below(changed.size()));
    return changed;
  }

 private:
  std::uint64_t below(std::uint64_t bound) {
    state_ ^= state_ << 13, state_ ^= state_ >> 7, state_ ^= state_ << 17;
    return state_ % bound;
  }
  const testing::Bytes& bytes_;
  std::vector<std::size_t> shape_;
  std::uint64_t state_ = 0x2545F4914F6CDD1Dull;
};

TEST(ChunkSections, StoredBytesDecodeAsTheTreeReadersReadThem) {
  SectionSpec varied;
  varied.y = -1;
  varied.block_palette = {testing::block_entry("voxelmoor:air"),
                          testing::block_entry("voxelmoor:oak_stairs", {{"facing", "east"}, {"half", "top"}}),
                          Compound{{"", str("voxelmoor:stone")}},
                          Compound{{"", testing::block_entry("voxelmoor:lever", {{"powered", "true"}})}},
                          Compound{{"Name", str("voxelmoor:a")},
                                   {"id", str("voxelmoor:b")},
                                   {"properties", Compound{{"z", str("3")}, {"z", str("4")}}}},
                          Compound{{"", str("voxelmoor:dirt\u00e9")}}};
  varied.block_indices.assign(4096, 5);
  varied.block_indices[4095] = 1;
  varied.biome_palette = {"voxelmoor:plains", "voxelmoor:desert"};
  varied.biome_indices.resize(64);
  for (std::size_t i = 0; i < 64; ++i) varied.biome_indices[i] = static_cast<std::uint32_t>(i % 3 == 0);
  varied.block_light = std::vector<std::int8_t>(2048, 0);
  (*varied.block_light)[100] = 0x3F;
  varied.sky_light = std::vector<std::int8_t>(2048, -1);
  SectionSpec plain;
  plain.y = 2;
  plain.block_palette = {str("voxelmoor:stone")};
  plain.biome_palette = {"voxelmoor:plains"};
  // Repeated keys: the last of each counts.
  Compound repeated;
  const NbtTag plain_section = testing::section(plain);
  for (const NbtEntry& e : plain_section.compound()->entries) repeated.put_units(e.name, e.value);
  repeated.put("Y", NbtTag(std::int8_t{5}));
  repeated.put("block_states", Compound{{"palette", list(TagId::String, {str("voxelmoor:gravel")})}});
  Compound document{{"sections", str("an earlier sections entry")}};
  const NbtTag chunk = chunk_with({testing::section(varied), testing::section(plain), repeated});
  for (const NbtEntry& e : chunk.compound()->entries) document.put_units(e.name, e.value);
  document.put("block_ticks", list(TagId::End, {}));

  const testing::Bytes bytes = testing::nbt_bytes(document);
  expect_as_tree(bytes, "as written");
  const auto decoded = stored_document(bytes).value();
  ASSERT_EQ(decoded.sections.size(), 3u);
  EXPECT_EQ(decoded.sections[2].y, 5);
  EXPECT_TRUE(tarn::eq_str((*decoded.sections[2].block_palette)[0].name, "voxelmoor:gravel"));
  EXPECT_FALSE(decoded.root->tag.compound_get("sections"));
  EXPECT_TRUE(decoded.root->tag.compound_get("block_ticks"));

  Mutations mutations(bytes);
  for (int round = 0; round < 3000; ++round) {
    const testing::Bytes changed = mutations.next(round);
    expect_as_tree(changed, "round " + std::to_string(round));
    if (::testing::Test::HasFailure()) break;
  }
}

// A decoded section's palettes lie in the store its document's sections share: a section kept alone,
// or a copy of one, still reads them after the document and every other section are gone, whichever
// of them goes first.
TEST(ChunkSections, ASectionKeptAloneOutlivesItsDocument) {
  std::vector<NbtTag> sections;
  for (std::int8_t y = 0; y < 3; ++y) {
    SectionSpec spec;
    spec.y = y;
    spec.block_palette = {testing::block_entry("voxelmoor:air"),
                          testing::block_entry("voxelmoor:oak_stairs", {{"facing", "east"}, {"half", "top"}})};
    spec.block_indices.assign(4096, 1);
    spec.block_indices[7] = 0;
    spec.biome_palette = {"voxelmoor:plains"};
    sections.push_back(testing::section(spec));
  }
  const testing::Bytes bytes = testing::nbt_bytes(chunk_with(std::move(sections)));
  const auto expect_stairs = [](const RawSection& s) {
    ASSERT_TRUE(s.block_palette);
    ASSERT_EQ(s.block_palette->size(), 2u);
    EXPECT_TRUE(tarn::eq_str((*s.block_palette)[1].name, "voxelmoor:oak_stairs"));
    ASSERT_EQ((*s.block_palette)[1].properties.size(), 2u);
    EXPECT_TRUE(tarn::eq_str((*s.block_palette)[1].properties[1].second, "top"));
    ASSERT_TRUE(s.biome_palette);
    EXPECT_TRUE(tarn::eq_str((*s.biome_palette)[0], "voxelmoor:plains"));
  };
  for (const bool moved_goes_first : {false, true}) {
    std::optional<RawSection> moved;
    std::optional<RawSection> copied;
    {
      auto document = stored_document(bytes).value();
      moved = std::move(document.sections[1]);
      copied = document.sections[2];
    }
    expect_stairs(*moved);
    expect_stairs(*copied);
    (moved_goes_first ? moved : copied).reset();
    expect_stairs(moved_goes_first ? *copied : *moved);
  }
}

// Chunks as the game saves them are decoded from their bytes in one walk that checks them as it goes;
// it must agree with the tree readers on every such chunk and on every change to its bytes.
TEST(ChunkSections, UsualChunksAndChangesToTheirBytesDecodeAsTheTreeReadersReadThem) {
  for (const std::uint64_t seed : {3u, 11u}) {
    const testing::Bytes bytes = testing::nbt_bytes(testing::realistic_chunk(0, 0, seed));
    expect_as_tree(bytes, "as written");
    const auto decoded = stored_document(bytes).value();
    EXPECT_EQ(decoded.sections.size(), 24u);
    Mutations mutations(bytes);
    for (int round = 0; round < 800; ++round) {
      expect_as_tree(mutations.next(round), fmt::format("seed {} round {}", seed, round));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A text met again in a document is the one decoded before it, found by its bytes: texts alike in
// length and at both ends but not between, more distinct texts than a document usually holds, and
// texts beyond ASCII read as the tree readers read them, in every section that repeats them.
TEST(ChunkSections, RepeatedAndLookalikeTextsDecodeAsTheTreeReadersReadThem) {
  std::vector<NbtTag> sections;
  for (std::int8_t y = 0; y < 6; ++y) {
    SectionSpec spec;
    spec.y = y;
    spec.block_palette = {testing::block_entry("voxelmoor:air")};
    for (int i = 0; i < 40; ++i) {
      // Half of each palette is new to the document, half repeats the section before.
      const int n = 20 * y + i;
      const std::string middle{static_cast<char>('a' + n / 26), static_cast<char>('a' + n % 26)};
      spec.block_palette.push_back(testing::block_entry(
          "voxelmoor:" + middle + "_bricks_ore",
          {{"facing", i % 2 ? "east" : "west"}, {"tint", i % 3 ? "\u00e9t\u00e9" : "\u00e9t\u00e8"}, {middle, "x"}}));
    }
    spec.block_indices.resize(4096);
    for (std::size_t i = 0; i < 4096; ++i) spec.block_indices[i] = static_cast<std::uint32_t>(i % 41);
    spec.biome_palette = {"voxelmoor:plains", y % 2 ? "voxelmoor:desert" : "voxelmoor:plainz"};
    spec.biome_indices.resize(64);
    for (std::size_t i = 0; i < 64; ++i) spec.biome_indices[i] = static_cast<std::uint32_t>(i % 2);
    sections.push_back(testing::section(spec));
  }
  const testing::Bytes bytes = testing::nbt_bytes(chunk_with(std::move(sections)));
  expect_as_tree(bytes, "as written");
  const auto decoded = stored_document(bytes).value();
  ASSERT_EQ(decoded.sections.size(), 6u);
  const PaletteState& last = (*decoded.sections[5].block_palette)[40];
  EXPECT_TRUE(tarn::eq_str(last.name, "voxelmoor:fj_bricks_ore"));
  ASSERT_EQ(last.properties.size(), 3u);
  EXPECT_EQ(last.properties[1].second, u"\u00e9t\u00e8");
  EXPECT_TRUE(tarn::eq_str(last.properties[2].first, "fj"));
  EXPECT_TRUE(tarn::eq_str((*decoded.sections[5].biome_palette)[1], "voxelmoor:desert"));
}

// The document of sections whose block indices cycle through each one's palette, checked against
// the tree readers and then decoded.
ChunkDocument cycled_as_tree(std::vector<SectionSpec> specs, const std::string& why) {
  std::vector<NbtTag> sections;
  for (SectionSpec& spec : specs) {
    spec.block_indices.resize(palette::kBlocksPerSection);
    for (std::size_t i = 0; i < spec.block_indices.size(); ++i)
      spec.block_indices[i] = static_cast<std::uint32_t>(i % spec.block_palette.size());
    sections.push_back(testing::section(spec));
  }
  const testing::Bytes bytes = testing::nbt_bytes(chunk_with(std::move(sections)));
  expect_as_tree(bytes, why);
  return stored_document(bytes).value();
}

// A block state met again in a document reads as it did the first time, found by its bytes: states
// one byte apart at their very end, the same properties in another order, Properties before the Name,
// no properties at all, and more distinct states than a document usually holds, in every section that
// repeats them.
TEST(ChunkSections, BlockStatesMetAgainDecodeAsTheTreeReadersReadThem) {
  std::vector<SectionSpec> specs;
  for (std::int8_t y = 0; y < 4; ++y) {
    SectionSpec& spec = specs.emplace_back();
    spec.y = y;
    spec.block_palette = {testing::block_entry("voxelmoor:air"),
                          testing::block_entry("voxelmoor:oak_stairs", {{"facing", "east"}, {"half", "top"}}),
                          testing::block_entry("voxelmoor:oak_stairs", {{"facing", "east"}, {"half", "toq"}}),
                          testing::block_entry("voxelmoor:oak_stairs", {{"half", "top"}, {"facing", "east"}}),
                          Compound{{"Properties", Compound{{"lit", str("true")}}}, {"Name", str("voxelmoor:lamp")}},
                          Compound{{"Name", str("voxelmoor:stone")}, {"Properties", Compound{}}}};
    for (int i = 0; i < 80; ++i) {
      spec.block_palette.push_back(
          testing::block_entry("voxelmoor:wool", {{"color", fmt::format("c{}", (i + 20 * y) % 100)}}));
    }
  }
  const ChunkDocument decoded = cycled_as_tree(std::move(specs), "states met again");
  const BlockPalette& last = *decoded.sections[3].block_palette;
  EXPECT_EQ(last[2].properties.at(1).second, u"toq");
  EXPECT_EQ(last[3].properties.at(0).first, u"half");
  EXPECT_EQ(last[4].name, u"voxelmoor:lamp");
  EXPECT_TRUE(last[5].properties.empty());
  EXPECT_EQ(last[6].properties.at(0).second, u"c60");
}

// Texts of one length that differ in a single byte, at any place, stay apart when the walk finds
// texts it has met before: short ones, and long ones whose ends are the same.
TEST(ChunkSections, TextsOneByteApartStayApart) {
  constexpr std::size_t kLongest = 26;
  std::vector<SectionSpec> specs;
  for (std::int8_t y = 0; y < 2; ++y) {
    SectionSpec& spec = specs.emplace_back();
    spec.y = y;
    spec.block_palette = {testing::block_entry("voxelmoor:air")};
    for (std::size_t length = 1; length <= kLongest; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string value(length, 'm');
        value[at] = 'q';
        spec.block_palette.push_back(testing::block_entry("voxelmoor:stone", {{"v", value}}));
        spec.block_palette.push_back(testing::block_entry("voxelmoor:stone", {{"v", std::string(length, 'm')}}));
      }
    }
  }
  const ChunkDocument decoded = cycled_as_tree(std::move(specs), "lookalikes");
  const BlockPalette& palette = *decoded.sections[1].block_palette;
  std::size_t entry = 1;
  for (std::size_t length = 1; length <= kLongest; ++length) {
    for (std::size_t at = 0; at < length; ++at, entry += 2) {
      std::u16string changed(length, u'm');
      changed[at] = u'q';
      EXPECT_EQ(palette[entry].properties.at(0).second, changed) << length << " " << at;
      EXPECT_EQ(palette[entry + 1].properties.at(0).second, std::u16string(length, u'm')) << length << " " << at;
    }
  }
}

// Names the walk does not take byte for byte go the checked way: an overlong form of a key, a name
// that is not modified UTF-8; a property name beyond ASCII is decoded as a text.
TEST(ChunkSections, NamesOfOtherBytesInUsualChunksDecodeAsTheTreeReadersReadThem) {
  const testing::Bytes usual = testing::nbt_bytes(testing::realistic_chunk(0, 0, 3));
  const auto replaced = [&](const testing::Bytes& from, const testing::Bytes& to) {
    testing::Bytes bytes = usual;
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end());
    if (at != bytes.end())
      bytes.insert(bytes.erase(at, at + static_cast<std::ptrdiff_t>(from.size())), to.begin(), to.end());
    return bytes;
  };
  const testing::Bytes y{1, 0, 1, 'Y'};
  const testing::Bytes facing{8, 0, 6, 'f', 'a', 'c', 'i', 'n', 'g'};
  expect_as_tree(replaced(y, {1, 0, 2, 0xC1, 0x99}), "overlong Y");
  expect_as_tree(replaced(y, {1, 0, 1, 0x80}), "a name that is not modified UTF-8");
  expect_as_tree(replaced(facing, {8, 0, 7, 'f', 'a', 'c', 'i', 'n', 0xC3, 0xA9}), "facin\u00e9");
  expect_as_tree(replaced(facing, {8, 0, 6, 'f', 'a', 'c', 'i', 'n', 0xC3}), "a property name cut short");
  EXPECT_EQ(stored_document(replaced(y, {1, 0, 1, 0x80})).error().to_string(), "invalid modified UTF-8");
}

// The walk counts the sections' tags for the reader, which goes on counting after them: a document at
// the limit reads, one more tag is refused, as the tree read refuses it.
TEST(ChunkSections, SectionTagsCountTowardsTheDocumentLimit) {
  Compound chunk = testing::chunk_document(0, 0, {});
  const NbtTag usual = testing::realistic_chunk(0, 0, 5);
  chunk.put("sections", *usual.compound_get("sections"));
  const auto count = [](const auto& self, const NbtTag& tag) -> std::size_t {
    std::size_t n = 1;
    if (const auto* l = tag.list())
      for (const NbtTag& e : l->elements) n += self(self, e);
    if (const auto* c = tag.compound())
      for (const NbtEntry& e : c->entries) n += self(self, e.value);
    return n;
  };
  // The filler list counts itself and its elements.
  const std::size_t before = count(count, chunk.build()) + 1;
  for (const std::size_t over : {0u, 1u}) {
    Compound document = chunk;
    document.put("filler",
                 list(TagId::Byte, std::vector<NbtTag>(nbt::kMaxTags - before + over, NbtTag(std::int8_t{1}))));
    const testing::Bytes bytes = testing::nbt_bytes(document);
    expect_as_tree(bytes, fmt::format("over by {}", over));
    EXPECT_EQ(stored_document(bytes).has_value(), over == 0);
  }
}

class ChunkHeader : public ::testing::Test {
 protected:
  // Writes one region r.0.0 holding the given chunk documents, keyed by chunk position.
  void write_region(const std::vector<std::pair<std::pair<int, int>, NbtTag>>& chunks) {
    testing::RegionWriter w;
    for (const auto& [pos, doc] : chunks) w.chunk(pos.first, pos.second, testing::nbt_bytes(doc));
    w.write(dir.path(), 0, 0);
  }
  std::string header_error(int x, int z) {
    auto r = chunk_nbt::read_header(cache, dir.path(), x, z);
    return r ? (*r ? "document" : "absent") : r.error().to_string();
  }

  testing::TempDir dir;
  RegionCache cache;
};

TEST_F(ChunkHeader, ReadsADocument) {
  SectionSpec spec;
  spec.block_palette = {str("voxelmoor:stone")};
  write_region({{{1, 2}, testing::chunk_document(1, 2, {testing::section(spec)})}});
  const auto doc = chunk_nbt::read_header(cache, dir.path(), 1, 2).value();
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->x, 1);
  EXPECT_EQ(doc->z, 2);
  EXPECT_EQ(doc->data_version, 5023);
  EXPECT_TRUE(chunk_nbt::is_full_status(*doc));
  ASSERT_EQ(doc->sections.size(), 1u);
  EXPECT_EQ(doc->sections[0].block_indices, std::vector<std::uint32_t>(4096, 0));
  // The sections are the document's: the root keeps the rest of the chunk compound.
  EXPECT_FALSE(doc->root->tag.compound_get("sections"));
  EXPECT_TRUE(doc->root->tag.compound_get("Status"));
  EXPECT_EQ(header_error(3, 3), "absent");
}

TEST_F(ChunkHeader, StatusDecidesFullness) {
  write_region({{{0, 0}, testing::chunk_document(0, 0, {}, std::nullopt)},
                {{1, 0}, testing::chunk_document(1, 0, {}, "voxelmoor:features")},
                {{2, 0}, testing::chunk_document(2, 0).put("Status", NbtTag(1))}});
  const auto none = chunk_nbt::read_header(cache, dir.path(), 0, 0).value();
  EXPECT_FALSE(none->status);
  EXPECT_FALSE(chunk_nbt::is_full_status(*none));
  EXPECT_FALSE(chunk_nbt::is_full_status(*chunk_nbt::read_header(cache, dir.path(), 1, 0).value()));
  EXPECT_EQ(header_error(2, 0), "chunk Status must be a string");
}

TEST_F(ChunkHeader, RefusesBadHeadersAndEvictsTheRegion) {
  const auto doc = [](int x, int z) { return testing::chunk_document(x, z); };
  write_region({
      {{0, 0}, Compound{{"zPos", NbtTag(0)}}},
      {{1, 0}, Compound{{"xPos", NbtTag(1)}, {"zPos", NbtTag(std::int64_t{0})}}},
      {{2, 0}, doc(2, 5)},
      {{3, 0}, Compound{{"xPos", NbtTag(3)}, {"zPos", NbtTag(0)}}},
      {{4, 0}, Compound{{"xPos", NbtTag(4)}, {"zPos", NbtTag(0)}, {"DataVersion", NbtTag(5022)}}},
      {{5, 0}, doc(5, 0).put("sections", NbtTag(1))},
      {{6, 0}, testing::list(TagId::Int, {})},
      {{7, 0}, doc(7, 0)},
  });
  EXPECT_EQ(header_error(0, 0), "chunk is missing integer xPos");
  EXPECT_EQ(header_error(1, 0), "chunk is missing integer zPos");
  EXPECT_EQ(header_error(2, 0), "chunk coordinates (2, 5) do not match region entry (2, 0)");
  EXPECT_EQ(header_error(3, 0), "chunk is missing integer DataVersion");
  EXPECT_EQ(header_error(4, 0), "unsupported chunk DataVersion 5022; expected 5023");
  EXPECT_EQ(header_error(5, 0), "chunk sections must be a compound list");
  EXPECT_EQ(header_error(6, 0), "chunk is missing integer xPos");
  EXPECT_FALSE(cache.contains({0, 0}));
  EXPECT_EQ(header_error(7, 0), "document");
  EXPECT_TRUE(cache.contains({0, 0}));
  EXPECT_EQ(header_error(2, 0), "chunk coordinates (2, 5) do not match region entry (2, 0)");
  EXPECT_FALSE(cache.contains({0, 0}));
}

}  // namespace
}  // namespace loam
