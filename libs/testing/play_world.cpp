// The saved world of `play_installation.h`: its terrain, light, block entities, level data and player.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "testing/nbt_builder.h"
#include "testing/play_installation.h"
#include "testing/world_builder.h"
#include "world/block_traits.h"

namespace loam::testing {

namespace {

using namespace play_world;

constexpr std::int32_t kSections = 4;  // y 0 to 63
constexpr std::array<std::int32_t, 4> kPlayerUuid = {0x01234567, 0x0089abcd, 0x00000001, 0x7ffffffe};

struct Cell {
  std::string_view name;
  std::vector<std::pair<std::string, std::string>> properties;
  friend bool operator==(const Cell&, const Cell&) = default;
};

bool inside(const IVec3& p, const IVec3& min, const IVec3& max) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

// The grass top of a column: flat but for the hills of the north-west corner, and rolling hills of up
// to eight blocks either way outside the square of the places.
std::int32_t ground_top(std::int32_t x, std::int32_t z) {
  constexpr std::int32_t kSquareMin = kFirstChunk * 16, kSquareMax = kLastChunk * 16 + 15;
  if (x < kSquareMin || x > kSquareMax || z < kSquareMin || z > kSquareMax) {
    const double roll = std::sin(x * 0.09) * std::cos(z * 0.07) + 0.5 * std::sin((x + z) * 0.031);
    return kGroundTop + static_cast<std::int32_t>(std::lround(roll * 5.3));
  }
  if (x > -20 || z > -20) return kGroundTop;
  return kGroundTop + std::min(8, ((-20 - x) + (-20 - z)) / 3);
}

Cell cell_at(const IVec3& p) {
  if (inside(p, kPondMin, kPondMax)) return {"voxelmoor:water", {{"level", "0"}}};
  if (inside(p, kLavaMin, kLavaMax)) return {"voxelmoor:lava", {{"level", "0"}}};
  if (inside(p, kStonePadMin, kStonePadMax)) return {"voxelmoor:stone", {}};
  if (p == kFarmland) return {"voxelmoor:farmland", {{"moisture", "0"}}};
  if (inside(p, kRoomMin, kRoomMax)) {
    const bool wall = p.x == kRoomMin.x || p.x == kRoomMax.x || p.z == kRoomMin.z || p.z == kRoomMax.z;
    if (wall || p.y == kRoomMax.y) return {"voxelmoor:oak_planks", {}};
    if (p == kRoomTorch) return {"voxelmoor:torch", {}};
    if (p == kChest) return {"voxelmoor:chest", {{"facing", "west"}, {"type", "single"}, {"waterlogged", "false"}}};
    return {"voxelmoor:air", {}};
  }
  if (p == kOre) return {"voxelmoor:diamond_ore", {}};
  if (p == kSand) return {"voxelmoor:sand", {}};
  if (p.x == kSandNeighbour.x && p.z == kSandNeighbour.z && p.y > kGroundTop && p.y <= kSandNeighbour.y)
    return {"voxelmoor:stone", {}};
  if (p == kSnow) return {"voxelmoor:snow", {{"layers", "1"}}};
  if (p == kSnowTorch) return {"voxelmoor:torch", {}};
  const std::int32_t top = ground_top(p.x, p.z);
  if (p.y > top) return {"voxelmoor:air", {}};
  if (p.y == top) return {"voxelmoor:grass_block", {{"snowy", "false"}}};
  if (p.y >= top - 2) return {"voxelmoor:dirt", {}};
  return {"voxelmoor:stone", {}};
}

// What sky and block light pass through: air, the torches and the snow layer fully, water losing one
// level a block; everything else stops them.
enum class Passage : std::uint8_t { Open, Water, Closed };

Passage passage_of(const Cell& cell) {
  if (block_traits::is_named(cell.name, NamedBlock::Air) || block_traits::is_named(cell.name, NamedBlock::Torch) ||
      block_traits::is_named(cell.name, NamedBlock::Snow))
    return Passage::Open;
  if (block_traits::is_named(cell.name, NamedBlock::Water)) return Passage::Water;
  return Passage::Closed;
}

void set_nibble(std::vector<std::int8_t>& array, std::size_t index, std::uint8_t level) {
  auto byte = static_cast<std::uint8_t>(array[index / 2]);
  byte = index % 2 == 0 ? static_cast<std::uint8_t>((byte & 0xF0) | level)
                        : static_cast<std::uint8_t>((byte & 0x0F) | (level << 4));
  array[index / 2] = static_cast<std::int8_t>(byte);
}

// A torch's light falls off by one a block, through open cells, without looking round corners.
std::uint8_t block_light_at(const IVec3& p, const Cell& cell) {
  if (passage_of(cell) == Passage::Closed) return 0;
  std::int32_t level = 0;
  for (const IVec3& torch : {kRoomTorch, kSnowTorch}) {
    const std::int32_t distance = std::abs(p.x - torch.x) + std::abs(p.y - torch.y) + std::abs(p.z - torch.z);
    level = std::max(level, 14 - distance);
  }
  return static_cast<std::uint8_t>(level);
}

NbtTag chest_entity(const std::vector<PlayItem>& items) {
  std::vector<NbtTag> list_items;
  for (const PlayItem& item : items) {
    list_items.push_back(Compound{{"Slot", NbtTag(item.slot)}, {"id", str(item.id)}, {"count", NbtTag(item.count)}});
  }
  return Compound{{"id", str("voxelmoor:chest")},
                  {"x", NbtTag(kChest.x)},
                  {"y", NbtTag(kChest.y)},
                  {"z", NbtTag(kChest.z)},
                  {"Items", list(TagId::Compound, std::move(list_items))}};
}

NbtTag chunk_at(std::int32_t cx, std::int32_t cz, const PlayWorldOptions& options) {
  std::array<std::array<std::array<std::uint8_t, 16>, 16>, kSections * 16> sky{};
  std::vector<Cell> cells(static_cast<std::size_t>(kSections) * 4096);
  const auto index = [](std::int32_t x, std::int32_t y, std::int32_t z) {
    return static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(z) * 16 + static_cast<std::size_t>(x);
  };
  for (std::int32_t z = 0; z < 16; ++z) {
    for (std::int32_t x = 0; x < 16; ++x) {
      std::int32_t level = 15;
      for (std::int32_t y = kSections * 16 - 1; y >= 0; --y) {
        Cell cell = cell_at(IVec3{cx * 16 + x, y, cz * 16 + z});
        const Passage passage = passage_of(cell);
        if (passage == Passage::Closed) level = 0;
        if (passage == Passage::Water) level = std::max(0, level - 1);
        sky[static_cast<std::size_t>(y)][static_cast<std::size_t>(z)][static_cast<std::size_t>(x)] =
            static_cast<std::uint8_t>(level);
        cells[index(x, y, z)] = std::move(cell);
      }
    }
  }

  std::vector<NbtTag> sections;
  for (std::int32_t sy = 0; sy < kSections; ++sy) {
    SectionSpec spec;
    spec.y = static_cast<std::int8_t>(sy);
    spec.biome_palette = {"voxelmoor:plains"};
    spec.block_indices.assign(4096, 0);
    spec.sky_light = std::vector<std::int8_t>(2048, 0);
    spec.block_light = std::vector<std::int8_t>(2048, 0);
    std::vector<Cell> palette;
    for (std::int32_t y = 0; y < 16; ++y) {
      for (std::int32_t z = 0; z < 16; ++z) {
        for (std::int32_t x = 0; x < 16; ++x) {
          const Cell& cell = cells[index(x, sy * 16 + y, z)];
          auto found = std::find(palette.begin(), palette.end(), cell);
          if (found == palette.end()) found = palette.insert(palette.end(), cell);
          const std::size_t local = index(x, y, z);
          spec.block_indices[local] = static_cast<std::uint32_t>(found - palette.begin());
          set_nibble(
              *spec.sky_light, local,
              sky[static_cast<std::size_t>(sy * 16 + y)][static_cast<std::size_t>(z)][static_cast<std::size_t>(x)]);
          set_nibble(*spec.block_light, local, block_light_at(IVec3{cx * 16 + x, sy * 16 + y, cz * 16 + z}, cell));
        }
      }
    }
    for (const Cell& cell : palette) spec.block_palette.push_back(block_entry(cell.name, cell.properties));
    sections.push_back(section(spec));
  }

  Compound chunk = WorldBuilder::chunk_compound(cx, cz, std::move(sections));
  // The light written above is complete, as the game marks a chunk whose light it has computed.
  chunk.put("isLightOn", NbtTag(std::int8_t{1}));
  std::vector<NbtTag> entities;
  if (cx == kChest.x >> 4 && cz == kChest.z >> 4) entities.push_back(chest_entity(options.chest));
  const TagId entity_type = entities.empty() ? TagId::End : TagId::Compound;
  chunk.put("block_entities", list(entity_type, std::move(entities)));
  return chunk;
}

NbtTag player_data(const PlayWorldOptions& options) {
  std::vector<NbtTag> inventory;
  for (const PlayItem& item : options.inventory) {
    inventory.push_back(Compound{{"Slot", NbtTag(item.slot)}, {"id", str(item.id)}, {"count", NbtTag(item.count)}});
  }
  Compound equipment;
  for (const auto& [key, id] : options.equipment) equipment.put(key, Compound{{"id", str(id)}, {"count", NbtTag(1)}});
  const auto& [x, y, z] = options.position;
  const TagId inventory_type = inventory.empty() ? TagId::End : TagId::Compound;
  return Compound{{"Pos", list(TagId::Double, {NbtTag(x), NbtTag(y), NbtTag(z)})},
                  {"Rotation", list(TagId::Float, {NbtTag(options.yaw), NbtTag(options.pitch)})},
                  {"OnGround", NbtTag(std::int8_t{1})},
                  {"playerGameType", NbtTag(options.game_mode)},
                  {"Health", NbtTag(options.health)},
                  {"foodLevel", NbtTag(options.food)},
                  {"foodSaturationLevel", NbtTag(options.saturation)},
                  {"Air", NbtTag(std::int16_t{300})},
                  {"SelectedItemSlot", NbtTag(0)},
                  {"Inventory", list(inventory_type, std::move(inventory))},
                  {"equipment", std::move(equipment)}};
}

std::string uuid_text() {
  std::string text;
  for (std::size_t i = 0; i < kPlayerUuid.size(); ++i)
    text += fmt::format("{:08x}", static_cast<std::uint32_t>(kPlayerUuid[i]));
  return fmt::format("{}-{}-{}-{}-{}", text.substr(0, 8), text.substr(8, 4), text.substr(12, 4), text.substr(16, 4),
                     text.substr(20));
}

}  // namespace

std::filesystem::path write_play_world(const std::filesystem::path& folder, const PlayWorldOptions& options) {
  WorldBuilder builder(folder);
  Compound data = WorldBuilder::level_data();
  data.put("GameType", NbtTag(options.game_mode));
  data.put("difficulty_settings", Compound{{"difficulty", str(options.difficulty)},
                                           {"hardcore", NbtTag(std::int8_t{0})},
                                           {"locked", NbtTag(std::int8_t{0})}});
  data.put("singleplayer_uuid", NbtTag(NbtIntArray(kPlayerUuid.begin(), kPlayerUuid.end())));
  builder.level(data.build());
  builder.document(
      "data/voxelmoor/game_rules.dat",
      WorldBuilder::document_root(Compound{
          {"natural_health_regeneration", NbtTag(static_cast<std::int8_t>(options.natural_regeneration ? 1 : 0))}}));
  write_nbt_file(folder / "players" / "data" / (uuid_text() + ".dat"), player_data(options));
  for (std::int32_t cx = options.first_chunk; cx <= options.last_chunk; ++cx) {
    for (std::int32_t cz = options.first_chunk; cz <= options.last_chunk; ++cz)
      builder.chunk(cx, cz, chunk_at(cx, cz, options));
  }
  builder.write();
  return folder;
}

}  // namespace loam::testing
