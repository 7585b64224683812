#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "resources/datapacks.h"
#include "resources/pack_metadata.h"
#include "resources/zip_archive.h"

// The mutations keep to a folder pack and a ZIP pack whose metadata reads, beside tags that are JSON: a
// pack that does not read is left out of the selection, and its layers are never read.
LOAM_FUZZ_GATED_MUTATOR([](std::span<const std::uint8_t> input) {
  static const std::filesystem::path zip = loam::fuzz::scratch() / "data_packs_gate.zip";
  const auto parts = loam::fuzz::split(input, loam::fuzz::kPartSeparator, 4);
  if (!loam::parse_pack_metadata_bytes(parts[0]) || !loam::fuzz::parts_as("j-jj")(input)) return false;
  if (parts.size() < 2) return true;
  loam::fuzz::write_file(zip, parts[1]);
  const auto archive = loam::ZipArchive::open(zip);
  if (!archive) return false;
  const auto metadata = archive->locate("pack.tdmeta");
  if (!metadata || !*metadata) return false;
  const auto bytes = archive->read(**metadata, 1 << 20);
  return bytes && loam::parse_pack_metadata_bytes(*bytes).has_value();
})

// The input's parts (cut at the seed separator) stand as a world's own data packs: the metadata of the
// folder pack "a", the ZIP pack "b.zip", a tag of pack "a" and the same tag in its overlay "o1". The
// world's packs are found and selected beside the vanilla data and a built-in pack of the client archive,
// as a world opening does, for one of two selections of its level data, and the tag is read through the
// selected layers. Each pack is selected at most once.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static loam::fuzz::ScratchResources scratch({
      {"data/voxelmoor/datapacks/bundle/pack.tdmeta",
       R"({"pack":{"description":"","pack_format":81},"features":{"enabled":["voxelmoor:trade_rebalance"]}})"},
      {"data/voxelmoor/datapacks/bundle/data/voxelmoor/tags/block/fuzz.json", R"({"values":["voxelmoor:dirt"]})"},
      {"data/voxelmoor/tags/block/fuzz.json", R"({"values":["voxelmoor:stone"]})"},
  });
  static const std::filesystem::path world = loam::fuzz::scratch() / "data_packs_world";
  static constexpr std::array<std::string_view, 4> kFiles = {"datapacks/a/pack.tdmeta", "datapacks/b.zip",
                                                             "datapacks/a/data/voxelmoor/tags/block/fuzz.json",
                                                             "datapacks/a/o1/data/voxelmoor/tags/block/fuzz.json"};
  static const std::array<loam::WorldDataPacks, 2> kSelections = {{
      {{"vanilla", "file/a", "file/b.zip", "bundle"}, {}, {"voxelmoor:vanilla"}},
      {{"file/b.zip", "vanilla"}, {"file/a"}, {"voxelmoor:vanilla", "voxelmoor:trade_rebalance"}},
  }};
  loam::fuzz::begin_input();
  std::error_code ignored;
  std::filesystem::remove_all(world / "datapacks", ignored);
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, kFiles.size());
  for (std::size_t i = 0; i < parts.size(); ++i) loam::fuzz::write_file(world / kFiles[i], parts[i]);

  // One selection per input, picked by its length, so that each input is read once and its run repeats.
  const loam::ClientArchive& archive = scratch.resources().client_archive();
  auto loaded = loam::load_world_data_packs(world, kSelections[size % kSelections.size()], archive);
  // Past the set-up when a pack of the input is selected, or refused: the other packs are sound.
  if (!loaded) {
    loam::fuzz::reached_reader();
    return 0;
  }
  std::set<std::string> names;
  for (const auto& [name, pack] : loaded->layers.packs) {
    if (!names.insert(name).second) std::abort();
    if (name == "file/a" || name == "file/b.zip") loam::fuzz::reached_reader();
  }
  (void)loaded->layers.read(archive, "data/voxelmoor/tags/block/fuzz.json");
  (void)loaded->layers.read_layers(archive, "data/voxelmoor/tags/block/fuzz.json");
  (void)loaded->layers.list(archive, "tags/block");
  return 0;
}
