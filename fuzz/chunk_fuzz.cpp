#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "fuzz/chunk_sections.h"
#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_world.h"
#include "persistence/chunk_batch.h"
#include "persistence/world.h"
#include "platform/stdio_file.h"
#include "testing/nbt_builder.h"

namespace {

// The region file holding the input as chunk (0, 0), stored uncompressed, laid out as the region writer of
// the tests lays it out, in one buffer the run keeps: the writer copies the bytes four times over, which
// cost an input more than a sixth of its time. The first input is checked against the writer's file.
std::span<const std::uint8_t> region_file(std::span<const std::uint8_t> nbt) {
  constexpr std::size_t kSector = 4096;
  static std::vector<std::uint8_t> file;
  static bool checked = false;
  const std::size_t stored = 5 + nbt.size();
  const std::size_t sectors = std::max<std::size_t>(1, (stored + kSector - 1) / kSector);
  file.assign((2 + sectors) * kSector, 0);
  const auto put_be32 = [](std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
  };
  put_be32(file.data(), static_cast<std::uint32_t>(2 << 8 | static_cast<std::uint8_t>(sectors)));
  put_be32(file.data() + 2 * kSector, static_cast<std::uint32_t>(nbt.size() + 1));
  file[2 * kSector + 4] = 3;
  std::copy(nbt.begin(), nbt.end(), file.begin() + 2 * kSector + 5);
  if (!std::exchange(checked, true) && file != loam::testing::RegionWriter().chunk(0, 0, nbt, 3).bytes()) {
    std::abort();
  }
  return file;
}

// Writes the region file over the one before in place, cut to its new length after: emptying the file
// first gives its pages back, and taking them again cost the kernel more than the copy itself.
void overwrite_file(const std::filesystem::path& path, std::span<const std::uint8_t> contents) {
  std::FILE* file = loam::platform::open_stdio(path, "r+b");
  if (file == nullptr) return loam::fuzz::write_file(path, contents);
  const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  if (std::fclose(file) != 0 || !written) std::abort();
  std::error_code error;
  if (std::filesystem::file_size(path, error) != contents.size() || error) {
    std::filesystem::resize_file(path, contents.size(), error);
    if (error) std::abort();
  }
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_nbt)

// The input is the NBT of terrain chunk (0, 0), stored uncompressed in the world's one region file, and
// read the way play start reads it: the checked header, then the decoded world. Its sections decoded
// from the bytes, as play decodes them, must agree with the tree reader's on the same bytes; the world's
// read, taking the chunk or refusing it, is the decode held against the tree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  const auto input = loam::fuzz::bytes(data, size);

  // The world is opened once; its open region files are closed before each input, so that the input's
  // file is read afresh.
  static const auto overworld = loam::DimensionId::parse("voxelmoor:overworld").value();
  static const loam::WorldHandle world = [] {
    auto opened = loam::WorldHandle::open(loam::fuzz::scratch_world(), overworld, false);
    if (!opened) std::abort();
    return std::move(*opened);
  }();
  {
    std::lock_guard guard(world.storage->mutex);
    world.storage->caches.clear();
  }
  static const std::filesystem::path region = [] {
    const auto folder = world.path / "dimensions/voxelmoor/overworld/region";
    std::filesystem::create_directories(folder);
    return folder / "r.0.0.tda";
  }();
  overwrite_file(region, region_file(input));
  auto batch = loam::storage::chunk_range(world, 0, 0, 0);
  const loam::ChunkDocument* taken = nullptr;
  if (batch) {
    if (const auto found = batch->documents.find(loam::ChunkPos{0, 0}); found != batch->documents.end()) {
      taken = &*found->second;
    }
  }
  // The payload as the world's read found it, in a buffer the run keeps: a fresh copy of an input this
  // large is a fresh mapping, whose pages each fault on first touch.
  static loam::StoredChunk stored{{}, "r.0.0.tda", 0, 0, 3};
  stored.data.assign(input.begin(), input.end());
  loam::fuzz::check_sections_match_tree(stored, taken, batch ? nullptr : &batch.error());
  // Past the set-up once the chunk is NBT: the world's read decodes it, taking or refusing the chunk.
  if (taken != nullptr || loam::fuzz::is_nbt(input)) loam::fuzz::reached_reader();
  if (taken == nullptr) return 0;
  static const loam::BlockStateDefaults defaults{{"voxelmoor:oak_stairs", {{"facing", "north"}, {"half", "bottom"}}}};
  (void)loam::chunk_nbt::decode_chunk(*batch, world, defaults);
  return 0;
}
