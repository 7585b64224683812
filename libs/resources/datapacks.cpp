/*
 * Chooses the data packs of a world and reads data files through them as a stack of layers.
 * `load_world_data_packs` gathers candidates by name, settles their order from the world's
 * settings and features, and moves the chosen ones into `DataPackLayers`. Reads go from the
 * highest pack down and stop at a filter that hides the file, while listing goes from the lowest
 * pack up and lets each filter remove ids gathered so far. Vanilla and built-in layers hold no
 * archive of their own, so the client archive is passed to each call.
 */
#include "resources/datapacks.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <system_error>

#include "core/utf8.h"
#include "persistence/nbt_tag.h"
#include "platform/fs.h"
#include "resources/pack_metadata.h"

namespace loam {

namespace fs = std::filesystem;

namespace {

// Starts with a slash although `kBuiltInPackFolder` ends with one, because the pack name stands
// between them.
constexpr std::string_view kPackMetadataSuffix = "/pack.tdmeta";

// The data path "data/{ns}/{rest}" split into its namespace and rest.
Result<std::pair<std::string_view, std::string_view>> split_data_path(std::string_view path) {
  // "data/voxelmoor/tags/a.json" gives "voxelmoor" and "tags/a.json". Both views borrow from
  // `path`, which must outlive them.
  constexpr std::string_view kData = "data/";
  if (path.size() < kData.size() || !path.starts_with(kData)) return fail("invalid data path");
  std::string_view after = path.substr(kData.size());
  std::size_t slash = after.find('/');
  if (slash == std::string_view::npos) return fail("invalid data resource");
  return std::pair{after.substr(0, slash), after.substr(slash + 1)};
}

}  // namespace

// The prefix has no trailing slash; `read` and `list` add it when they join a path.
DataPackLayer DataPackLayer::built_in(std::string_view name) {
  return {BuiltIn{fmt::format("{}{}", kBuiltInPackFolder, name)}};
}

ReadResult DataPackLayer::read(const ClientArchive& archive, std::string_view path) const {
  if (std::holds_alternative<Vanilla>(source)) return archive.read_entry(path);
  if (const auto* built_in = std::get_if<BuiltIn>(&source)) {
    return archive.read_entry(fmt::format("{}/{}", built_in->prefix, path));
  }
  return std::get<PackFileSystem>(source).read_asset(path);
}

Result<void> DataPackLayer::list(const ClientArchive& archive, std::string_view overlay, std::string_view directory,
                                 pack_fs::IdSet& set) const {
  if (std::holds_alternative<Vanilla>(source)) {
    return pack_fs::list_data_in_archive(archive.zip(), overlay, directory, set);
  }
  if (const auto* built_in = std::get_if<BuiltIn>(&source)) {
    // An overlay "o" of pack "a" is listed below "data/voxelmoor/datapacks/a/o". The empty overlay
    // is handled apart, since joining it would leave a slash at the end.
    std::string base = overlay.empty() ? built_in->prefix : fmt::format("{}/{}", built_in->prefix, overlay);
    return pack_fs::list_data_in_archive(archive.zip(), base, directory, set);
  }
  return pack_fs::walk_data_pack_dir(std::get<PackFileSystem>(source), overlay, directory, set);
}

// Overlays are tried from last to first because later ones win, and the pack's own root comes
// last. With overlay "o", "data/x/y.json" is first looked up as "o/data/x/y.json". Only an absent
// copy moves the search on; an error ends it.
ReadResult DataPack::read(const ClientArchive& archive, std::string_view path) const {
  for (auto overlay = overlays.rbegin(); overlay != overlays.rend(); ++overlay) {
    auto copy = LOAM_TRY(layer.read(archive, fmt::format("{}/{}", *overlay, path)));
    if (copy) return copy;
  }
  return layer.read(archive, path);
}

ReadResult DataPackLayers::read(const ClientArchive& archive, std::string_view path) const {
  auto [ns, rest] = LOAM_TRY(split_data_path(path));
  for (auto pack = packs.rbegin(); pack != packs.rend(); ++pack) {
    auto copy = LOAM_TRY(pack->second.read(archive, path));
    if (copy) return copy;
    // Tested after the pack's own copy, since a filter hides only what lies beneath: a pack can
    // supply a file that its own filter matches.
    if (pack_filters::hides(pack->second.filters, ns, rest)) break;
  }
  return std::optional<Bytes>{};
}

// Visits the packs as `read` does but keeps going after a hit. With packs vanilla, a and b, where
// a hides the file, it visits b and a, stops, and returns the copies of a and b in that order.
Result<std::vector<Bytes>> DataPackLayers::read_layers(const ClientArchive& archive, std::string_view path) const {
  auto [ns, rest] = LOAM_TRY(split_data_path(path));
  std::vector<Bytes> copies;
  for (auto pack = packs.rbegin(); pack != packs.rend(); ++pack) {
    auto copy = LOAM_TRY(pack->second.read(archive, path));
    if (copy) copies.push_back(std::move(*copy));
    if (pack_filters::hides(pack->second.filters, ns, rest)) break;
  }
  std::ranges::reverse(copies);
  return copies;
}

Result<std::set<ResourceId>> DataPackLayers::list(const ClientArchive& archive, std::string_view directory) const {
  std::set<ResourceId> all;
  for (const auto& [name, pack] : packs) {
    // Must run before this pack's ids are merged, or the filter would also remove the pack's own
    // files.
    pack_filters::remove_hidden(all, pack.filters, directory);
    pack_fs::IdSet own;
    LOAM_TRY(pack.layer.list(archive, "", directory, own));
    for (const std::string& overlay : pack.overlays) LOAM_TRY(pack.layer.list(archive, overlay, directory, own));
    all.merge(own);
    // Checked after each pack on the merged set, so an id found in several packs counts once.
    if (all.size() > pack_fs::kMaxListedIds) return fail(fmt::format("too many data resources in {}", directory));
  }
  return all;
}

std::vector<std::string> find_built_in_data_packs(const std::vector<std::string>& entry_names) {
  std::vector<std::string> names;
  // The length test matters because the two slashes can overlap:
  // "data/voxelmoor/datapacks/pack.tdmeta" has both the prefix and the suffix, but its 36
  // characters are fewer than their 37 together, and the subtraction below would wrap.
  for (std::string_view entry : entry_names) {
    // An empty name ("data/voxelmoor/datapacks//pack.tdmeta") is a pack name like any other.
    if (entry.size() < kBuiltInPackFolder.size() + kPackMetadataSuffix.size() ||
        !entry.starts_with(kBuiltInPackFolder) || !entry.ends_with(kPackMetadataSuffix)) {
      continue;
    }
    std::string_view name =
        entry.substr(kBuiltInPackFolder.size(), entry.size() - kBuiltInPackFolder.size() - kPackMetadataSuffix.size());
    // A further slash means the metadata file lies deeper than a pack's top folder.
    if (name.find('/') == std::string_view::npos) names.emplace_back(name);
  }
  return names;
}

namespace {

// True when each feature the pack declares is enabled; a pack that declares none passes.
// `std::ranges::includes` needs sorted ranges, which both sets are.
bool declares_only(const DataPack& pack, const std::set<std::string>& features) {
  return std::ranges::includes(features, pack.features);
}

// Expects `world` to be canonical, as it is compared with resolved paths. A pack that cannot be
// opened or parsed adds a warning and is skipped, while a folder outside the world fails the load.
Result<void> add_world_packs(const fs::path& world, std::map<std::string, DataPack>& candidates,
                             const ClientArchive& archive, std::vector<std::string>& warnings) {
  auto folder = LOAM_TRY(with_context(pack_fs::resolve(world / "datapacks"), "cannot access world data packs"));
  // A world without a data pack folder is normal and adds no candidates.
  if (!folder) return {};
  if (!pack_fs::lies_under(*folder, world)) return fail("data pack directory is outside the world");
  std::error_code error;
  fs::directory_iterator it(*folder, error);
  if (error) return std::unexpected(Error::msg(error.message()).context("cannot list world data packs"));
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return fail(error.message());
    const std::string entry_name = it->path().filename().string();
    if (!is_valid_utf8(entry_name)) {
      warnings.emplace_back("data pack name contains invalid Unicode; ignored");
      continue;
    }
    // Built-in names contain no slash, so this prefix keeps a world pack from replacing a built-in
    // one of the same name.
    const std::string name = "file/" + entry_name;
    // Looks at the entry itself, so a link is seen as a link; this has to come before
    // `canonical_path`, which resolves it.
    auto own = LOAM_TRY(platform::entry_attributes_no_follow(it->path()));
    if (!own) continue;  // gone since it was listed
    if (own->is_link) {
      warnings.push_back(fmt::format("data pack {} is a symbolic link and was not loaded", name));
      continue;
    }
    const fs::path canonical = LOAM_TRY(platform::canonical_path(it->path()));
    if (!pack_fs::lies_under(canonical, *folder)) {
      warnings.push_back(fmt::format("data pack {} resolves outside the data pack directory", name));
      continue;
    }
    DataPack pack;
    pack.in_world_folder = true;
    if (fs::is_directory(canonical, error)) {
      pack.layer = DataPackLayer::on_disk(PackFileSystem::folder(canonical));
    } else if (entry_name.ends_with(".zip")) {
      auto zip = ZipArchive::open(canonical);
      if (!zip) {
        warnings.push_back(fmt::format("cannot open data pack {}: {}", name, zip.error().to_string()));
        continue;
      }
      pack.layer = DataPackLayer::on_disk(PackFileSystem::zip(std::move(*zip)));
    } else {
      // Anything that is neither a folder nor named ".zip" is passed over without a warning.
      continue;
    }
    // The layer must be set by now, because the metadata is read through it. A layer left at its
    // default is `Vanilla` and would read the client archive's own root.
    auto metadata = parse_pack_metadata(pack.layer, archive);
    if (!metadata) {
      warnings.push_back(fmt::format("cannot read data pack {}: {}", name, metadata.error().to_string()));
      continue;
    }
    pack.overlays = std::move(metadata->overlays);
    pack.filters = std::move(metadata->filters);
    pack.features = std::move(metadata->features);
    candidates.insert_or_assign(name, std::move(pack));
  }
  return {};
}

}  // namespace

Result<LoadedDataPacks> load_world_data_packs(const fs::path& world_folder, const WorldDataPacks& settings,
                                              const ClientArchive& archive) {
  // Made canonical here because `add_world_packs` tests whether the data pack folder lies under
  // it.
  const fs::path world =
      LOAM_TRY(with_context(platform::canonical_path(world_folder), "cannot open world directory for data packs"));

  LoadedDataPacks loaded;
  auto& warnings = loaded.warnings;
  std::map<std::string, DataPack> candidates;
  // Keeps the default layer, which is `Vanilla`, and has no overlays or filters; its one feature
  // is "voxelmoor:vanilla".
  DataPack vanilla;
  vanilla.features.emplace(kFeatureFlags[0]);
  candidates.emplace(kVanillaPack, std::move(vanilla));

  for (const std::string& name : find_built_in_data_packs(archive.entry_names())) {
    DataPack pack;
    pack.layer = DataPackLayer::built_in(name);
    pack.built_in = true;
    auto metadata = parse_pack_metadata(pack.layer, archive);
    if (!metadata) {
      warnings.push_back(fmt::format("cannot read built-in data pack {}: {}", name, metadata.error().to_string()));
      continue;
    }
    pack.overlays = std::move(metadata->overlays);
    pack.filters = std::move(metadata->filters);
    pack.features = std::move(metadata->features);
    candidates.insert_or_assign(name, std::move(pack));
  }

  LOAM_TRY(add_world_packs(world, candidates, archive, warnings));

  const std::set<std::string> features(settings.enabled_features.begin(), settings.enabled_features.end());
  for (const std::string& feature : features) {
    // An unknown feature fails the whole load, unlike a pack that cannot be read, which costs only
    // that pack.
    if (std::ranges::find(kFeatureFlags, feature) == kFeatureFlags.end()) {
      return fail(fmt::format("unsupported enabled world feature {}", feature));
    }
  }

  const std::set<std::string> disabled(settings.disabled.begin(), settings.disabled.end());
  std::vector<std::string> selection;
  auto selected = [&](const std::string& name) { return std::ranges::find(selection, name) != selection.end(); };
  // Keeps the order of the settings and drops repeats: a, b, a becomes a, b. Later steps rely on
  // each name being in `selection` at most once.
  for (const std::string& name : settings.enabled) {
    if (!candidates.contains(name)) {
      warnings.push_back(fmt::format("enabled data pack {} is missing or invalid", name));
    } else if (!selected(name)) {
      selection.push_back(name);
    }
  }

  // Points at the map's keys. They stay valid while `candidates` keeps its nodes, so `sorted` must
  // not be used once the last loop starts extracting them.
  std::vector<const std::string*> sorted;
  for (const auto& [name, pack] : candidates) sorted.push_back(&name);
  // The game compares pack names as UTF-16 code units, which differs from byte order above U+FFFF.
  std::ranges::stable_sort(
      sorted, [](const std::string* a, const std::string* b) { return tarn::from_str(*a) < tarn::from_str(*b); });

  // World packs that the settings do not mention are added on top, in sorted order, if their
  // features are enabled; built-in packs are not. With vanilla enabled and file/b disabled, a
  // folder holding file/a and file/b gives vanilla, file/a. A selected pack that needs a feature
  // the world lacks is removed with a warning.
  for (const std::string* name : sorted) {
    if (disabled.contains(*name)) continue;
    const DataPack& pack = candidates.at(*name);
    if (declares_only(pack, features)) {
      if (!selected(*name) && pack.in_world_folder) selection.push_back(*name);
    } else if (selected(*name)) {
      std::erase(selection, *name);
      warnings.push_back(fmt::format("data pack {} requires features that are not enabled", *name));
    }
  }
  // Vanilla goes to the bottom of the stack whenever the steps above left it out, whatever the
  // reason.
  if (!selected(std::string(kVanillaPack))) selection.insert(selection.begin(), std::string(kVanillaPack));

  std::set<std::string> provided;
  for (const std::string& name : selection) {
    const auto& declared = candidates.at(name).features;
    provided.insert(declared.begin(), declared.end());
  }
  // Finds enabled features that no selected pack declares and adds a built-in pack that does,
  // above the others. `disabled` is not consulted here.
  for (const std::string* name : sorted) {
    const DataPack& pack = candidates.at(*name);
    if (!pack.built_in || selected(*name)) continue;
    for (const std::string& feature : pack.features) {
      if (features.contains(feature) && !provided.contains(feature)) {
        selection.push_back(*name);
        // Marks all of the pack's features as covered, so a later built-in pack is not added for
        // the same ones.
        provided.insert(pack.features.begin(), pack.features.end());
        break;
      }
    }
  }

  for (const std::string& name : selection) {
    // Moves each pack out of the map without copying it. Since `selection` holds only candidate
    // names and no repeats, an empty node would mean that the steps above broke that rule.
    auto node = candidates.extract(name);
    if (node.empty()) fatal("selected pack was discovered");
    loaded.layers.packs.emplace_back(name, std::move(node.mapped()));
  }
  return loaded;
}

}  // namespace loam
