#include <cstdlib>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "persistence/level_dat.h"
#include "persistence/nbt.h"
#include "persistence/world.h"
#include "testing/nbt_builder.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_nbt)

// The input is a world's level record in NBT, written gzip-compressed as the world's "level.dat" and, when
// it names the singleplayer player, as that player's file too; both are read as a world opening reads
// them, through the streaming gzip reader. What the streaming read gives is what the reader of the
// whole bytes in memory gives: the same document, or a refusal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static const std::filesystem::path world = loam::fuzz::scratch() / "level_files";
  const auto input = loam::fuzz::bytes(data, size);
  const auto compressed = loam::testing::gzip(input);
  loam::fuzz::write_file(world / "level.dat", compressed);
  const auto in_memory = loam::nbt::read_root(input);

  const auto level = loam::level_dat::read(world);
  if (level) {
    if (!in_memory || level->root != *in_memory) std::abort();
  } else {
    const std::string message = level.error().to_string();
    const bool shape =
        message == "level.dat is missing Data compound" || message == "level.dat is missing integer DataVersion";
    if (shape != in_memory.has_value()) std::abort();
  }
  if (!in_memory) return 0;
  loam::fuzz::reached_reader();

  const auto uuid = loam::level_dat::read_singleplayer_uuid(*in_memory);
  if (!uuid || !*uuid) return 0;
  const std::filesystem::path player = world / "players" / "data" / (**uuid + ".dat");
  loam::fuzz::write_file(player, compressed);
  const auto read = loam::level_dat::read_player(*in_memory, world);
  if (!read || !*read || **read != *in_memory) std::abort();
  std::error_code ignored;
  std::filesystem::remove(player, ignored);
  return 0;
}
