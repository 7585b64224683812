// The seed corpora of the readers of the command line, shaders' includes, interrupted saves, a chunk's
// heightmaps and its entity and POI regions, a world's data packs and saved dimension types, and saved
// item stacks: documents of each kind written by the test builders or inline, and the malformed shapes
// the readers' tests use.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fuzz/seed_corpus.h"
#include "persistence/data_documents.h"
#include "testing/nbt_builder.h"
#include "testing/save_transaction.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"
#include "testing/zip_builder.h"

namespace loam::fuzz {
namespace {

namespace fs = std::filesystem;
using testing::Compound;
using testing::list;
using testing::long_array;
using testing::nbt_bytes;
using testing::str;

// Arguments as the operating system passes them, cut at NUL bytes.
std::string command_line(std::initializer_list<std::string_view> arguments) {
  std::string out;
  // The separator depends on this flag and not on whether out is empty, so an empty first argument
  // still gets its NUL. The arguments "--voxelmoor-dir" and "" give the name followed by a single
  // NUL. No arguments and one empty argument both give an empty string.
  bool first = true;
  for (std::string_view argument : arguments) {
    // Pushed as a character, because appending the literal "\0" as a C string would add nothing.
    if (!first) out.push_back('\0');
    out += argument;
    first = false;
  }
  return out;
}

// Among the lines are a value that starts with a dash, an option standing where a value belongs,
// and paths that are not UTF-8: 0xFF and 0xFE never occur in it, 0xC3 needs a continuation byte
// that 0x28 is not, and 0xE2 0x82 stops one byte short.
void launch_option_seeds(const Corpus& c) {
  const std::vector<std::pair<std::string_view, std::string>> lines = {
      {"folder_and_packs", command_line({"--voxelmoor-dir", "/home/rowan/game folder", "--resource-pack",
                                         "packs/one.zip", "--resource-pack", "-odd name"})},
      {"packs_around_folder",
       command_line({"--resource-pack", "a", "--voxelmoor-dir", "C:\\Games\\Voxelmoor", "--resource-pack", "b"})},
      {"none", ""},
      {"folder_twice", command_line({"--voxelmoor-dir", "a", "--voxelmoor-dir", "b"})},
      {"missing_value", command_line({"--resource-pack"})},
      {"option_as_value", command_line({"--resource-pack", "--voxelmoor-dir", "x"})},
      {"empty_value", command_line({"--voxelmoor-dir", ""})},
      {"unknown", command_line({"--fullscreen"})},
      {"bytes", command_line({"--voxelmoor-dir", "\xff\xfe/\xc3\x28", "--resource-pack", "\xe2\x82"})},
  };
  for (const auto& [name, line] : lines) c.add("launch_options", name, line);
}

// A shader's text from the source folder, and every file it includes, each named on its first line.
void add_shader_with_parts(const Corpus& c, const fs::path& libs, const fs::path& shader, std::size_t n) {
  // A file that cannot be opened reads as an empty string, so an include with no file behind it
  // still becomes a part, with its name and no text. Binary mode keeps the line endings as they
  // are on disk.
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  };
  const std::string text = read(shader);
  // The shader itself comes first and has no name line. Included files follow in the order they
  // are first met.
  std::vector<std::string> files = {text};
  // Texts still to be searched for includes, taken from the back. If the shader includes a and
  // then b, the parts are shader, a, b, but b is searched before a.
  std::vector<std::string> pending = {text};
  // Names already taken. Without it, two files that include each other would keep the loop going
  // for ever.
  std::set<std::string> named;
  while (!pending.empty()) {
    // Copied before the pop, as a reference would dangle after it, and the loop below also pushes
    // onto the same vector.
    const std::string current = pending.back();
    pending.pop_back();
    for (std::size_t at = current.find("#include \""); at != std::string::npos;
         at = current.find("#include \"", at + 1)) {
      // The marker is 10 characters long: "#include" is 8, then the space and the opening quote.
      // The name starts right after them.
      const std::size_t start = at + 10;
      const std::size_t end = current.find('"', start);
      // With no closing quote left in the text, no later include can be complete either, so the
      // search of this text ends.
      if (end == std::string::npos) break;
      const std::string name = current.substr(start, end - start);
      // A file included twice becomes one part, and its own includes are searched once.
      if (!named.insert(name).second) continue;
      const std::string part = read(libs / name);
      files.push_back(name + "\n" + part);
      // Queued without the name line, which belongs to the part's format and not to the shader's
      // source.
      pending.push_back(part);
    }
  }
  std::string joined;
  for (std::size_t i = 0; i < files.size(); ++i) joined += (i ? std::string(kPartSeparator) : "") + files[i];
  // The number keeps apart two shaders that have the same stem in different folders: each gets its
  // own index in front of the name.
  c.add("wgsl_includes", fmt::format("{}_{}", n, shader.stem().string()), joined);
}

void shader_include_seeds(const Corpus& c) {
  const fs::path libs = fs::path(LOAM_SOURCE_DIR) / "libs";
  std::vector<fs::path> shaders;
  for (const char* folder : {"gui/shaders", "render/world/shaders"}) {
    // With an error code the iterator comes back at its end when the folder cannot be opened, so
    // that folder adds no shaders and nothing is thrown at that point.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(libs / folder, error)) {
      if (entry.path().extension() != ".wgsl") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      // Shaders without an include are left out here. The no_include case below stands for them.
      if (text.find("#include \"") != std::string::npos) shaders.push_back(entry.path());
    }
  }
  // A directory is listed in no fixed order. Sorting gives each shader the same index, and so the
  // same seed name, on every run over the same tree.
  std::sort(shaders.begin(), shaders.end());
  for (std::size_t i = 0; i < shaders.size(); ++i) add_shader_with_parts(c, libs, shaders[i], i);

  // The first part of each case is the root shader and the others start with their name. In the
  // cycle case the root includes a, a includes b and b includes a again. In the missing case the
  // one file given has another name than the one asked for.
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {"indented", parts({"fn a() -> f32 {\n  #include \"b.wgsl\"\n  return x;\n}",
                          "b.wgsl\nlet x = 1.0;\n\t#include \"c/d.wgsl\"\n", "c/d.wgsl\nlet y = 2.0;"})},
      {"last_line", parts({"let a = 1;\n#include \"b.wgsl\"", "b.wgsl\nlet b = 2;"})},
      {"twice", parts({"#include \"b.wgsl\"\n#include \"b.wgsl\"\n", "b.wgsl\n#include \"c.wgsl\"\n#include \"c.wgsl\"",
                       "c.wgsl\nlet c = 3;\n"})},
      {"cycle", parts({"#include \"a.wgsl\"\n", "a.wgsl\n#include \"b.wgsl\"\n", "b.wgsl\n#include \"a.wgsl\"\n"})},
      {"missing", parts({"#include \"absent.wgsl\"\n", "other.wgsl\nlet x = 1;"})},
      {"outside", parts({"#include \"../b.wgsl\"\n#include \"/b.wgsl\"\n#include \"a//b.wgsl\"\n", "b.wgsl\n"})},
      {"malformed", parts({"#include b.wgsl\n#include \"b.wgsl\" trailing\n#include\"b.wgsl\"\n", "b.wgsl\nx\n"})},
      {"no_include", "@fragment fn main() -> @location(0) vec4f { return vec4f(1.0); }\n"},
  };
  for (const auto& [name, text] : cases) c.add("wgsl_includes", name, text);
}

// The files of a world folder as the recovery harness takes them: each its path on the first line.
std::string world_files(const fs::path& world) {
  std::vector<std::string> files;
  // Only regular files are kept, so an empty directory leaves no trace in the seed.
  for (const auto& entry : fs::recursive_directory_iterator(world)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The path is relative to the world and uses forward slashes on every platform, so the seed
    // holds nothing of the temporary folder's place. The contents follow the first line break
    // unchanged.
    files.push_back(fs::relative(entry.path(), world).generic_string() + "\n" + text);
  }
  // The walk has no fixed order. Sorting makes the same world folder give the same bytes each
  // time.
  std::sort(files.begin(), files.end());
  std::string joined;
  for (std::size_t i = 0; i < files.size(); ++i) joined += (i ? std::string(kPartSeparator) : "") + files[i];
  return joined;
}

void save_recovery_seeds(const Corpus& c) {
  // Returns the transaction unfinished, because the caller has to call finish itself and may still
  // need the builder to find the transaction's folder. The builder works on the folder passed in,
  // so that folder must outlive it.
  const auto full = [](const fs::path& world) {
    testing::SaveTransactionBuilder transaction(world);
    transaction.replaced("level.dat", "before", "after")
        .created("region/r.0.0.tda", "new", "new")
        .staged("region/r.0.0.tda.stage", "new")
        .dependency("data/voxelmoor/weather.dat", "same")
        .deleted("region/c.1.2.tdc", "gone")
        .absent_dependency("playerdata/x.dat")
        .absent_directory("dimensions/voxelmoor/the_end");
    return transaction;
  };
  {
    // Every seed gets a fresh folder in a scope of its own, so files of one case cannot leak into
    // the next. The folder has to last until world_files has read it.
    testing::TempDir world;
    full(world.path()).finish();
    c.add("save_recovery", "roll_back", world_files(world.path()));
  }
  // The same transaction three times, differing only in the text of its completion record. The
  // word "done" is neither of the two that the other seeds use.
  for (const auto& [name, record] : {std::pair{"rolled_back", "rolled_back\n"}, std::pair{"committed", "committed\n"},
                                     std::pair{"damaged_record", "done\n"}}) {
    testing::TempDir world;
    const auto transaction = full(world.path());
    transaction.finish();
    // Written after finish and before the files are gathered, since world_files sees only what is
    // on disk at that moment.
    testing::write_file(transaction.folder() / "transaction-complete", std::string_view(record));
    c.add("save_recovery", name, world_files(world.path()));
  }
  {
    testing::TempDir world;
    testing::SaveTransactionBuilder transaction(world.path(), "region-7");
    // Here the builder gets one more argument for each file than in the full transaction,
    // std::nullopt for the created one, so the files can be in different states within one
    // transaction.
    transaction.replaced("level.dat", "before", "after", "before")
        .created("region/r.1.1.tda", "new", std::nullopt)
        .deleted("region/c.3.4.tdc", "gone", "gone");
    transaction.finish();
    c.add("save_recovery", "partly_written", world_files(world.path()));
  }
  {
    testing::TempDir world;
    testing::SaveTransactionBuilder transaction(world.path());
    // The last text is neither the "before" nor the "after" of the same file, so the file matches
    // no side of the transaction.
    transaction.replaced("level.dat", "before", "after", "changed by hand");
    transaction.finish();
    c.add("save_recovery", "changed_outside", world_files(world.path()));
  }
  {
    testing::TempDir world;
    testing::SaveTransactionBuilder transaction(world.path());
    transaction.replaced("level.dat", "before", "after");
    // The manifest is given by hand here. Its target climbs out of the world folder with "..", and
    // its other fields keep the usual shape, so the path is what stands out.
    transaction.finish(R"({"version":14,"files":[{"target":"../level.dat","backup":"files/b1","original":null,)"
                       R"("replacement":"00","stage":null}],"dependencies":[],"absent_dependencies":[],)"
                       R"("absent_directories":[],"deletions":[]})");
    c.add("save_recovery", "bad_manifest", world_files(world.path()));
  }
  {
    testing::TempDir world;
    testing::SaveTransactionBuilder transaction(world.path());
    transaction.dependency("level.dat", "same");
    transaction.finish();
    // Comes after finish so that this text is what the marker holds when the files are gathered.
    testing::write_file(transaction.marker(), std::string_view("transaction-2"));
    c.add("save_recovery", "missing_folder", world_files(world.path()));
  }
  // Written inline in the shape world_files produces: path, line break, contents. The region
  // file's part ends at the line break, so it stands for an empty file.
  c.add("save_recovery", "nothing_pending", parts({"level.dat\nlevel", "region/r.0.0.tda\n"}));
}

// Takes a list of pairs and not a map, so a name can be passed twice, as the kind_twice seed does.
Bytes heightmaps(std::initializer_list<std::pair<std::string_view, std::vector<std::int64_t>>> maps) {
  Compound compound;
  for (const auto& [name, longs] : maps) compound.put(name, long_array(longs));
  return nbt_bytes(Compound{{"Heightmaps", compound.build()}});
}

void heightmap_seeds(const Corpus& c) {
  // One value for each of the 16 by 16 columns of a chunk.
  std::vector<std::uint32_t> rising(256);
  // The index stays below 385 throughout, so the heights run from 0 to 255 and every column has
  // its own. A column read from the wrong place therefore gives a wrong height, which the constant
  // map below would hide.
  for (std::size_t i = 0; i < rising.size(); ++i) rising[i] = static_cast<std::uint32_t>(i % 385);
  std::vector<std::uint32_t> low(256, 17);
  const auto packed = [](const std::vector<std::uint32_t>& values, unsigned bits) {
    return testing::pack_indices(values, bits);
  };
  c.add("heightmap", "realistic", nbt_bytes(testing::realistic_chunk(0, 0, 3)));
  // Nine bits hold values up to 511, enough for the 385 heights from 0 to 384.
  c.add("heightmap", "tall_range",
        heightmaps({{"MOTION_BLOCKING", packed(rising, 9)},
                    {"WORLD_SURFACE", packed(low, 9)},
                    {"OCEAN_FLOOR", packed(low, 9)}}));
  // The same height of 17 in narrower widths: it fits in 5 bits, which reach 31, and in 8.
  c.add("heightmap", "short_range", heightmaps({{"WORLD_SURFACE", packed(low, 5)}, {"OCEAN_FLOOR", packed(low, 8)}}));
  std::vector<std::int64_t> one_short = packed(rising, 9);
  // With seven 9-bit values to a long, 256 columns need 37 longs. The 36 that remain hold 252, so
  // the last four columns have no data.
  one_short.pop_back();
  c.add("heightmap", "one_long_short", heightmaps({{"MOTION_BLOCKING", one_short}, {"WORLD_SURFACE", packed(low, 9)}}));
  // A long of -1 has all 64 bits set, so every value reads as the highest of its width: 511 for 9
  // bits, 31 for 5. The lengths are those of whole maps when no value crosses a long: 256 / 7
  // rounds up to 37, and 256 / 12 to 22.
  c.add("heightmap", "all_bits",
        heightmaps({{"MOTION_BLOCKING", std::vector<std::int64_t>(37, -1)},
                    {"OCEAN_FLOOR", std::vector<std::int64_t>(22, -1)}}));
  c.add("heightmap", "kind_twice",
        heightmaps({{"WORLD_SURFACE", packed(low, 9)}, {"WORLD_SURFACE", packed(rising, 9)}}));
  // The first of the two compounds is empty and the second holds a plain int where an array
  // belongs, so it matters which one a reader takes.
  c.add("heightmap", "maps_twice",
        nbt_bytes(Compound{{"Heightmaps", Compound{}}, {"Heightmaps", Compound{{"OCEAN_FLOOR", NbtTag(1)}}}}));
  // An int array and a list of longs, both close to the long array that the other seeds use for
  // these names.
  c.add("heightmap", "wrong_types",
        nbt_bytes(Compound{{"Heightmaps", Compound{{"MOTION_BLOCKING", NbtTag(NbtIntArray{1, 2})},
                                                   {"WORLD_SURFACE", list(TagId::Long, {NbtTag(std::int64_t{1})})}}}}));
}

// The pig stands inside the chunk it is saved in: chunk 3, 3 gives x 48.5 and z 48. The z value
// lies exactly on the chunk's edge.
NbtTag entity_chunk(std::int32_t x, std::int32_t z) {
  const NbtTag pig = Compound{{"id", str("voxelmoor:pig")},
                              {"Pos", list(TagId::Double, {NbtTag(16.0 * x + 0.5), NbtTag(64.0), NbtTag(16.0 * z)})},
                              {"UUID", NbtTag(NbtIntArray{1, 2, 3, 4})},
                              {"Motion", list(TagId::Double, {NbtTag(0.0), NbtTag(-0.08), NbtTag(0.0)})}};
  return Compound{{"DataVersion", NbtTag(testing::kDataVersion)},
                  {"Position", NbtTag(NbtIntArray{x, z})},
                  {"Entities", list(TagId::Compound, {pig})}};
}

// The record's height and its section agree: 70 / 16 rounds down to 4, the name of the section,
// which covers 64 to 79. Changing one means changing the other.
NbtTag poi_chunk() {
  const NbtTag record = Compound{{"pos", NbtTag(NbtIntArray{1, 70, 2})},
                                 {"type", str("voxelmoor:home")},
                                 {"free_tickets", NbtTag(std::int32_t{1})}};
  return Compound{
      {"DataVersion", NbtTag(testing::kDataVersion)},
      {"Sections",
       Compound{{"4", Compound{{"Records", list(TagId::Compound, {record})}, {"Valid", NbtTag(std::int8_t{1})}}}}}};
}

void side_region_seeds(const Corpus& c) {
  const Bytes entities = nbt_bytes(entity_chunk(0, 0));
  const Bytes poi = nbt_bytes(poi_chunk());
  // The chunk at 1, 0 is marked as external, so its data has to come as a part of its own. The one
  // at 31, 31 says in its own Position that it is 3, 3, so slot and contents disagree there.
  const std::string entity_region = text_of(testing::RegionWriter()
                                                .chunk(0, 0, entities)
                                                .external_chunk(1, 0, nbt_bytes(entity_chunk(1, 0)))
                                                .chunk(31, 31, nbt_bytes(entity_chunk(3, 3)), 4)
                                                .bytes());
  const std::string poi_region =
      text_of(testing::RegionWriter().chunk(0, 0, poi, 1).external_chunk(1, 0, poi).chunk(5, 2, poi, 3).bytes());
  // The order is entity region, POI region, external entity chunk, external POI chunk. The last
  // two are the data of the chunks both regions mark as external.
  c.add("side_regions", "both",
        parts({entity_region, poi_region, text_of(testing::compress(2, nbt_bytes(entity_chunk(1, 0)))),
               text_of(testing::compress(2, poi))}));
  c.add("side_regions", "entities_only", parts({text_of(testing::RegionWriter().chunk(0, 0, entities, 2).bytes())}));
  // The same two regions as above without the last two parts, so the external chunks they point to
  // are not there.
  c.add("side_regions", "external_missing", parts({entity_region, poi_region}));
  // Chunks with missing or mistyped fields stand beside damaged region entries, and the third part
  // is plain text where compressed chunk data is due.
  c.add("side_regions", "faults",
        parts({text_of(testing::RegionWriter()
                           .chunk(0, 0, nbt_bytes(Compound{{"DataVersion", NbtTag(1)}}))
                           .raw_payload(1, 0, {0, 0, 0, 2, 0x82, 0}, 1)
                           .raw_location(31, 31, 0xFFFFFF01)
                           .bytes()),
               text_of(testing::RegionWriter().chunk(0, 0, nbt_bytes(Compound{{"Sections", NbtTag(1)}})).bytes()),
               "not a chunk"}));
}

// The parts are, in order, the metadata of a folder pack, a zip pack and up to two tag files.
// Seeds that stop early simply lack the later ones.
void data_pack_seeds(const Corpus& c) {
  constexpr std::string_view kTag = R"({"values":["voxelmoor:oak_log"]})";
  // Has "replace" set and names another log than kTag, so the outcome shows whether the entries
  // beneath were dropped or added to.
  constexpr std::string_view kReplacing = R"({"replace":true,"values":["voxelmoor:birch_log"]})";
  const std::string zip = text_of(testing::ZipBuilder()
                                      .add("pack.tdmeta", R"({"pack":{"description":"b","pack_format":81}})")
                                      .add("data/voxelmoor/tags/block/fuzz.json", kTag)
                                      .bytes());
  // The overlay's range of 80 to 90 takes in the pack's own format, 81.
  c.add("world_data_packs", "folder_and_zip",
        parts({R"({"pack":{"description":"a","pack_format":81},"overlays":{"entries":[)"
               R"({"directory":"o1","formats":[80,90]}]}})",
               zip, kTag, kReplacing}));
  c.add("world_data_packs", "features",
        parts({R"({"pack":{"description":""},"features":{"enabled":["voxelmoor:trade_rebalance"]}})",
               text_of(testing::ZipBuilder()
                           .add("pack.tdmeta", R"({"pack":{},"features":{"enabled":["voxelmoor:vanilla"]}})")
                           .bytes()),
               kTag}));
  // The pattern covers paths under "tags/", and the zip in the same input has its tag file in that
  // namespace, so the filter has something to hide.
  c.add("world_data_packs", "filter",
        parts({R"({"pack":{"description":""},"filter":{"block":[{"namespace":"voxelmoor","path":"tags/.*"}]}})", zip,
               kTag}));
  // The second part opens with the signature of a zip entry but has no archive behind it, so a
  // look at the first bytes alone would accept it.
  c.add("world_data_packs", "broken", parts({"{", "PK\x03\x04 not a zip", kTag, "{"}));
  c.add("world_data_packs", "zip_only", parts({R"({"pack":{"description":""}})", zip}));
  // The two tags come in the opposite order to folder_and_zip: the replacing one is first here.
  c.add("world_data_packs", "zip_and_tags", parts({R"({"pack":{"description":"tags"}})", zip, kReplacing, kTag}));
}

// The same generator for every dimension that has one, since these seeds vary the type beside it.
NbtTag generator() { return Compound{{"type", str("voxelmoor:noise")}, {"settings", str("voxelmoor:overworld")}}; }

// Puts the dimensions next to a fixed seed, so two documents differ only in what the caller
// passes.
Bytes world_gen(const NbtTag& dimensions) {
  return nbt_bytes(
      testing::WorldBuilder::document_root(Compound{{"seed", NbtTag(std::int64_t{42})}, {"dimensions", dimensions}}));
}

void saved_dimension_seeds(const Corpus& c) {
  // The type of each C++ value picks the type of the tag: 1.0 is a double, 0.0f a float, and the
  // flags are written as bytes. The range runs from -64 up to -64 + 384 = 320. Attributes appear
  // both as bare values and as an object with a modifier and its argument.
  const NbtTag deep_type = Compound{
      {"min_y", NbtTag(std::int32_t{-64})},
      {"height", NbtTag(std::int32_t{384})},
      {"logical_height", NbtTag(std::int32_t{384})},
      {"has_skylight", NbtTag(std::int8_t{1})},
      {"has_ceiling", NbtTag(std::int8_t{0})},
      {"coordinate_scale", NbtTag(1.0)},
      {"ambient_light", NbtTag(0.0f)},
      {"infiniburn", str("#voxelmoor:infiniburn_overworld")},
      {"default_clock", str("voxelmoor:overworld")},
      {"monster_spawn_block_light_limit", NbtTag(std::int32_t{0})},
      {"monster_spawn_light_level",
       Compound{{"type", str("voxelmoor:uniform")}, {"min_inclusive", NbtTag(0)}, {"max_inclusive", NbtTag(7)}}},
      {"attributes", Compound{{"visual/sky_color", str("#78A7FF")},
                              {"gameplay/water_evaporates", NbtTag(std::int8_t{1})},
                              {"gameplay/fast_lava", Compound{{"modifier", str("or")}, {"argument", NbtTag(1)}}},
                              {"visual/cloud_height", NbtTag(192.5f)}}},
      {"timelines", list(TagId::String, {str("voxelmoor:day")})},
      {"spawn_shape", NbtTag(NbtIntArray{1, -2})},
  };
  // A type given by name, a full inline one and an inline one with only three fields stand in one
  // document, so the reader has to tell them apart entry by entry.
  c.add(
      "saved_dimensions", "identifier_and_inline",
      world_gen(Compound{
          {"voxelmoor:overworld", Compound{{"type", str("voxelmoor:overworld")}, {"generator", generator()}}},
          {"custom:deep", Compound{{"type", deep_type}, {"generator", generator()}}},
          {"voxelmoor:the_end",
           Compound{{"type",
                     Compound{{"min_y", NbtTag(0)}, {"height", NbtTag(256)}, {"has_ceiling", NbtTag(std::int8_t{1})}}},
                    {"generator", generator()}}}}));
  // Only this document is put through gzip, so the reader meets both the packed and the plain
  // form.
  c.add("saved_dimensions", "gzipped",
        testing::gzip(
            world_gen(Compound{{"voxelmoor:overworld", Compound{{"type", deep_type}, {"generator", generator()}}}})));
  NbtTag nested = Compound{{"leaf", NbtTag(1)}};
  // Each pass wraps the compound built so far, which makes 131 compounds with the innermost one,
  // before those of the document around them are counted.
  for (int i = 0; i < 130; ++i) nested = Compound{{"n", nested}};
  // Any ordered comparison with NaN is false, so a range test written as "too small or too large"
  // would not catch this height. The other two types are the deep nesting and a list of lists
  // whose inner list is empty and has no element type.
  c.add("saved_dimensions", "faults",
        world_gen(Compound{
            {"voxelmoor:overworld",
             Compound{{"type", Compound{{"height", NbtTag(std::numeric_limits<double>::quiet_NaN())}}},
                      {"generator", generator()}}},
            {"custom:deep", Compound{{"type", nested}, {"generator", generator()}}},
            {"custom:list", Compound{{"type", Compound{{"timelines", list(TagId::List, {list(TagId::End, {})})}}},
                                     {"generator", generator()}}}}));
  // Inline types alone, the shapes the saved types' reader takes, so that most seeds get to it.
  c.add("saved_dimensions", "inline_only",
        world_gen(Compound{{"custom:deep", Compound{{"type", deep_type}, {"generator", generator()}}}}));
  // One full type beside one with three fields, which covers the 32 blocks from -16 to 15.
  c.add("saved_dimensions", "two_inline",
        world_gen(Compound{{"custom:a", Compound{{"type", deep_type}, {"generator", generator()}}},
                           {"custom:b", Compound{{"type", Compound{{"min_y", NbtTag(-16)},
                                                                   {"height", NbtTag(32)},
                                                                   {"has_skylight", NbtTag(std::int8_t{0})}}},
                                                 {"generator", generator()}}}}));
  c.add("saved_dimensions", "no_generator",
        world_gen(Compound{{"voxelmoor:overworld", Compound{{"type", deep_type}}}}));
  // The dimension's name has capitals and spaces, while its type and generator are the usual ones,
  // so the name alone is at fault.
  c.add("saved_dimensions", "bad_id",
        world_gen(Compound{{"Not An Id", Compound{{"type", deep_type}, {"generator", generator()}}}}));
}

void saved_stack_seeds(const Corpus& c) {
  // Always writes a "components" entry, even for an empty compound. A stack without that entry has
  // to be built by hand, as the stone one below is.
  const auto stack = [](std::string_view id, std::int32_t count, const NbtTag& components) {
    return nbt_bytes(Compound{{"id", str(id)}, {"count", NbtTag(count)}, {"components", components}});
  };
  const NbtTag enchantments = Compound{{"voxelmoor:mending", NbtTag(std::int32_t{1})},
                                       {"voxelmoor:unbreaking", NbtTag(std::int32_t{3})},
                                       {"voxelmoor:fortune", NbtTag(std::int32_t{2})}};
  const NbtTag tool = Compound{
      {"default_mining_speed", NbtTag(1.5f)},
      {"damage_per_block", NbtTag(std::int32_t{2})},
      {"rules", list(TagId::Compound, {Compound{{"blocks", str("#voxelmoor:mineable/pickaxe")},
                                                {"speed", NbtTag(8.0f)},
                                                {"correct_for_drops", NbtTag(std::int8_t{1})}},
                                       Compound{{"blocks", str("voxelmoor:cobweb")}, {"speed", NbtTag(15.0f)}}})}};
  c.add("saved_stacks", "worn_pickaxe",
        stack("voxelmoor:diamond_pickaxe", 1,
              Compound{{"voxelmoor:damage", NbtTag(std::int32_t{1500})},
                       {"voxelmoor:enchantments", enchantments},
                       {"voxelmoor:tool", tool},
                       {"voxelmoor:repair_cost", NbtTag(std::int32_t{3})}}));
  c.add("saved_stacks", "unbreakable_sword",
        stack("voxelmoor:netherite_sword", 1,
              Compound{{"voxelmoor:unbreakable", Compound{}},
                       {"voxelmoor:damage_resistant", Compound{{"types", str("#voxelmoor:is_fire")}}},
                       {"voxelmoor:break_sound", str("voxelmoor:entity.item.break")}}));
  // One point short of its maximum: 431 of 432.
  c.add("saved_stacks", "elytra",
        stack("voxelmoor:elytra", 1,
              Compound{{"voxelmoor:damage", NbtTag(std::int32_t{431})},
                       {"voxelmoor:max_damage", NbtTag(std::int32_t{432})}}));
  // The colour packs red 0x33, green 0x66 and blue 0xCC into one int, 3368652 in decimal.
  c.add("saved_stacks", "dyed_helmet",
        stack("voxelmoor:leather_helmet", 1,
              Compound{{"voxelmoor:dyed_color", NbtTag(std::int32_t{0x3366CC})},
                       {"voxelmoor:trim",
                        Compound{{"material", str("voxelmoor:gold")}, {"pattern", str("voxelmoor:coast")}}}}));
  // The patterns are a list and not a compound, so their order is kept and a pattern could occur
  // twice.
  c.add(
      "saved_stacks", "banner",
      stack("voxelmoor:red_banner", 1,
            Compound{{"voxelmoor:banner_patterns",
                      list(TagId::Compound, {Compound{{"pattern", str("voxelmoor:stripe_top")}, {"color", str("blue")}},
                                             Compound{{"pattern", str("voxelmoor:cross")}, {"color", str("white")}}})},
                     {"voxelmoor:custom_name", str("Flag")}}));
  c.add("saved_stacks", "compass",
        stack("voxelmoor:compass", 1,
              Compound{{"voxelmoor:lodestone_tracker",
                        Compound{{"target", Compound{{"dimension", str("voxelmoor:overworld")},
                                                     {"pos", NbtTag(NbtIntArray{10, 64, -3})}}},
                                 {"tracked", NbtTag(std::int8_t{1})}}}}));
  c.add("saved_stacks", "water_potion",
        stack("voxelmoor:potion", 1,
              Compound{{"voxelmoor:potion_contents", Compound{{"potion", str("voxelmoor:water")}}}}));
  c.add("saved_stacks", "bottles", stack("voxelmoor:glass_bottle", 16, Compound{}));
  c.add("saved_stacks", "bucket", stack("voxelmoor:water_bucket", 1, Compound{}));
  // Built without the lambda so that there is no "components" entry at all, unlike the bottles,
  // whose entry is there but empty.
  c.add("saved_stacks", "stone",
        nbt_bytes(Compound{{"id", str("voxelmoor:stone")}, {"count", NbtTag(std::int32_t{64})}}));
  // Slots 0 and 26 are the first and last of 27. The second item has no count, so a reader has to
  // cope with its absence inside a container too.
  c.add("saved_stacks", "shulker_contents",
        stack("voxelmoor:chest", 1,
              Compound{{"voxelmoor:container",
                        list(TagId::Compound, {Compound{{"slot", NbtTag(std::int32_t{0})},
                                                        {"item", Compound{{"id", str("voxelmoor:stick")},
                                                                          {"count", NbtTag(std::int32_t{3})}}}},
                                               Compound{{"slot", NbtTag(std::int32_t{26})},
                                                        {"item", Compound{{"id", str("voxelmoor:dirt")}}}}})}}));
  // Each value has a sound tag type but an unusual content: negative damage, a stack size on
  // boots, a NaN inside custom data and a component name with a leading "!".
  c.add("saved_stacks", "odd_values",
        stack("voxelmoor:iron_boots", 1,
              Compound{{"voxelmoor:damage", NbtTag(-5)},
                       {"voxelmoor:max_stack_size", NbtTag(std::int32_t{16})},
                       {"voxelmoor:custom_data", Compound{{"f", NbtTag(std::numeric_limits<float>::quiet_NaN())}}},
                       {"!voxelmoor:equippable", Compound{}}}));
  c.add("saved_stacks", "spear",
        stack("voxelmoor:iron_spear", 1,
              Compound{{"voxelmoor:minimum_attack_charge", NbtTag(0.9f)},
                       {"voxelmoor:piercing_weapon", Compound{{"deals_knockback", NbtTag(std::int8_t{0})}}},
                       {"voxelmoor:attack_range", Compound{{"min_reach", NbtTag(2.0f)}, {"max_reach", NbtTag(4.5f)}}},
                       {"voxelmoor:attribute_modifiers",
                        list(TagId::Compound, {Compound{{"type", str("voxelmoor:attack_damage")},
                                                        {"id", str("voxelmoor:base_attack_damage")},
                                                        {"amount", NbtTag(5.0)},
                                                        {"operation", str("add_value")},
                                                        {"slot", str("mainhand")}}})},
                       {"voxelmoor:enchantment_glint_override", NbtTag(std::int8_t{1})}}));
  c.add("saved_stacks", "stored_enchantments",
        stack("voxelmoor:enchanted_book", 1,
              Compound{{"voxelmoor:stored_enchantments", Compound{{"voxelmoor:silk_touch", NbtTag(std::int32_t{1})}}},
                       {"voxelmoor:repair_cost", NbtTag(std::int32_t{1})}}));
  c.add("saved_stacks", "stew", stack("voxelmoor:mushroom_stew", 1, Compound{}));
  // As a 32-bit int, -1 has every bit set, so it also fills the bits above the 24 of a plain
  // colour.
  c.add("saved_stacks", "tipped_arrows",
        stack("voxelmoor:tipped_arrow", 12,
              Compound{{"voxelmoor:potion_contents", Compound{{"potion", str("voxelmoor:long_swiftness")},
                                                              {"custom_color", NbtTag(std::int32_t{-1})}}},
                       {"voxelmoor:potion_duration_scale", NbtTag(0.125f)}}));
  c.add("saved_stacks", "player_head",
        stack("voxelmoor:player_head", 1,
              Compound{{"voxelmoor:profile", Compound{{"name", str("Rowan")}}},
                       {"voxelmoor:item_name", str("Head")},
                       {"voxelmoor:lore", list(TagId::String, {str("one"), str("two")})}}));
  // The item's name is made up and its damage is text where the other seeds have an int, so both
  // the id and the component can be refused.
  c.add("saved_stacks", "unknown_item", stack("voxelmoor:unknown_thing", 99, Compound{{"voxelmoor:damage", str("x")}}));
}

}  // namespace

// The one function here visible outside this file's unnamed namespace. The groups share nothing
// but the corpus and can run in any order. The shader group reads the source tree and the save
// recovery group writes temporary folders; the others build their seeds in memory.
void reader_seeds(const Corpus& c) {
  launch_option_seeds(c);
  shader_include_seeds(c);
  save_recovery_seeds(c);
  heightmap_seeds(c);
  side_region_seeds(c);
  data_pack_seeds(c);
  saved_dimension_seeds(c);
  saved_stack_seeds(c);
}

}  // namespace loam::fuzz
