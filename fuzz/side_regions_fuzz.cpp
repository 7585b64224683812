#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "fuzz/scratch_resources.h"
#include "fuzz/scratch_world.h"
#include "persistence/storage.h"
#include "persistence/world.h"

namespace {

// Two loads of one document agree: both fail with the same message, both find nothing, or both give
// equal documents.
template <typename Chunk>
bool same(const loam::Result<std::optional<Chunk>>& a, const loam::Result<std::optional<Chunk>>& b) {
  if (!a || !b) return !a && !b && a.error().to_string() == b.error().to_string();
  if (!*a || !*b) return !*a && !*b;
  return (*a)->x == (*b)->x && (*a)->z == (*b)->z && *(*a)->root == *(*b)->root;
}

template <typename Chunk>
bool found(const loam::Result<std::optional<Chunk>>& load) {
  return !load || load->has_value();
}

}  // namespace

// The input's parts (cut at the seed separator) stand as the region file r.0.0 of the overworld's entities
// and the one of its points of interest, then the external chunk files c.1.0 of each: a chunk's entities
// and points of interest are read from them as play reads them, through the region caches of the opened
// world, with the guarded loads and with the loads that decode outside the storage lock. The two must
// give the same results.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static loam::WorldHandle world = [] {
    auto opened = loam::WorldHandle::open(loam::fuzz::scratch_world(),
                                          loam::DimensionId::parse("voxelmoor:overworld").value(), false);
    if (!opened) loam::fatal("side regions: " + opened.error().to_string());
    return std::move(*opened);
  }();
  static const std::array<std::filesystem::path, 4> kFiles = {
      loam::storage::entities_dir(world) / "r.0.0.tda", loam::storage::poi_dir(world) / "r.0.0.tda",
      loam::storage::entities_dir(world) / "c.1.0.tdc", loam::storage::poi_dir(world) / "c.1.0.tdc"};
  static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> kChunks = {{{0, 0}, {1, 0}, {31, 31}, {5, 2}}};
  loam::fuzz::begin_input();
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, kFiles.size());
  {
    // The files change under the world: the files the caches hold open are closed first.
    const std::lock_guard held(world.storage->mutex);
    world.storage->caches.clear();
  }
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    std::error_code ignored;
    std::filesystem::remove(kFiles[i], ignored);
    if (i < parts.size()) loam::fuzz::write_file(kFiles[i], parts[i]);
  }
  for (const auto& [x, z] : kChunks) {
    const auto guarded = loam::storage::load_entities_and_poi(world, x, z);
    const auto concurrent = loam::storage::load_entities_and_poi_concurrently(world, x, z);
    if (!guarded || !concurrent) {
      if (static_cast<bool>(guarded) != static_cast<bool>(concurrent)) std::abort();
      continue;
    }
    if (!same(guarded->first, concurrent->first) || !same(guarded->second, concurrent->second)) std::abort();
    if (found(guarded->first) || found(guarded->second)) loam::fuzz::reached_reader();
    if (guarded->first && *guarded->first) {
      for (const loam::NbtTag& entity : loam::entity_chunk::entities_list(**guarded->first)) {
        if (const loam::NbtCompound* fields = entity.compound()) {
          for (const loam::NbtEntry& entry : fields->entries) {
            (void)loam::entity_chunk::integer_sequence(entry.value, "invalid numbers");
          }
        }
      }
    }
  }
  return 0;
}
