/*
 * Writes small world and game folders to disk for tests that open a saved player. The stone world
 * goes through write_saved_player first, which writes the player file and level.dat, and then adds
 * its chunks with a second builder on the same folder. The game folder is written apart from both.
 */
#include "app/saved_world/tests/saved_player.h"

#include <array>
#include <cstdint>
#include <string>

#include "app/saved_world/opening.h"
#include "testing/nbt_builder.h"
#include "testing/play_installation.h"
#include "testing/world_builder.h"

namespace loam::testing {

void write_saved_player(const std::filesystem::path& world, float pitch) {
  constexpr std::array<std::int32_t, 4> kPlayerUuid = {0x01234567, 0x0089abcd, 0x00000001, 0x7ffffffe};
  Compound player;
  player.put("Pos", list(TagId::Double, {NbtTag(20.5), NbtTag(10.0), NbtTag(-7.25)}));
  player.put("Rotation", list(TagId::Float, {NbtTag(90.0f), NbtTag(pitch)}));
  player.put("playerGameType", NbtTag(0));
  Compound data = WorldBuilder::level_data();
  data.put("singleplayer_uuid", NbtTag(NbtIntArray(kPlayerUuid.begin(), kPlayerUuid.end())));
  // The file is named after the same four integers that level.dat holds as singleplayer_uuid, so
  // the id links the two files.
  const std::string name = world_opening::uuid_text(
      {static_cast<std::uint32_t>(kPlayerUuid[0]), static_cast<std::uint32_t>(kPlayerUuid[1]),
       static_cast<std::uint32_t>(kPlayerUuid[2]), static_cast<std::uint32_t>(kPlayerUuid[3])});
  write_nbt_file(world / "players" / "data" / (name + ".dat"), player.build());
  WorldBuilder(world).level(data.build());
}

void write_saved_world_on_stone(const std::filesystem::path& world) {
  write_saved_player(world);
  WorldBuilder builder(world);
  SectionSpec spec;
  spec.block_palette = {block_entry("voxelmoor:air"), block_entry("voxelmoor:stone")};
  spec.block_indices.assign(4096, 0);
  // A layer takes 256 indices, so the first 2560 cells are stone.
  for (std::size_t i = 0; i < 10 * 256; ++i) spec.block_indices[i] = 1;
  spec.biome_palette = {"voxelmoor:plains"};
  // The player at x 20.5, z -7.25 is in chunk (1, -1), the middle of these nine.
  for (std::int32_t z = -2; z <= 0; ++z) {
    for (std::int32_t x = 0; x <= 2; ++x) builder.chunk(x, z, WorldBuilder::chunk_compound(x, z, {section(spec)}));
  }
  builder.write();
}

std::filesystem::path write_play_game(const std::filesystem::path& folder) {
  return play_installation()
      .client_entry("data/voxelmoor/dimension_type/overworld.json",
                    R"({"has_skylight":true,"has_ceiling":false,"min_y":0,"height":64})")
      .write(folder);
}

}  // namespace loam::testing
