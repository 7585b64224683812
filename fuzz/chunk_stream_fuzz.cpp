#include <array>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_world.h"
#include "persistence/storage.h"
#include "persistence/world.h"
#include "testing/nbt_builder.h"

namespace {

// What a read gave: a refusal (none), no chunk stored (null), or the chunk.
using Taken = std::optional<const loam::ChunkDocument*>;

Taken taken(const loam::Result<std::optional<loam::ChunkDocument>>& read) {
  if (!read) return std::nullopt;
  return *read ? &**read : nullptr;
}

Taken taken(const loam::Result<std::optional<loam::storage::ChunkBundle>>& read) {
  if (!read) return std::nullopt;
  return *read ? &(*read)->terrain : nullptr;
}

// The same chunk, or the same refusal, whichever of play's reads took it.
void check_same(Taken a, Taken b) {
  if (a.has_value() != b.has_value()) std::abort();
  if (!a) return;
  if ((*a == nullptr) != (*b == nullptr)) std::abort();
  if (*a == nullptr) return;
  const loam::ChunkDocument& x = **a;
  const loam::ChunkDocument& y = **b;
  if (x.x != y.x || x.z != y.z || x.data_version != y.data_version || x.status != y.status ||
      x.sections.size() != y.sections.size() || *x.root != *y.root) {
    std::abort();
  }
}

template <typename Side>
void check_same_side(const Side& a, const Side& b) {
  if (a.has_value() != b.has_value()) std::abort();
  if (a && a->has_value() != b->has_value()) std::abort();
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::nbt_parts(3))

// The input's parts (cut at the seed separator) stand as the terrain, entity and POI documents of chunk
// (0, 0), each compressed in its own region file by the way its length picks (gzip, zlib, stored or
// LZ4), and the chunk is streamed in as play streams it: the guarded read, the read that decodes outside
// the storage lock, and both forms of the bundle with its entities and points of interest. Every form
// takes the same chunk or refuses it, and the bundles agree on its side documents.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static const loam::WorldHandle world = [] {
    auto opened = loam::WorldHandle::open(loam::fuzz::scratch_world(),
                                          loam::DimensionId::parse("voxelmoor:overworld").value(), false);
    if (!opened) std::abort();
    return std::move(*opened);
  }();
  static const std::array<std::filesystem::path, 3> kRegions = {
      world.path / "dimensions/voxelmoor/overworld/region/r.0.0.tda",
      world.path / "dimensions/voxelmoor/overworld/entities/r.0.0.tda",
      world.path / "dimensions/voxelmoor/overworld/poi/r.0.0.tda"};
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, kRegions.size());
  for (std::size_t i = 0; i < kRegions.size(); ++i) {
    std::error_code ignored;
    std::filesystem::remove(kRegions[i], ignored);
    if (i >= parts.size()) continue;
    const auto type = static_cast<std::uint8_t>(1 + (parts[i].size() + i) % 4);
    loam::fuzz::write_file(kRegions[i], loam::testing::RegionWriter().chunk(0, 0, parts[i], type).bytes());
  }
  // Each read opens the region files afresh, as a chunk first streamed in does.
  const auto fresh = [] {
    std::lock_guard guard(world.storage->mutex);
    world.storage->caches.clear();
  };

  fresh();
  const auto guarded = loam::storage::load_chunk(world, 0, 0);
  fresh();
  const auto concurrent = loam::storage::load_chunk_concurrently(world, 0, 0);
  check_same(taken(guarded), taken(concurrent));
  // Past the set-up once the documents are NBT: each read decodes them, taking or refusing the chunk.
  if ((guarded && *guarded) || loam::fuzz::nbt_parts(kRegions.size())(loam::fuzz::bytes(data, size))) {
    loam::fuzz::reached_reader();
  }

  fresh();
  const auto bundle = loam::storage::load_chunk_bundle(world, 0, 0);
  fresh();
  const auto streamed = loam::storage::load_chunk_bundle_concurrently(world, 0, 0);
  check_same(taken(bundle), taken(streamed));
  check_same(taken(guarded), taken(bundle));
  if (bundle && *bundle) {
    check_same_side((*bundle)->entities, (*streamed)->entities);
    check_same_side((*bundle)->poi, (*streamed)->poi);
  }
  fresh();
  const auto side = loam::storage::load_entities_and_poi_concurrently(world, 0, 0);
  if (side && bundle && *bundle) {
    check_same_side(side->first, (*bundle)->entities);
    check_same_side(side->second, (*bundle)->poi);
  }
  return 0;
}
