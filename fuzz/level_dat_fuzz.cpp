#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "persistence/level_dat.h"
#include "persistence/nbt.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_nbt)

// The input is the level record's NBT (the gzip layer has a harness of its own); every reader of the
// record runs on it, the player's document looked up in an empty world folder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  auto root = loam::nbt::read_root(loam::fuzz::bytes(data, size));
  if (!root) return 0;
  loam::fuzz::reached_reader();
  namespace level_dat = loam::level_dat;
  (void)level_dat::read_singleplayer_uuid(*root);
  (void)level_dat::read_singleplayer_uuid_ints(*root);
  (void)level_dat::read_player(*root, loam::fuzz::scratch());
  (void)level_dat::read_game_type(*root);
  (void)level_dat::read_allow_commands(*root);
  (void)level_dat::read_difficulty_settings(*root);
  (void)level_dat::read_time(*root);
  (void)level_dat::read_level_data(*root);
  (void)level_dat::decode_data_packs(*root);
  (void)level_dat::read_world_spawn(*root);
  (void)level_dat::read_respawn_forced(*root);
  return 0;
}
