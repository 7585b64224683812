#pragma once

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.h"
#include "resources/client_archive.h"
#include "resources/pack_filters.h"
#include "resources/pack_fs.h"

namespace loam {

// The game's feature flags; a pack declaring any other is refused.
inline constexpr std::array<std::string_view, 4> kFeatureFlags = {"voxelmoor:vanilla", "voxelmoor:trade_rebalance",
                                                                  "voxelmoor:redstone_experiments",
                                                                  "voxelmoor:minecart_improvements"};
inline constexpr std::string_view kVanillaPack = "vanilla";
inline constexpr std::string_view kBuiltInPackFolder = "data/voxelmoor/datapacks/";

// Where one data pack's contents are read from: the client archive as it is (vanilla data), a folder of
// the client archive ("data/voxelmoor/datapacks/{name}"), or a pack on disk.
struct DataPackLayer {
  struct Vanilla {};
  struct BuiltIn {
    std::string prefix;
  };
  std::variant<Vanilla, BuiltIn, PackFileSystem> source;

  static DataPackLayer vanilla() { return {Vanilla{}}; }
  static DataPackLayer built_in(std::string_view name);
  static DataPackLayer on_disk(PackFileSystem pack) { return {std::move(pack)}; }

  ReadResult read(const ClientArchive& archive, std::string_view path) const;
  // Adds the data ids of `directory` below the overlay folder (empty: the pack itself).
  Result<void> list(const ClientArchive& archive, std::string_view overlay, std::string_view directory,
                    pack_fs::IdSet& set) const;
};

struct DataPack {
  std::vector<std::string> overlays;  // active overlay folders, later ones win
  std::vector<PackFilter> filters;    // hide files of the packs beneath
  std::set<std::string> features;
  DataPackLayer layer;
  bool in_world_folder = false;
  bool built_in = false;

  // The pack's copy of one file, its overlays applied.
  ReadResult read(const ClientArchive& archive, std::string_view path) const;
};

// The selected data packs of an opened world, lowest first, each with its name ("vanilla", a built-in
// pack's folder name, "file/{entry}").
struct DataPackLayers {
  std::vector<std::pair<std::string, DataPack>> packs;

  // From the highest pack that has the file, stopped by a filter that hides it.
  ReadResult read(const ClientArchive& archive, std::string_view path) const;
  // Every pack's copy, lowest first, down to the first pack that hides the file.
  Result<std::vector<Bytes>> read_layers(const ClientArchive& archive, std::string_view path) const;
  // The union of every pack's ids, each pack's filters applied to those beneath it.
  Result<std::set<ResourceId>> list(const ClientArchive& archive, std::string_view directory) const;
};

// A world's data-pack settings, as its level data stores them.
struct WorldDataPacks {
  std::vector<std::string> enabled;
  std::vector<std::string> disabled;
  std::vector<std::string> enabled_features;
};

struct LoadedDataPacks {
  DataPackLayers layers;
  std::vector<std::string> warnings;  // one line per pack skipped or dropped
};

// Finds the vanilla data, the built-in packs and the world's own packs, checks the world's features and
// selects the active packs in layer order.
Result<LoadedDataPacks> load_world_data_packs(const std::filesystem::path& world_folder, const WorldDataPacks& settings,
                                              const ClientArchive& archive);

// The names of the built-in packs ("data/voxelmoor/datapacks/{name}/pack.tdmeta"), in entry order.
std::vector<std::string> find_built_in_data_packs(const std::vector<std::string>& entry_names);

}  // namespace loam
