/*
 * Answers reads of game content by laying packs over the client archive. A plain asset lookup goes
 * through the resource packs from the last opened to the first and then to the archive, while a
 * layer read collects the copies in the opposite order. Data lookups go to the installed data pack
 * layers, or straight to the archive when there are none. Asset and data reads check the path
 * against its expected root folder first, and an error in one source ends the request instead of
 * falling through to the next.
 */
#include "resources/game_resources.h"

#include <fmt/format.h>

#include <system_error>

#include "core/utf8.h"
#include "platform/fs.h"

namespace loam {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAssets = "assets/";
constexpr std::string_view kData = "data/";

// The "assets" folder of a folder pack: absent when there is none or it is no folder.
Result<std::optional<fs::path>> pack_assets_folder(const fs::path& root) {
  auto resolved = pack_fs::resolve(root / "assets");
  if (!resolved) return std::unexpected(std::move(resolved).error().context("cannot inspect resource pack assets"));
  if (!*resolved) return resolved;
  // The test is made on the resolved path, so an assets folder that resolves to a place outside
  // the pack fails the call instead of being listed.
  if (!pack_fs::lies_under(**resolved, root)) return fail("resource pack assets escape their root");
  std::error_code error;
  // A failed status query also lands here: is_directory then returns false and the pack counts as
  // having no assets.
  if (!fs::is_directory(**resolved, error)) return std::optional<fs::path>{};
  return resolved;
}

}  // namespace

Result<GameResources> GameResources::open(const GameFolder& folder) {
  return GameResources(LOAM_TRY(ClientArchive::open(folder)));
}

ReadResult GameResources::read_from_packs(std::string_view path) const {
  // Later packs override earlier ones, so the walk runs backwards and stops at the first copy.
  // With packs A and then B opened, B's copy wins; a read error in B is returned even if A has the
  // file.
  for (auto pack = packs_.rbegin(); pack != packs_.rend(); ++pack) {
    auto copy = LOAM_TRY(pack->read_asset(path));
    if (copy) return copy;
  }
  return std::optional<Bytes>{};
}

ReadResult GameResources::read_asset(std::string_view path) const {
  LOAM_TRY(pack_fs::check_entry_path(path, kAssets));
  auto copy = LOAM_TRY(read_from_packs(path));
  if (copy) return copy;
  return archive_.read_entry(path);
}

// An empty result means that no pack overrides the asset; the archive may still hold it.
ReadResult GameResources::read_asset_in_packs(std::string_view path) const {
  LOAM_TRY(pack_fs::check_entry_path(path, kAssets));
  return read_from_packs(path);
}

Result<std::vector<Bytes>> GameResources::read_asset_layers(std::string_view path) const {
  LOAM_TRY(pack_fs::check_entry_path(path, kAssets));
  std::vector<Bytes> copies;
  if (auto copy = LOAM_TRY(archive_.read_entry(path))) copies.push_back(std::move(*copy));
  for (const PackFileSystem& pack : packs_) {
    if (auto copy = LOAM_TRY(pack.read_asset(path))) copies.push_back(std::move(*copy));
  }
  return copies;
}

Result<std::optional<AssetWithMetadata>> GameResources::read_asset_metadata(std::string_view path) const {
  LOAM_TRY(pack_fs::check_entry_path(path, kAssets));
  const std::string sidecar_path = fmt::format("{}.tdmeta", path);
  std::optional<Bytes> sidecar;
  for (auto pack = packs_.rbegin(); pack != packs_.rend(); ++pack) {
    // The sidecar is looked up before the asset, so a pack's own sidecar counts, as does one from
    // a higher pack. If B lies over A and has only the sidecar, A's asset comes with B's sidecar;
    // if B has the asset but no sidecar, one in A is ignored.
    if (!sidecar) sidecar = LOAM_TRY(pack->read_asset(sidecar_path));
    if (auto asset = LOAM_TRY(pack->read_asset(path))) {
      return std::optional<AssetWithMetadata>(AssetWithMetadata{std::move(*asset), std::move(sidecar)});
    }
  }
  if (!sidecar) sidecar = LOAM_TRY(archive_.read_entry(sidecar_path));
  auto asset = LOAM_TRY(archive_.read_entry(path));
  if (!asset) return std::optional<AssetWithMetadata>{};
  return std::optional<AssetWithMetadata>(AssetWithMetadata{std::move(*asset), std::move(sidecar)});
}

ReadResult GameResources::read_data(std::string_view path) const {
  LOAM_TRY(pack_fs::check_entry_path(path, kData));
  if (layers_) return layers_->read(archive_, path);
  return archive_.read_entry(path);
}

Result<std::vector<Bytes>> GameResources::read_data_layers(std::string_view path) const {
  LOAM_TRY(pack_fs::check_entry_path(path, kData));
  if (layers_) return layers_->read_layers(archive_, path);
  std::vector<Bytes> copies;
  if (auto copy = LOAM_TRY(archive_.read_entry(path))) copies.push_back(std::move(*copy));
  return copies;
}

Result<std::vector<ResourceId>> GameResources::list_data(std::string_view directory) const {
  // The directory is checked by building a sample file path in it: "recipe" is tested as
  // data/voxelmoor/recipe/entry.json. No such file need exist.
  LOAM_TRY(pack_fs::check_entry_path(fmt::format("data/voxelmoor/{}/entry.json", directory), kData));
  // The set drops IDs that several layers share and leaves the result in ResourceId order.
  std::set<ResourceId> ids;
  if (layers_) {
    ids = LOAM_TRY(layers_->list(archive_, directory));
  } else {
    LOAM_TRY(pack_fs::list_data_in_archive(archive_.zip(), "", directory, ids));
  }
  return std::vector<ResourceId>(std::make_move_iterator(ids.begin()), std::make_move_iterator(ids.end()));
}

Result<std::set<ResourceId>> GameResources::list_textures(std::string_view directory) const {
  // An empty directory stands for the whole textures folder; it gets its own probe because the
  // other form would contain an empty path segment.
  const std::string probe = directory.empty() ? std::string("assets/voxelmoor/textures/entry.png")
                                              : fmt::format("assets/voxelmoor/textures/{}/entry.png", directory);
  LOAM_TRY(pack_fs::check_entry_path(probe, kAssets));
  std::set<ResourceId> ids;
  for (const std::string& name : archive_.entry_names()) LOAM_TRY(pack_fs::add_texture_entry(name, directory, ids));
  for (const PackFileSystem& pack : packs_) {
    if (const ZipArchive* zip = pack.archive()) {
      for (const std::string& name : zip->entry_names()) LOAM_TRY(pack_fs::add_texture_entry(name, directory, ids));
      continue;
    }
    const fs::path& root = *pack.root();
    auto assets = LOAM_TRY(pack_assets_folder(root));
    if (!assets) continue;
    std::error_code error;
    fs::directory_iterator it(*assets, error);
    if (error) return fail(error.message());
    // One walk state serves all namespaces of a pack; the next folder pack starts with a new one.
    pack_fs::WalkState state;
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) return fail(error.message());
      const std::string ns = it->path().filename().string();
      // Names that are not valid UTF-8 or not listable namespaces are passed over, so a stray
      // folder does not fail the listing.
      if (!is_valid_utf8(ns) || !pack_fs::is_listable_namespace(ns)) continue;
      fs::path folder = it->path() / "textures";
      std::string prefix = fmt::format("assets/{}/textures", ns);
      // Folder and prefix must grow together: one is the place on disk, the other the matching
      // entry path inside the pack.
      if (!directory.empty()) {
        folder /= directory;
        prefix = fmt::format("{}/{}", prefix, directory);
      }
      LOAM_TRY(pack_fs::walk_texture_dir(root, folder, prefix, directory, 0, state, ids));
    }
  }
  return ids;
}

Result<NamespaceSet> GameResources::asset_namespaces() const {
  NamespaceSet set;
  auto register_entries = [&set](const std::vector<std::string>& names) -> Result<void> {
    // An archive's entries of one namespace mostly follow each other: a name just registered is not looked
    // up again for each of them.
    std::string_view last;
    for (std::string_view name : names) {
      if (!name.starts_with(kAssets)) continue;
      name.remove_prefix(kAssets.size());
      std::size_t slash = name.find('/');
      // A file lying directly in assets/ has no further slash and names no namespace;
      // "assets/voxelmoor/lang/a.json" gives "voxelmoor".
      if (slash == std::string_view::npos) continue;
      const std::string_view ns = name.substr(0, slash);
      if (ns == last) continue;
      LOAM_TRY(pack_fs::register_namespace(set, ns));
      last = ns;
    }
    return {};
  };
  LOAM_TRY(register_entries(archive_.entry_names()));
  for (const PackFileSystem& pack : packs_) {
    if (const ZipArchive* zip = pack.archive()) LOAM_TRY(register_entries(zip->entry_names()));
  }
  for (const PackFileSystem& pack : packs_) {
    if (pack.archive() != nullptr) continue;
    auto assets = LOAM_TRY(pack_assets_folder(*pack.root()));
    if (!assets) continue;
    std::error_code error;
    fs::directory_iterator it(*assets, error);
    if (error) return fail(error.message());
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) return fail(error.message());
      // A linked folder is no namespace of its own; the platform layer sees links the standard library
      // does not on Windows.
      const auto own = LOAM_TRY(platform::entry_attributes_no_follow(it->path()));
      const std::string name = it->path().filename().string();
      if (!own || !own->is_directory || !is_valid_utf8(name)) continue;
      LOAM_TRY(pack_fs::register_namespace(set, name));
    }
  }
  return set;
}

std::vector<ReadResult> GameResources::find_pack_metadata() const {
  std::vector<ReadResult> results;
  // Outcomes are kept as they are, errors included, so one unreadable pack does not hide the
  // metadata of the others.
  for (const PackFileSystem& pack : packs_) results.push_back(pack.read_asset("pack.tdmeta"));
  return results;
}

Result<std::vector<std::string>> GameResources::install_data_packs(const fs::path& world_folder,
                                                                   const WorldDataPacks& settings) {
  // Loading comes before the members change; an early return here leaves the old layers and their
  // parsed values in place.
  auto loaded = LOAM_TRY(load_world_data_packs(world_folder, settings, archive_));
  layers_ = std::move(loaded.layers);
  parsed_ = std::make_shared<json_record::ValueCache>();
  return std::move(loaded.warnings);
}

Result<ItemRegistry> GameResources::item_registry() const { return ItemRegistry::from_archive(archive_); }
Result<BlockRegistry> GameResources::block_registry() const { return BlockRegistry::from_archive(archive_); }
Result<EntityTypes> GameResources::entity_types() const { return EntityTypes::from_archive(archive_); }

}  // namespace loam
