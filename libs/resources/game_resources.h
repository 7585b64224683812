#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "resources/block_registry.h"
#include "resources/client_archive.h"
#include "resources/datapacks.h"
#include "resources/entity_types.h"
#include "resources/item_registry.h"
#include "resources/json_value_cache.h"
#include "resources/pack_fs.h"
#include "resources/resource_id.h"

namespace loam {

// An asset with its ".tdmeta" sidecar, if any layer at or above the asset's own has one.
struct AssetWithMetadata {
  Bytes asset;
  std::optional<Bytes> metadata;
};

// The layered view of the game's content: resource packs over the client archive for "assets/", the
// world's data packs (once installed) over it for "data/". Every reader opens its own; one thread at a time.
class GameResources {
 public:
  static Result<GameResources> open(const GameFolder& folder);
  explicit GameResources(ClientArchive archive) : archive_(std::move(archive)) {}

  // Appends one resource pack; later packs take priority.
  Result<void> open_pack(const std::filesystem::path& path) { return PackFileSystem::open(packs_, path); }
  const std::vector<PackFileSystem>& resource_packs() const { return packs_; }
  const ClientArchive& client_archive() const { return archive_; }

  ReadResult read_asset(std::string_view path) const;
  ReadResult read_asset_in_packs(std::string_view path) const;
  // Every copy, the client archive's first, then the packs in opening order.
  Result<std::vector<Bytes>> read_asset_layers(std::string_view path) const;
  Result<std::optional<AssetWithMetadata>> read_asset_metadata(std::string_view path) const;

  ReadResult read_data(std::string_view path) const;
  // The JSON value of a data document's bytes, as `json_record::parse_value` reads it, parsed once for
  // every reader of the data packs installed now.
  Result<json_record::ValueCache::Value> parse_data(std::span<const std::uint8_t> bytes) const {
    return parsed_->parse(bytes);
  }
  Result<std::vector<Bytes>> read_data_layers(std::string_view path) const;
  Result<std::vector<ResourceId>> list_data(std::string_view directory) const;

  Result<std::set<ResourceId>> list_textures(std::string_view directory) const;
  Result<NamespaceSet> asset_namespaces() const;
  // One outcome of reading "pack.tdmeta" per resource pack, in pack order.
  std::vector<ReadResult> find_pack_metadata() const;

  // Loads the world's data packs and installs them in place of any earlier ones; returns the warnings.
  // On failure nothing changes.
  Result<std::vector<std::string>> install_data_packs(const std::filesystem::path& world_folder,
                                                      const WorldDataPacks& settings);
  void set_data_pack_layers(DataPackLayers layers) {
    layers_ = std::move(layers);
    parsed_ = std::make_shared<json_record::ValueCache>();
  }

  // The registries read from the client archive's class files; each call reads them anew and looks at
  // no pack.
  Result<ItemRegistry> item_registry() const;
  // The same registry, for callers written against the error-or-value form.
  Result<ItemRegistry> item_registry_result() const { return item_registry(); }
  Result<BlockRegistry> block_registry() const;
  Result<EntityTypes> entity_types() const;
  const std::optional<DataPackLayers>& data_pack_layers() const { return layers_; }

 private:
  ReadResult read_from_packs(std::string_view path) const;

  ClientArchive archive_;
  std::vector<PackFileSystem> packs_;
  std::optional<DataPackLayers> layers_;
  // A new one with every change of the data packs: what one world opening parsed goes with it.
  std::shared_ptr<json_record::ValueCache> parsed_ = std::make_shared<json_record::ValueCache>();
};

}  // namespace loam
