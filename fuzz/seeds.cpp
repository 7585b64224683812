// Writes the seed corpus of every harness into the folder given, one sub-folder per harness: valid
// documents of each kind built by the test builders, and the malformed shapes the tests use. Nothing
// is copied from outside; the same program always writes the same files.
#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/settings_store.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/seed_corpus.h"
#include "gui/settings.h"
#include "persistence/nbt.h"
#include "testing/class_file_builder.h"
#include "testing/game_folder.h"
#include "testing/gui_asset_fixture.h"
#include "testing/nbt_builder.h"
#include "testing/png.h"
#include "testing/registry_archive.h"
#include "testing/save_transaction.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"
#include "testing/zip_builder.h"

namespace {

using namespace loam;
using namespace loam::testing;
using loam::fuzz::Corpus;
namespace fs = std::filesystem;

// For a string literal the length ends at its first null character, so these bytes hold neither
// the terminator nor anything after an embedded null.
Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Most significant byte first, the order NBT and region files store integers in: be32(1) gives 0,
// 0, 0, 1. The casts drop the higher bits, so each shift leaves one byte.
Bytes be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

// A chunk with two sections, block properties and both light arrays.
NbtTag sectioned_chunk() {
  // A section has 16 x 16 x 16 = 4096 blocks, and the index i % 3 walks the three palette entries
  // in turn, so each entry is used and no index reaches past the palette.
  SectionSpec ground;
  ground.y = 0;
  ground.block_palette = {block_entry("voxelmoor:stone"), block_entry("voxelmoor:air"),
                          block_entry("voxelmoor:oak_stairs", {{"facing", "east"}})};
  ground.block_indices.resize(4096);
  for (std::size_t i = 0; i < ground.block_indices.size(); ++i)
    ground.block_indices[i] = static_cast<std::uint32_t>(i % 3);
  ground.biome_palette = {"voxelmoor:plains", "voxelmoor:desert"};
  // Light is stored as half bytes, so 2048 bytes cover 4096 blocks. 0x11 gives each block level 1,
  // and -1 is 0xFF, level 15 in both halves.
  ground.block_light = std::vector<std::int8_t>(2048, 0x11);
  ground.sky_light = std::vector<std::int8_t>(2048, -1);
  // The palette has a single entry and no indices are set for it. Its y of -1 needs a signed read,
  // and it stands after section 0 in the list, so the sections do not arrive in ascending order.
  SectionSpec below;
  below.y = -1;
  below.block_palette = {block_entry("voxelmoor:air")};
  return chunk_document(0, 0, {section(ground), section(below)});
}

// Well-formed documents come first. The malformed ones further down are mostly written byte by
// byte, as tag type, two-byte name length, name and payload, with each fault in a known place.
void nbt_seeds(const Corpus& c) {
  c.add("nbt", "chunk", nbt_bytes(sectioned_chunk()));
  c.add("nbt", "realistic_chunk", nbt_bytes(realistic_chunk(0, 0, 1)));
  c.add("nbt", "level", nbt_bytes(Compound{{"Data", WorldBuilder::level_data()}}));
  // Holds each of the twelve payload types at least once, with edge values: negative zero, an
  // empty array, an empty list typed End, an empty key, and a character outside the Basic
  // Multilingual Plane, which modified UTF-8 stores as two surrogates of three bytes each.
  const NbtTag every_kind = Compound{
      {"b", NbtTag(std::int8_t{-1})},
      {"s", NbtTag(std::int16_t{-2})},
      {"i", NbtTag(std::int32_t{3})},
      {"l", NbtTag(std::int64_t{4})},
      {"f", NbtTag(0.5f)},
      {"d", NbtTag(-0.0)},
      {"bytes", NbtTag(NbtByteArray{1})},
      {"empty_bytes", NbtTag(NbtByteArray{})},
      {"str", str("\U0001F600")},
      {"empty_list", list(TagId::End, {})},
      {"ints", NbtTag(NbtIntArray{-1})},
      {"longs", long_array({1, -1})},
      {"lists", list(TagId::List, {list(TagId::Byte, {NbtTag(std::int8_t{1})})})},
      {"nested", Compound{{"", Compound{}}}},
  };
  c.add("nbt", "every_kind", nbt_bytes(every_kind, "root"));
  // The malformed shapes the reader's tests use.
  Bytes end_list{9, 0, 0, 0};
  // The finished bytes read: tag 9 (list), empty name, element type 0 (End), length 1, one zero
  // byte. End elements have no payload, so a list of them makes sense only when its length is 0.
  const Bytes one = be32(1);
  end_list.insert(end_list.end(), one.begin(), one.end());
  end_list.push_back(0);
  c.add("nbt", "nonempty_end_list", end_list);
  Bytes negative{7, 0, 0};
  // As a signed 32-bit length this is -1. Read as unsigned it would ask for about 4 GiB, while no
  // payload byte follows it.
  const Bytes minus = be32(0xFFFFFFFF);
  negative.insert(negative.end(), minus.begin(), minus.end());
  c.add("nbt", "negative_length", negative);
  // Tag types end at 12, the long array, so 13 is the first unknown one.
  c.add("nbt", "unknown_tag", Bytes{13, 0, 0});
  // A byte tag holding 7 whose two-byte name is C0 80. Modified UTF-8 writes the null character
  // this way, while strict UTF-8 forbids it as overlong.
  c.add("nbt", "bad_utf8", Bytes{1, 0, 2, 0xC0, 0x80, 7});
  // Halving the length ends the document before its root compound is closed, so the reader runs
  // out of input while tags are still open.
  Bytes deep = nbt_bytes(every_kind);
  deep.resize(deep.size() / 2);
  c.add("nbt", "truncated", deep);
}

void snbt_seeds(const Corpus& c) {
  // The position becomes the seed's name, so an insertion in the middle renames all later seeds.
  // The count must follow the list: too large a count adds empty texts. Among the cases are a
  // repeated key (text_5), a list of mixed types (text_6), exponents too small for a double
  // (text_7), an unclosed compound (text_10) and a root that is not a compound (text_11).
  const std::array<std::string_view, 12> texts = {
      "{v:1}",
      "{v:1.5e3,w:2.5F,x:7L,y:3s,z:-128b,d:+1.5e-2D}",
      "{v:'it''s',w:\"a\\\"b\",x:True,y:abc}",
      "{v:[B;1b,-2b],w:[I;1,2],x:[L;3L],y:[],z:[{a:1},{b:2}]}",
      "{a:{b:{c:{d:{}}}}}",
      "{v:1,v:2}",
      "{v:[1,2b]}",
      "{v:1e-400,w:-1e-400,x:.5,y:5.,z:007}",
      "{\"quoted key\":\"\\u00e9\"}",
      "{v:[[1],[2s]]}",
      "{v:",
      "[1]",
  };
  for (std::size_t i = 0; i < texts.size(); ++i) c.add("snbt", fmt::format("text_{}", i), texts[i]);
}

void payload_and_region_seeds(const Corpus& c) {
  const Bytes document = nbt_bytes(sectioned_chunk());
  // The number does two jobs: it picks the compression and becomes the seed's leading selector
  // byte, so the two agree. These are the region format's types: 1 gzip, 2 zlib, 3 uncompressed, 4
  // LZ4.
  for (std::uint8_t type = 1; type <= 4; ++type) {
    c.add("chunk_payload", fmt::format("type_{}", type), type, compress(type, document));
  }
  c.add("chunk_payload", "lz4_stored_blocks", 4, lz4_block_stream(document, 1, 0));
  c.add("chunk_payload", "unknown_type", 9, document);
  // 0x82 is type 2 with the high bit set, the bit by which a region marks a payload kept in a file
  // of its own. Here the compressed bytes follow all the same.
  c.add("chunk_payload", "external_flag", 0x82, compress(2, document));

  // Built for chunk 1, 0 but also placed at 2, 0 and 31, 31 below, so in those two slots the
  // document and its place in the region differ. Slot 31, 31 is the last of the 1024, at index 31
  // + 31 * 32 = 1023.
  const Bytes small = nbt_bytes(WorldBuilder::stone_chunk(1, 0));
  c.add("region", "chunks_of_each_type",
        RegionWriter()
            .chunk(0, 0, document, 1)
            .chunk(1, 0, small, 2)
            .chunk(2, 0, small, 3)
            .chunk(31, 31, small, 4)
            .bytes());
  c.add("region", "empty", RegionWriter().bytes());
  // A location is a sector offset in the upper three bytes and a sector count in the lowest.
  // 0x00000101 is one sector at offset 1, inside the two-sector header; 0xFFFFFF01 starts at
  // sector 16777215, far past the end. The third chunk declares a length of 0, and the fourth has
  // the external marker 0x82 but length 2, so one extra byte follows the marker.
  c.add("region", "bad_locations",
        RegionWriter()
            .raw_location(0, 0, 0x00000101)
            .raw_location(1, 0, 0xFFFFFF01)
            .raw_payload(2, 0, be32(0), 1)
            .raw_payload(3, 0, {0, 0, 0, 2, 0x82, 0}, 1)
            .bytes());
  // An external chunk: the region holds only its marker, the file beside it the payload.
  Bytes external = RegionWriter().external_chunk(0, 0, document, 2).chunk(1, 0, small, 3).bytes();
  // Compressed with type 2, the type given to the external chunk above, since the region's marker
  // is what tells how to unpack this part. No length or type byte precedes it.
  const Bytes payload = compress(2, document);
  const std::string_view separator = loam::fuzz::kPartSeparator;
  // Gives the layout `parts` makes of two files: region, separator, payload, with no separator at
  // the end.
  external.insert(external.end(), separator.begin(), separator.end());
  external.insert(external.end(), payload.begin(), payload.end());
  c.add("region", "external_chunk", external);
  // The same kind of marker with no second part behind it, so the payload it points to is absent.
  Bytes missing_external = RegionWriter().external_chunk(0, 0, document, 1).bytes();
  c.add("region", "missing_external_chunk", missing_external);

  // This harness gets bare NBT, without the compression and region layers the seeds above go
  // through.
  c.add("chunk", "sectioned", document);
  c.add("chunk", "stone", nbt_bytes(WorldBuilder::stone_chunk(0, 0)));
  c.add("chunk", "realistic", nbt_bytes(realistic_chunk(0, 0, 7)));
  c.add("chunk", "proto", nbt_bytes(chunk_document(0, 0, {}, "voxelmoor:features")));
  // Built for chunk 5, 5, while the other chunk seeds here are built for 0, 0.
  c.add("chunk", "elsewhere", nbt_bytes(WorldBuilder::stone_chunk(5, 5)));
}

void entity_and_poi_seeds(const Corpus& c) {
  // The UUID is four 32-bit integers, 128 bits in all. The passenger list is empty and therefore
  // typed End, not Compound.
  const NbtTag entity = Compound{{"id", str("voxelmoor:pig")},
                                 {"Pos", list(TagId::Double, {NbtTag(0.5), NbtTag(64.0), NbtTag(0.5)})},
                                 {"UUID", NbtTag(NbtIntArray{1, 2, 3, 4})},
                                 {"Passengers", list(TagId::End, {})}};
  c.add("entity_chunk", "one_entity",
        nbt_bytes(Compound{{"DataVersion", NbtTag(kDataVersion)},
                           {"Position", NbtTag(NbtIntArray{0, 0})},
                           {"Entities", list(TagId::Compound, {entity})}}));
  // The position comes as a list of longs in place of an int array, and the Entities key is left
  // out.
  c.add("entity_chunk", "list_position",
        nbt_bytes(Compound{{"DataVersion", NbtTag(kDataVersion)},
                           {"Position", list(TagId::Long, {NbtTag(std::int64_t{0}), NbtTag(std::int64_t{0})})}}));
  // The two values differ, so a reader that keeps the first sees version 1 and one that keeps the
  // last sees kDataVersion.
  c.add("entity_chunk", "version_twice",
        nbt_bytes(Compound{{"DataVersion", NbtTag(1)}, {"DataVersion", NbtTag(kDataVersion)}}));

  const NbtTag record = Compound{{"pos", NbtTag(NbtIntArray{1, 2, 3})},
                                 {"type", str("voxelmoor:home")},
                                 {"free_tickets", NbtTag(std::int32_t{1})}};
  // Section keys are signed numbers written as text. Section 4 has a record and is marked valid;
  // section -1 has none and is marked not valid.
  const NbtTag sections = Compound{
      {"4", Compound{{"Records", list(TagId::Compound, {record})}, {"Valid", NbtTag(std::int8_t{1})}}},
      {"-1", Compound{{"Records", list(TagId::End, {})}, {"Valid", NbtTag(std::int8_t{0})}}},
  };
  c.add("poi_chunk", "two_sections",
        nbt_bytes(Compound{{"DataVersion", NbtTag(kDataVersion)}, {"Sections", sections}}));
  c.add("poi_chunk", "no_version", nbt_bytes(Compound{{"Sections", Compound{}}}));
}

// A chunk's terrain, entities and points of interest, one part each, as play streams them together.
void chunk_stream_seeds(const Corpus& c) {
  const NbtTag entity = Compound{{"id", str("voxelmoor:pig")},
                                 {"Pos", list(TagId::Double, {NbtTag(0.5), NbtTag(64.0), NbtTag(0.5)})},
                                 {"UUID", NbtTag(NbtIntArray{1, 2, 3, 4})}};
  // `parts` joins text, so each document is turned from bytes into a string first. The strings are
  // named variables because `parts` works on views of them, and they serve several seeds below.
  const std::string entities = loam::fuzz::text_of(nbt_bytes(Compound{{"DataVersion", NbtTag(kDataVersion)},
                                                                      {"Position", NbtTag(NbtIntArray{0, 0})},
                                                                      {"Entities", list(TagId::Compound, {entity})}}));
  const NbtTag record = Compound{{"pos", NbtTag(NbtIntArray{1, 2, 3})},
                                 {"type", str("voxelmoor:home")},
                                 {"free_tickets", NbtTag(std::int32_t{1})}};
  const std::string poi = loam::fuzz::text_of(nbt_bytes(Compound{
      {"DataVersion", NbtTag(kDataVersion)},
      {"Sections",
       Compound{{"4", Compound{{"Records", list(TagId::Compound, {record})}, {"Valid", NbtTag(std::int8_t{1})}}}}}}));
  const std::string realistic = loam::fuzz::text_of(nbt_bytes(realistic_chunk(0, 0, 7)));
  const std::string stone = loam::fuzz::text_of(nbt_bytes(WorldBuilder::stone_chunk(0, 0)));
  const std::string proto = loam::fuzz::text_of(nbt_bytes(chunk_document(0, 0, {}, "voxelmoor:features")));
  // The order is terrain, entities, points of interest; the position alone tells the harness which
  // part is which.
  c.add("chunk_stream", "realistic", loam::fuzz::parts({realistic, entities, poi}));
  c.add("chunk_stream", "stone", loam::fuzz::parts({stone, entities, poi}));
  // With no separator in it, the input is one part: terrain without entities or points of
  // interest.
  c.add("chunk_stream", "proto_alone", proto);
  c.add("chunk_stream", "stone_entities_only", loam::fuzz::parts({stone, entities}));
  // The last two parts are swapped, so each side document has the shape of the other kind while
  // the terrain stays well formed.
  c.add("chunk_stream", "side_refused", loam::fuzz::parts({stone, poi, entities}));
  c.add("chunk_stream", "elsewhere", loam::fuzz::text_of(nbt_bytes(WorldBuilder::stone_chunk(5, 5))));
}

void level_and_document_seeds(const Corpus& c) {
  // Kept in a variable because the level_files seeds below wrap the same data again.
  NbtTag data = WorldBuilder::level_data();
  c.add("level_dat", "minimal", nbt_bytes(Compound{{"Data", data}}));
  Compound full = Compound{{"Data", Compound{{"DataVersion", NbtTag(kDataVersion)},
                                             {"GameType", NbtTag(std::int32_t{1})},
                                             {"hardcore", NbtTag(std::int8_t{1})},
                                             {"Difficulty", NbtTag(std::int8_t{3})},
                                             {"DifficultyLocked", NbtTag(std::int8_t{0})},
                                             {"allowCommands", NbtTag(std::int8_t{1})},
                                             {"Time", NbtTag(std::int64_t{1000})},
                                             {"singleplayer_uuid", NbtTag(NbtIntArray{1, 2, 3, 4})},
                                             {"spawn", Compound{{"dimension", str("voxelmoor:overworld")},
                                                                {"pos", NbtTag(NbtIntArray{0, 64, 0})},
                                                                {"yaw", NbtTag(0.0f)},
                                                                {"pitch", NbtTag(0.0f)}}},
                                             {"DataPacks", Compound{{"Enabled", list(TagId::String, {str("vanilla")})},
                                                                    {"Disabled", list(TagId::End, {})}}},
                                             {"enabled_features", list(TagId::String, {str("voxelmoor:vanilla")})}}}};
  c.add("level_dat", "full", nbt_bytes(full));
  // The root is a plain integer, so the look-up of Data fails at the very first step.
  c.add("level_dat", "not_a_compound", nbt_bytes(NbtTag(std::int32_t{1})));
  // Through the streaming reader: a level without a player, one naming its player, one without a version.
  c.add("level_files", "minimal", nbt_bytes(Compound{{"Data", data}}));
  // The singleplayer_uuid in this document is what names the player; the minimal and the
  // versionless seeds are the other two cases.
  c.add("level_files", "full", nbt_bytes(full));
  c.add("level_files", "no_version", nbt_bytes(Compound{{"Data", Compound{{"GameType", NbtTag(std::int32_t{0})}}}}));

  // The order matters: world_parts below takes it over as the order of parts, and border_only
  // relies on the border being at index 0. A vector of pairs keeps the order as written, which a
  // map sorted by key would not.
  const std::vector<std::pair<std::string, NbtTag>> documents = {
      {"world_border", Compound{{"center_x", NbtTag(1.5)},
                                {"center_z", NbtTag(-2.0)},
                                {"damage_per_block", NbtTag(0.2)},
                                {"safe_zone", NbtTag(5.0)},
                                {"size", NbtTag(1000.0)},
                                {"lerp_time", NbtTag(std::int64_t{20})},
                                {"lerp_target", NbtTag(10.0)},
                                {"warning_blocks", NbtTag(std::int32_t{5})},
                                {"warning_time", NbtTag(std::int32_t{300})}}},
      {"game_rules", Compound{{"random_tick_speed", NbtTag(std::int32_t{3})},
                              {"keep_inventory", NbtTag(std::int8_t{1})},
                              {"spawn_mobs", str("false")}}},
      {"weather", Compound{{"clear_weather_time", NbtTag(std::int32_t{10})},
                           {"raining", NbtTag(std::int8_t{1})},
                           {"rain_time", NbtTag(std::int32_t{200})},
                           {"thundering", NbtTag(std::int8_t{0})},
                           {"thunder_time", NbtTag(std::int32_t{3000})}}},
      {"world_clocks", Compound{{"voxelmoor:overworld", Compound{{"total_ticks", NbtTag(std::int64_t{24000})},
                                                                 {"partial_tick", NbtTag(0.5f)},
                                                                 {"rate", NbtTag(1.0f)},
                                                                 {"paused", NbtTag(std::int8_t{0})}}}}},
      {"random_sequences",
       Compound{{"salt", NbtTag(std::int32_t{1})},
                {"include_world_seed", NbtTag(std::int8_t{1})},
                {"sequences", Compound{{"voxelmoor:loot", Compound{{"source", long_array({1, 2})}}}}}}},
  };
  // Both seeds carry the same NBT, once bare and once gzipped, for example world_border_plain and
  // world_border_gzip.
  for (const auto& [name, document] : documents) {
    const NbtTag root = WorldBuilder::document_root(document);
    c.add("data_documents", name + "_plain", nbt_bytes(root));
    c.add("data_documents", name + "_gzip", gzip(nbt_bytes(root)));
  }
  // The wrapper is well formed; the version, 1 instead of the current one, and the empty body are
  // what differ.
  c.add("data_documents", "old_version", nbt_bytes(WorldBuilder::document_root(Compound{}, 1)));

  const NbtTag generator = Compound{{"type", str("voxelmoor:noise")}};
  // The two dimensions show both ways to give a type: the overworld names one by id, while
  // custom:deep writes its own inline with nothing but a height.
  const NbtTag world_gen = WorldBuilder::document_root(Compound{
      {"seed", NbtTag(std::int64_t{-1})},
      {"dimensions",
       Compound{{"voxelmoor:overworld", Compound{{"type", str("voxelmoor:overworld")}, {"generator", generator}}},
                {"custom:deep",
                 Compound{{"type", Compound{{"height", NbtTag(std::int32_t{256})}}}, {"generator", generator}}}}}});
  // One world's documents at once, one part each in the harness's order, every required key present so
  // that each reader takes its document; then each document in turn left out, or given a shape its
  // reader refuses. Plain: the gzip layer is the data documents' harness's to fuzz, and inputs that stay
  // plain spend their time in the readers rather than in failed decompressions.
  std::vector<std::string> world_parts;
  for (const auto& [name, document] : documents) {
    world_parts.push_back(loam::fuzz::text_of(nbt_bytes(WorldBuilder::document_root(document))));
  }
  // Added after the five documents of the list, so the world generation is part 5 and the loop
  // below yields refused_0 to refused_5.
  world_parts.push_back(loam::fuzz::text_of(nbt_bytes(world_gen)));
  c.add("world_documents", "all", loam::fuzz::parts(world_parts));
  // The two shapes put in place of a document: one with its body but an outdated version, the
  // other with the current version and no body.
  const std::string other_version = loam::fuzz::text_of(nbt_bytes(WorldBuilder::document_root(Compound{}, 1)));
  const std::string no_data = loam::fuzz::text_of(nbt_bytes(Compound{{"DataVersion", NbtTag(kDataVersion)}}));
  for (std::size_t i = 0; i < world_parts.size(); ++i) {
    // A fresh copy each round, so exactly one part is changed and the other five stay readable.
    // Parts 0, 2 and 4 get the other version; 1, 3 and 5 get the document without data.
    auto changed = world_parts;
    changed[i] = i % 2 == 0 ? other_version : no_data;
    c.add("world_documents", fmt::format("refused_{}", i), loam::fuzz::parts(changed));
  }
  // One part and no separator, so the five other documents are absent.
  c.add("world_documents", "border_only", world_parts[0]);
  // The gzip layer opens without error and hands on "not nbt". Its first byte, 'n', is 110 and no
  // tag type, so the failure falls to the NBT reader.
  c.add("data_documents", "gzip_of_garbage", gzip(bytes_of("not nbt")));
}

void recovery_seeds(const Corpus& c) {
  // Declared before the builder that works in it, so it is destroyed after the builder. Only the
  // manifest text leaves this function.
  TempDir world;
  SaveTransactionBuilder transaction(world.path());
  // Each kind of record goes into one manifest. The staged file is the created one's path with
  // .stage added and holds the same content, so the two records belong together and must change
  // together.
  transaction.replaced("level.dat", "before", "after")
      .created("region/r.0.0.tda", "new", std::nullopt)
      .staged("region/r.0.0.tda.stage", "new")
      .dependency("data/voxelmoor/weather.dat", "same")
      .deleted("region/c.1.2.tdc", "gone")
      .absent_dependency("playerdata/x.dat")
      .absent_directory("dimensions/voxelmoor/the_end");
  c.add("manifest", "full", transaction.manifest_json());
  c.add("manifest", "empty_v1", R"({"version":1,"files":[],"dependencies":[]})");
  // The file record is an array of its fields instead of an object, so only the position tells
  // which field is which.
  c.add("manifest", "array_records",
        R"({"version":14,"files":[["level.dat",null,null,"ab",null]],"dependencies":[],"absent_dependencies":[],)"
        R"("absent_directories":[],"deletions":[]})");
  c.add("manifest", "unknown_key", R"({"version":14,"files":[],"extra":1})");
  // The brackets balance, so this is valid JSON and only its depth of 200 is unusual.
  c.add("manifest", "deep", std::string(200, '[') + std::string(200, ']'));

  // The first six are paths of a world's files, one with a backslash. The others are a parent
  // step, empty and dot segments, a drive letter, a device name Windows reserves even with an
  // extension, the session lock and a path in the backup folder.
  const std::array<std::string_view, 12> paths = {
      "level.dat",
      "region\\r.0.0.tda",
      "region/c.1.2.tdc",
      "dimensions/voxelmoor/the_end/region/r.1.-1.tda",
      "playerdata/a.dat",
      "data/voxelmoor/weather.dat",
      "../x",
      "a//b/./c",
      "C:/x",
      "CON.txt",
      "session.lock",
      ".voxelmoor-loam-backups/t/x",
  };
  for (std::size_t i = 0; i < paths.size(); ++i) c.add("transaction_paths", fmt::format("path_{}", i), paths[i]);
}

void archive_seeds(const Corpus& c) {
  c.add("zip", "pack_deflated",
        ZipBuilder()
            .add("pack.tdmeta", R"({"pack":{"description":""}})")
            .add_folder("data/voxelmoor/")
            .add("data/voxelmoor/recipe/stick.json", "{}")
            .add("overlay/data/voxelmoor/tags/block/logs.json", R"({"values":[]})")
            .add("assets/voxelmoor/lang/en_us.json", "{}", ZipMethod::Stored)
            .bytes());
  // A name with a space and capitals, which resource names do not allow, and an entry of zero
  // bytes.
  c.add("zip", "stored_only",
        ZipBuilder().add("a", "b", ZipMethod::Stored).add("Bad Name", "", ZipMethod::Stored).bytes());
  c.add("zip", "empty_archive", ZipBuilder().bytes());
  // Starts with the signature of a local file header, but the central directory, which readers
  // look for at the end of an archive, is absent.
  c.add("zip", "not_a_zip", bytes_of("PK\x03\x04 truncated"));

  // After three ordinary paths come an upper-case namespace, a parent step, a dot segment, an
  // empty namespace, a path without its assets or data folder, an id in place of a path, and a
  // metadata file beside a recipe.
  const std::array<std::string_view, 10> names = {
      "assets/voxelmoor/textures/block/stone.png",
      "data/voxelmoor/recipe/stick.json",
      "data/voxelmoor/tags/block/logs.json",
      "data/Upper/recipe/x.json",
      "assets/voxelmoor/../x",
      "data/voxelmoor/recipe/a/./b.json",
      "data//recipe/x.json",
      "textures/x.png",
      "voxelmoor:stone",
      "data/voxelmoor/recipe/x.json.tdmeta",
  };
  for (std::size_t i = 0; i < names.size(); ++i) c.add("pack_paths", fmt::format("name_{}", i), names[i]);

  c.add("pack_metadata", "minimal", R"({"pack":{"description":""}})");
  // Writes format versions in several ways, as a bare number and as arrays of two numbers, and
  // fills the overlays, filter and features sections too.
  c.add("pack_metadata", "full",
        R"({"pack":{"description":"d","pack_format":121,"supported_formats":[81,121]},)"
        R"("overlays":{"entries":[{"directory":"o1","min_format":[82,0],"max_format":121},)"
        R"({"directory":"o2","formats":[10,81]}]},"filter":{"block":[{"namespace":"voxel.*","path":"recipe/.*"}]},)"
        R"("features":{"enabled":["voxelmoor:vanilla"]}})");
  // The JSON is well formed, but "(" opens a group it does not close, so the failure comes when
  // the pattern is compiled.
  c.add("pack_metadata", "bad_pattern", R"({"pack":{"description":""},"filter":{"block":[{"path":"("}]}})");
  c.add("pack_metadata", "empty", "{}");

  // Has both forms of a sound entry, a bare name and an object with its optional fields. The
  // distance of 0 is an edge value.
  c.add("sounds", "entries",
        R"({"e":{"subtitle":"s","replace":true,"sounds":["block/stone/hit1",)"
        R"({"name":"x:y","type":"event","volume":2,"pitch":0.5,"weight":3,"stream":true,)"
        R"("preload":true,"attenuation_distance":0}]}})");
  c.add("sounds", "bad_name", R"({"Up":{}})");
  // 4294967296 is 2 to the power 32, one more than an unsigned 32-bit integer holds; cut to 32
  // bits it would become 0.
  c.add("sounds", "huge_weight", R"({"e":{"sounds":[{"name":"a","weight":4294967296}]}})");

  // Hash and size both describe the same two-byte content "{}", so the entry is consistent. The
  // doubled braces below are fmt's way to write a single one.
  const std::string object_hash = sha1_hex_of("{}");
  c.add("asset_index", "one_object",
        fmt::format(R"({{"objects":{{"voxelmoor/sounds.json":{{"hash":"{}","size":2}}}}}})", object_hash));
  // One hash that is not hexadecimal and too short, one of the right 40 digits with a negative
  // size, and one entry without a hash.
  c.add("asset_index", "bad_entries",
        R"({"objects":{"a":{"hash":"xyz","size":2},"b":{"hash":"0000000000000000000000000000000000000000","size":-1},)"
        R"("c":{"size":1}}})");
  c.add("asset_index", "no_objects", R"({"other":{}})");
}

void class_seeds(const Corpus& c) {
  const RegistryArchive archive(RegistryTables::small());
  // The position is written as the seed's selector byte, 0 for Items.class up to 5 for
  // BlockIds.class. The list must therefore keep its order, and new entries belong at the end.
  static constexpr std::array<std::string_view, 6> kSelected = {
      "net/voxelmoor/world/item/Items.class",         "net/voxelmoor/world/level/block/Blocks.class",
      "net/voxelmoor/world/entity/EntityTypes.class", "net/voxelmoor/references/ItemIds.class",
      "net/voxelmoor/references/BlockItemIds.class",  "net/voxelmoor/references/BlockIds.class",
  };
  // The seeds are numbered because a class name contains slashes, which would turn into
  // sub-folders of the corpus.
  std::size_t n = 0;
  for (const auto& [name, bytes] : archive.classes) c.add("class_file", fmt::format("class_{}", n++), bytes);
  // `at` throws when the archive has no such class, which ends the program instead of leaving a
  // seed out. fmt prints the 8-bit index as a number, so the names run from replace_0 to
  // replace_5.
  for (std::uint8_t i = 0; i < kSelected.size(); ++i) {
    c.add("registries", fmt::format("replace_{}", i), i, archive.classes.at(std::string(kSelected[i])));
  }
  ClassFileBuilder broken("x/Broken");
  // Constant tag 1 is a UTF-8 string. Its length, 0xFFFF, claims 65535 bytes but none are given,
  // so a reader that trusts it takes the rest of the class as text and runs past the end.
  broken.raw_constant({1, 0xFF, 0xFF});
  c.add("class_file", "overlong_utf8", broken.build());

  c.add("block_report", "two_blocks",
        R"({"voxelmoor:stone":{"states":[{"id":1,"default":true}]},)"
        R"("voxelmoor:oak_stairs":{"properties":{"facing":["north","east"],"half":["top","bottom"]},)"
        R"("states":[{"default":true,"properties":{"facing":"north","half":"bottom"}},)"
        R"({"properties":{"facing":"east","half":"top"}}]}})");
  // An id without a namespace takes the default one, so both keys can come to name the same block
  // although the JSON keys differ.
  c.add("block_report", "twice",
        R"({"stone":{"states":[{"default":true}]},"voxelmoor:stone":{"states":[{"default":true}]}})");
  c.add("block_report", "no_default", R"({"voxelmoor:stone":{"states":[{}]}})");
  // Four facings and two halves allow 8 states, but only two are listed, with ids 5 and 6.
  c.add("block_report", "many_states",
        R"({"voxelmoor:oak_stairs":{"properties":{"facing":["north","south","west","east"],"half":["top","bottom"]},)"
        R"("states":[{"id":5,"default":true,"properties":{"facing":"north","half":"bottom"}},)"
        R"({"id":6,"properties":{"facing":"south","half":"top"}}]}})");
  c.add(
      "block_report", "plain_blocks",
      R"({"voxelmoor:air":{"states":[{"id":0,"default":true}]},"voxelmoor:dirt":{"states":[{"id":10,"default":true}]}})");
}

void gui_seeds(const Corpus& c) {
  // The entries used below are references into the fixture, so it must live until the end of the
  // function.
  const GuiAssetFixture fixture;
  const auto& client = fixture.client_entries();
  // Caps the seeds at six images, fixture_0 to fixture_5, however many the fixture has.
  std::size_t images = 0;
  for (const auto& [path, bytes] : client) {
    if (path.ends_with(".png") && images < 6) c.add("png", fmt::format("fixture_{}", images++), bytes);
  }
  // Four bytes for each of 5 x 3 pixels, 60 in all. The values wrap at 256, so byte 7 is 259 - 256
  // = 3, and the alpha bytes vary from pixel to pixel.
  std::vector<std::uint8_t> pixels(5 * 3 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
  c.add("png", "translucent", encode_png(5, 3, pixels));
  // A width of 300 does not fit in one byte, and each pixel is fully transparent.
  c.add("png", "solid_wide", solid_png(300, 2, {0, 0, 0, 0}));
  // The eight signature bytes and nothing more, so the header chunk that must come next is absent.
  c.add("png", "signature_only", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});

  c.add("language", "language_file", client.at("assets/voxelmoor/lang/en_us.json"));
  // Mixes plain, positional and precision placeholders with an escaped percent sign, and has
  // members whose values are not strings.
  c.add("language", "placeholders", R"({"a":"%d of %2$s %.2f%%","b":1,"c":true})");
  c.add("language", "pack_metadata", fixture.assets().at("pack.tdmeta"));
  c.add("language", "options", "version:1\nlang:de_de\nmainHand:\"left\"\n");
  // A pack's own languages: codes at and past the 16-unit bound, one outside the Basic Multilingual Plane,
  // a bidirectional one and a member with a missing name.
  c.add("language", "pack_languages",
        R"({"pack":{},"language":{"xx_16_units_long":{"name":"X","region":"Y"},)"
        R"("x\ud83d\ude00_15_units_xx":{"name":"Emoji","region":"Z","bidirectional":true},)"
        R"("ar_fz":{"name":"Arabic","region":"Fuzz","bidirectional":true}}})");
  // A code over the length bound, a language without a name, and an empty code whose name is a
  // number.
  c.add("language", "pack_language_faults",
        R"({"language":{"xx_seventeen_units":{"name":"X","region":"Y"},"aa_bb":{"region":"Y"},"":{"name":1}}})");

  c.add("bitmap_font", "fixture", 1, client.at("assets/voxelmoor/font/include/default.json"));
  Bytes square{1, 1};
  const auto document = bytes_of(R"({"providers":[{"type":"bitmap","file":"voxelmoor:font/nonlatin_european.png",)"
                                 R"("ascent":7,"height":8,"chars":["\u00e9\u00f1","ab"]}]})");
  square.insert(square.end(), document.begin(), document.end());
  c.add("bitmap_font", "two_by_two", square);

  // One number per pixel row, the highest bit leftmost: 0x18 is 00011000, the tip of an A, and
  // 0x7E its crossbar. At width 8 a row takes two hex digits; at width 16 the same bits fill only
  // the right half.
  const std::array<std::uint32_t, 16> letter{0, 0, 0, 0x18, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0, 0, 0, 0};
  // The closing line has a code point that is not hexadecimal and only two digits of pixels, so a
  // malformed line follows two good ones.
  const std::string lines = unihex_line(0x41, letter, 8) + unihex_line(0x3042, letter, 16) + "zz:00\n";
  // The selector goes with the kind of input: 0 for the text of a hex file, 1 for a zip archive of
  // them, 2 for JSON.
  c.add("unifont", "text", 0, bytes_of(lines));
  c.add("unifont", "archive", 1, unifont_zip({{"font/unifont.hex", lines}, {"font/readme.txt", "x"}}));
  c.add("unifont", "override", 2, bytes_of(R"({"from":"\u3040","to":"\u309f","left":1,"right":14})"));
  c.add("unifont", "definition", 2, bytes_of(fixture.assets().at("voxelmoor/font/include/unifont.json")));

  const Settings defaults;
  // Produced by the program's own writer, so the seed follows the settings whenever their defaults
  // or fields change.
  c.add("settings", "defaults", write_settings_json(defaults.to_json().value()));
  // Leaves most members out and adds an unknown one, so missing values and unread members meet in
  // one file.
  c.add("settings", "partial", R"({"video": {"fov": 90, "gui_scale": 2}, "sound": {"master": 0.5}, "extra": [1]})");
  c.add("settings", "wrong_types", R"({"video": {"fov": "wide"}, "language": 3})");
  c.add("settings", "twice", R"({"language": "en_us", "language": "de_de"})");
  // Records as arrays of their fields: they read, and a save refuses to merge into them.
  c.add("settings", "array", "[]");
  c.add("settings", "array_groups", R"({"video": [false, true, 12], "sound": []})");
}

}  // namespace

// Takes exactly one argument and returns 2 without writing anything when it is absent or followed
// by more.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fuzz_seeds FOLDER\n", stderr);
    return 2;
  }
  // A seed's path is folder / harness / name, so names must be unique within a harness: a second
  // seed of the same name would go to the same file.
  const Corpus corpus{fs::path(argv[1])};
  nbt_seeds(corpus);
  snbt_seeds(corpus);
  payload_and_region_seeds(corpus);
  entity_and_poi_seeds(corpus);
  chunk_stream_seeds(corpus);
  level_and_document_seeds(corpus);
  recovery_seeds(corpus);
  archive_seeds(corpus);
  class_seeds(corpus);
  gui_seeds(corpus);
  // This and the calls after it are declared in seed_corpus.h; a new group of seeds needs its
  // declaration there and its call here, or its seeds are not written.
  content_seeds(corpus);
  saved_object_seeds(corpus);
  reader_seeds(corpus);
  asset_reader_seeds(corpus);
  play_reader_seeds(corpus);
  return 0;
}
