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

// One block state: a block name and its property pairs. `name` is only a view, so whatever it
// points at must outlive the cell; the cells made here point at string literals, which live for
// the whole program.
struct Cell {
  std::string_view name;
  std::vector<std::pair<std::string, std::string>> properties;
  // Chunk palettes are built with this comparison. It takes in the properties and their order, so
  // two leaves with distances 2 and 3 are different palette entries, and the same pairs listed in
  // another order would be too.
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Both corners belong to the box, so a box whose min equals its max is one block, not an empty
// one. `min` must not exceed `max` on any axis, or nothing is inside.
bool inside(const IVec3& p, const IVec3& min, const IVec3& max) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

// The grass top of a column: flat but for the hills of the north-west corner, and rolling hills of up
// to eight blocks either way outside the square of the places.
std::int32_t ground_top(std::int32_t x, std::int32_t z) {
  // The + 15 reaches the last block of the last chunk; without it that chunk's remaining columns
  // would count as outside the square.
  constexpr std::int32_t kSquareMin = kFirstChunk * 16, kSquareMax = kLastChunk * 16 + 15;
  if (x < kSquareMin || x > kSquareMax || z < kSquareMin || z > kSquareMax) {
    // The sum lies between -1.5 and 1.5, so the scaled value stays within 7.95 and rounds to at
    // most eight blocks up or down. It depends on world coordinates alone, so neighbouring chunks
    // meet without a step.
    const double roll = std::sin(x * 0.09) * std::cos(z * 0.07) + 0.5 * std::sin((x + z) * 0.031);
    return kGroundTop + static_cast<std::int32_t>(std::lround(roll * 5.3));
  }
  // Both coordinates must be at -20 or below for a hill, so a column far west but not far north
  // stays flat.
  if (x > -20 || z > -20) return kGroundTop;
  // The height grows by one for three blocks walked in either direction: at x = -26, z = -23 it is
  // (6 + 3) / 3 = 3 above the ground. From a sum of 24 on, the cap holds it at 8.
  return kGroundTop + std::min(8, ((-20 - x) + (-20 - z)) / 3);
}

// Resolves one world position of the places layout. The first match wins, so the fixed places
// replace the terrain, and a place tested earlier replaces one tested later where they overlap.
// Moving a test can therefore change the world.
Cell places_cell_at(const IVec3& p) {
  if (inside(p, kPondMin, kPondMax)) return {"voxelmoor:water", {{"level", "0"}}};
  if (inside(p, kLavaMin, kLavaMax)) return {"voxelmoor:lava", {{"level", "0"}}};
  if (inside(p, kStonePadMin, kStonePadMax)) return {"voxelmoor:stone", {}};
  if (p == kFarmland) return {"voxelmoor:farmland", {{"moisture", "0"}}};
  if (inside(p, kRoomMin, kRoomMax)) {
    // Only the four sides and the top layer are planks. The room has no floor of its own: its
    // inner cells at kRoomMin.y are air like those above, and the player stands on whatever lies
    // below the box.
    const bool wall = p.x == kRoomMin.x || p.x == kRoomMax.x || p.z == kRoomMin.z || p.z == kRoomMax.z;
    if (wall || p.y == kRoomMax.y) return {"voxelmoor:oak_planks", {}};
    if (p == kRoomTorch) return {"voxelmoor:torch", {}};
    if (p == kChest) return {"voxelmoor:chest", {{"facing", "west"}, {"type", "single"}, {"waterlogged", "false"}}};
    return {"voxelmoor:air", {}};
  }
  if (p == kOre) return {"voxelmoor:diamond_ore", {}};
  if (p == kSand) return {"voxelmoor:sand", {}};
  // The neighbour is a pillar and not a single block: stone fills the column from just above the
  // flat ground up to and including kSandNeighbour.
  if (p.x == kSandNeighbour.x && p.z == kSandNeighbour.z && p.y > kGroundTop && p.y <= kSandNeighbour.y)
    return {"voxelmoor:stone", {}};
  if (p == kSnow) return {"voxelmoor:snow", {{"layers", "1"}}};
  if (p == kSnowTorch) return {"voxelmoor:torch", {}};
  // From here on the cell is plain terrain: air above the top, one block of grass, two of dirt,
  // then stone down to the bottom of the world. With a top of 10, dirt is at 9 and 8 and stone
  // starts at 7.
  const std::int32_t top = ground_top(p.x, p.z);
  if (p.y > top) return {"voxelmoor:air", {}};
  if (p.y == top) return {"voxelmoor:grass_block", {{"snowy", "false"}}};
  if (p.y >= top - 2) return {"voxelmoor:dirt", {}};
  return {"voxelmoor:stone", {}};
}

// The meadow's ground: flat round the spawn, stone hills rising in the west and grass hills in the
// south; `stony` where the hill is bare stone.
std::int32_t meadow_top(std::int32_t x, std::int32_t z, bool& stony) {
  // Set on both outcomes, so the caller's variable holds a right value whatever it held before.
  // The west is tested first, so the south-west corner is stone hill and not grass.
  stony = x < -24;
  // The + 1 gives the hill a step at its very edge: x = -25 is 1 / 2 + 1 = 1 above the ground, x =
  // -26 is 2, and the cap of 12 is reached at x = -46.
  if (stony) return meadow::kGroundTop + std::min(12, (-24 - x) / 2 + 1);
  // This slope starts later than its test: z = 21 and 22 divide down to 0, z = 23 is the first
  // block up, and z = 38 reaches the cap of 6.
  if (z > 20) return meadow::kGroundTop + std::min(6, (z - 20) / 3);
  return meadow::kGroundTop;
}

// The meadow's counterpart of `places_cell_at`, with the same rule that the first match wins:
// fixed blocks, then trunk, then leaves, then terrain.
Cell meadow_cell_at(const IVec3& p) {
  namespace m = meadow;
  if (inside(p, m::kPondMin, m::kPondMax)) return {"voxelmoor:water", {{"level", "0"}}};
  if (inside(p, m::kWallMin, m::kWallMax)) return {"voxelmoor:stone", {}};
  if (p == m::kChest) return {"voxelmoor:chest", {{"facing", "north"}, {"type", "single"}, {"waterlogged", "false"}}};
  if (p == m::kSlab) return {"voxelmoor:stone_slab", {{"type", "bottom"}, {"waterlogged", "false"}}};
  if (p == m::kFurnace) return {"voxelmoor:furnace", {{"facing", "south"}, {"lit", "false"}}};
  const IVec3 trunk = m::kTreeFoot;
  // The trunk fills kTrunkHeight blocks counting its foot, hence the - 1: a foot at y 10 and a
  // height of 5 would put the top log at 14.
  const std::int32_t crown = trunk.y + m::kTrunkHeight - 1;  // the log's top block
  const std::int32_t dx = std::abs(p.x - trunk.x), dz = std::abs(p.z - trunk.z);
  // Tested before the leaves, whose two wide layers also cover the trunk's own column; the other
  // way round, leaves would replace the upper logs.
  if (dx == 0 && dz == 0 && p.y >= trunk.y && p.y <= crown) return {"voxelmoor:oak_log", {{"axis", "y"}}};
  // Two full 5 by 5 layers at the height of the top two logs, a 3 by 3 layer above them, and a
  // plus of five blocks as the tip.
  const bool leaf = (p.y >= crown - 1 && p.y <= crown && dx <= 2 && dz <= 2) ||
                    (p.y == crown + 1 && dx <= 1 && dz <= 1) || (p.y == crown + 2 && dx + dz <= 1);
  if (leaf) {
    // Counts steps from the top of the trunk: a corner of a wide layer gives 2 + 2 + 0 = 4, the
    // middle of the tip 0 + 0 + 2 = 2. The clamp keeps the value within 1 to 7 if the crown's
    // shape is changed.
    const std::int32_t distance = std::clamp(dx + dz + std::max(0, p.y - crown), 1, 7);
    return {"voxelmoor:oak_leaves",
            {{"distance", std::to_string(distance)}, {"persistent", "true"}, {"waterlogged", "false"}}};
  }
  bool stony = false;
  const std::int32_t top = meadow_top(p.x, p.z, stony);
  if (p.y > top) return {"voxelmoor:air", {}};
  // Comes before the grass and dirt tests, so a stony column is stone right up to its surface.
  if (stony) return {"voxelmoor:stone", {}};
  if (p.y == top) return {"voxelmoor:grass_block", {{"snowy", "false"}}};
  if (p.y >= top - 2) return {"voxelmoor:dirt", {}};
  return {"voxelmoor:stone", {}};
}

// The answer depends on the layout and the position alone, so chunks can be made in any order and
// still agree at their borders.
Cell cell_at(PlayLayout layout, const IVec3& p) {
  return layout == PlayLayout::Meadow ? meadow_cell_at(p) : places_cell_at(p);
}

// What sky and block light pass through: air, the torches and the snow layer fully, water and leaves
// losing one level a block, a bottom slab closing what lies below it; everything else stops them. The
// meadow's chest lets light through as the light rules do; the places' one stands in the dark room.
enum class Passage : std::uint8_t { Open, Dimming, Floor, Closed };

// Shared by the sky and block light. A block name not listed here counts as Closed, so a new
// see-through block added to a layout also needs a case here, or it will be dark and shade all
// below it.
Passage passage_of(PlayLayout layout, const Cell& cell) {
  if (block_traits::is_named(cell.name, NamedBlock::Air) || block_traits::is_named(cell.name, NamedBlock::Torch) ||
      block_traits::is_named(cell.name, NamedBlock::Snow))
    return Passage::Open;
  if (block_traits::is_named(cell.name, NamedBlock::Water) || cell.name == "voxelmoor:oak_leaves")
    return Passage::Dimming;
  if (cell.name == "voxelmoor:stone_slab") return Passage::Floor;
  if (layout == PlayLayout::Meadow && cell.name == "voxelmoor:chest") return Passage::Open;
  return Passage::Closed;
}

// Light arrays pack two levels into a byte, the even index in the low half. The other half is
// kept: writing level 14 at index 5 turns byte 2 from 0x03 into 0xE3. `level` must not exceed 15,
// as it isn't masked and would spill into the neighbour's half.
void set_nibble(std::vector<std::int8_t>& array, std::size_t index, std::uint8_t level) {
  auto byte = static_cast<std::uint8_t>(array[index / 2]);
  byte = index % 2 == 0 ? static_cast<std::uint8_t>((byte & 0xF0) | level)
                        : static_cast<std::uint8_t>((byte & 0x0F) | (level << 4));
  array[index / 2] = static_cast<std::int8_t>(byte);
}

// A torch's light falls off by one a block, through open cells, without looking round corners. The
// meadow has no torch.
std::uint8_t block_light_at(PlayLayout layout, const IVec3& p, const Cell& cell) {
  if (layout == PlayLayout::Meadow || passage_of(layout, cell) == Passage::Closed) return 0;
  // Starting at 0 also serves as the lower bound: 14 or more blocks from both torches the
  // differences are zero or negative, and the maximum stays 0.
  std::int32_t level = 0;
  for (const IVec3& torch : {kRoomTorch, kSnowTorch}) {
    // Steps along the axes, not a straight line. A cell 3, 1 and 2 blocks away is at distance 6
    // and gets 14 - 6 = 8; where both torches reach, the brighter one counts and they are not
    // added.
    const std::int32_t distance = std::abs(p.x - torch.x) + std::abs(p.y - torch.y) + std::abs(p.z - torch.z);
    level = std::max(level, 14 - distance);
  }
  return static_cast<std::uint8_t>(level);
}

// The coordinates are world coordinates, not chunk ones, and must be those of the chest block that
// the layout places; `chunk_at` passes the same constant that the cell functions test.
NbtTag chest_entity(const IVec3& at, const std::vector<PlayItem>& items) {
  std::vector<NbtTag> list_items;
  for (const PlayItem& item : items) {
    list_items.push_back(Compound{{"Slot", NbtTag(item.slot)}, {"id", str(item.id)}, {"count", NbtTag(item.count)}});
  }
  return Compound{{"id", str("voxelmoor:chest")},
                  {"x", NbtTag(at.x)},
                  {"y", NbtTag(at.y)},
                  {"z", NbtTag(at.z)},
                  {"Items", list(TagId::Compound, std::move(list_items))}};
}

// Works in two passes. The first goes down each column, fixing cells and sky light for the full
// height; the second cuts those arrays into sections of 16 layers with their own palettes and adds
// the block light. min_y and the height must be multiples of 16: a remainder in the height would
// drop the top layers, and one in min_y would put blocks at the wrong heights.
NbtTag chunk_at(std::int32_t cx, std::int32_t cz, const PlayWorldOptions& options) {
  const PlayLayout layout = options.layout;
  const std::int32_t min_y = options.build_height.min_y;
  const std::int32_t height = options.build_height.height;
  // Levels and cells by y above the bottom of the world, then z, then x.
  std::vector<std::uint8_t> sky(static_cast<std::size_t>(height) * 256);
  // Kept from the first pass so that the second need not work out each cell again.
  std::vector<Cell> cells(static_cast<std::size_t>(height) * 256);
  // The same order serves the whole column and a single section, since only y differs in range: x
  // 3, y 2, z 1 is 512 + 16 + 3 = 531 in either.
  const auto index = [](std::int32_t x, std::int32_t y, std::int32_t z) {
    return static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(z) * 16 + static_cast<std::size_t>(x);
  };
  for (std::int32_t z = 0; z < 16; ++z) {
    for (std::int32_t x = 0; x < 16; ++x) {
      // Full daylight enters at the top of the world. The loop must run downwards, because a
      // cell's level depends on what lies above it.
      std::int32_t level = 15;
      for (std::int32_t y = height - 1; y >= 0; --y) {
        Cell cell = cell_at(layout, IVec3{cx * 16 + x, min_y + y, cz * 16 + z});
        const Passage passage = passage_of(layout, cell);
        // Once a closed block sets the level to 0 nothing raises it again in this column, so cells
        // under an overhang stay at 0; sky light does not spread sideways here.
        if (passage == Passage::Closed) level = 0;
        // Lowered before it is stored, so the topmost water block under open sky holds 14, the
        // next 13.
        if (passage == Passage::Dimming) level = std::max(0, level - 1);
        sky[index(x, y, z)] = static_cast<std::uint8_t>(level);
        // Done after the store, unlike the two cases above: the slab's own cell keeps the light
        // that falls on it, and only the cells below go dark.
        if (passage == Passage::Floor) level = 0;
        cells[index(x, y, z)] = std::move(cell);
      }
    }
  }

  std::vector<NbtTag> sections;
  for (std::int32_t s = 0; s < height / 16; ++s) {
    SectionSpec spec;
    // Sections are numbered by world height divided by 16. With min_y = -64 the first is -4, and s
    // = 5 gives section 1.
    spec.y = static_cast<std::int8_t>((min_y >> 4) + s);
    spec.biome_palette = {"voxelmoor:plains"};
    // 4096 is 16 * 16 * 16 blocks, and the light arrays need half as many bytes. They get their
    // full size here because the loops below write by index and never append.
    spec.block_indices.assign(4096, 0);
    spec.sky_light = std::vector<std::int8_t>(2048, 0);
    spec.block_light = std::vector<std::int8_t>(2048, 0);
    std::vector<Cell> palette;
    for (std::int32_t y = 0; y < 16; ++y) {
      for (std::int32_t z = 0; z < 16; ++z) {
        for (std::int32_t x = 0; x < 16; ++x) {
          // `at` counts layers from the bottom of the world and `local` from the bottom of the
          // section: s = 2, y = 3 reads layer 35 and writes layer 3.
          const std::size_t at = index(x, s * 16 + y, z);
          const Cell& cell = cells[at];
          auto found = std::find(palette.begin(), palette.end(), cell);
          // `insert` returns an iterator to the new element, so `found` stays usable even when the
          // palette had to reallocate.
          if (found == palette.end()) found = palette.insert(palette.end(), cell);
          const std::size_t local = index(x, y, z);
          spec.block_indices[local] = static_cast<std::uint32_t>(found - palette.begin());
          set_nibble(*spec.sky_light, local, sky[at]);
          const IVec3 p{cx * 16 + x, min_y + s * 16 + y, cz * 16 + z};
          set_nibble(*spec.block_light, local, block_light_at(layout, p, cell));
        }
      }
    }
    // The indices above are positions in `palette`, so the entries must be added in exactly this
    // order.
    for (const Cell& cell : palette) spec.block_palette.push_back(block_entry(cell.name, cell.properties));
    sections.push_back(section(spec));
  }

  Compound chunk = WorldBuilder::chunk_compound(cx, cz, std::move(sections));
  // The light written above is complete, as the game marks a chunk whose light it has computed.
  chunk.put("isLightOn", NbtTag(std::int8_t{1}));
  std::vector<NbtTag> entities;
  const IVec3 chest = layout == PlayLayout::Meadow ? meadow::kChest : kChest;
  // The shift rounds down for negative coordinates as well: a chest at x = -5 is in chunk -1,
  // where a division by 16 would give 0. Only this one chunk gets the block entity.
  if (cx == chest.x >> 4 && cz == chest.z >> 4) entities.push_back(chest_entity(chest, options.chest));
  // Read before the list is moved. Inside the call below, the order in which arguments are
  // evaluated isn't fixed, so `empty()` might see the vector already moved from.
  const TagId entity_type = entities.empty() ? TagId::End : TagId::Compound;
  chunk.put("block_entities", list(entity_type, std::move(entities)));
  return chunk;
}

// Turns the options into the player's compound. The tag types are part of the format: position in
// doubles, rotation in floats with yaw before pitch, and flags in single bytes.
NbtTag player_data(const PlayWorldOptions& options) {
  std::vector<NbtTag> inventory;
  for (const PlayItem& item : options.inventory) {
    inventory.push_back(Compound{{"Slot", NbtTag(item.slot)}, {"id", str(item.id)}, {"count", NbtTag(item.count)}});
  }
  Compound equipment;
  // Equipment is keyed by the option's own key and not by a slot number, and each piece has a
  // count of 1.
  for (const auto& [key, id] : options.equipment) equipment.put(key, Compound{{"id", str(id)}, {"count", NbtTag(1)}});
  const auto& [x, y, z] = options.position;
  // Taken ahead of the move for the same reason as the entity type in `chunk_at`.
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

}  // namespace

// Starts from the default options and replaces just what ties the player and chunks to the meadow.
// Layout, build height, spawn and chunk range belong together; inventory, game mode and the rest
// keep their defaults for the caller to change.
PlayWorldOptions meadow_world() {
  PlayWorldOptions options;
  options.layout = PlayLayout::Meadow;
  options.build_height = meadow::kBuildHeight;
  options.position = meadow::kSpawn;
  options.first_chunk = meadow::kFirstChunk;
  options.last_chunk = meadow::kLastChunk;
  return options;
}

std::filesystem::path write_play_world(const std::filesystem::path& folder, const PlayWorldOptions& options) {
  WorldBuilder builder(folder);
  Compound data = WorldBuilder::level_data();
  data.put("GameType", NbtTag(options.game_mode));
  data.put("difficulty_settings", Compound{{"difficulty", str(options.difficulty)},
                                           {"hardcore", NbtTag(std::int8_t{0})},
                                           {"locked", NbtTag(std::int8_t{0})}});
  // Called before `data.build()`, so that anything it adds to `data` would still reach the level
  // document.
  write_single_player(folder, data, player_data(options));
  builder.level(data.build());
  builder.document(
      "data/voxelmoor/game_rules.dat",
      WorldBuilder::document_root(Compound{
          {"natural_health_regeneration", NbtTag(static_cast<std::int8_t>(options.natural_regeneration ? 1 : 0))}}));
  // Both ends are included and the same range serves x and z, so the world is a square: -2 to 1
  // gives 4 * 4 = 16 chunks. A last chunk below the first gives none.
  for (std::int32_t cx = options.first_chunk; cx <= options.last_chunk; ++cx) {
    for (std::int32_t cz = options.first_chunk; cz <= options.last_chunk; ++cz)
      builder.chunk(cx, cz, chunk_at(cx, cz, options));
  }
  builder.write();
  return folder;
}

// Supplies the generator settings and the weather, which `write_play_world` does not set. The seed
// is a constant, so each world written this way has the same one, and the weather starts with rain
// and thunder off.
void write_play_dimension_data(const std::filesystem::path& folder) {
  const Compound noise{{"type", str("voxelmoor:noise")}, {"settings", str("voxelmoor:overworld")}};
  WorldBuilder builder(folder);
  builder.document(
      "data/voxelmoor/world_gen_settings.dat",
      WorldBuilder::document_root(Compound{
          {"seed", NbtTag(std::int64_t{1234})},
          {"dimensions",
           Compound{{"voxelmoor:overworld", Compound{{"type", str("voxelmoor:overworld")}, {"generator", noise}}}}}}));
  builder.document("data/voxelmoor/weather.dat",
                   WorldBuilder::document_root(Compound{{"clear_weather_time", NbtTag(std::int32_t{30'000})},
                                                        {"rain_time", NbtTag(std::int32_t{0})},
                                                        {"thunder_time", NbtTag(std::int32_t{0})},
                                                        {"raining", NbtTag(std::int8_t{0})},
                                                        {"thundering", NbtTag(std::int8_t{0})}}));
}

// Puts three dropped items and one experience orb into a single entity chunk, picked by the
// position of kDirt. The other positions must lie in that same chunk, because nothing here sorts
// entities by chunk.
void write_play_entities(const std::filesystem::path& folder) {
  using namespace play_entities;
  const auto at = [](const std::array<double, 3>& p) {
    return list(TagId::Double, {NbtTag(p[0]), NbtTag(p[1]), NbtTag(p[2])});
  };
  // Makes the UUIDs differ: the other three numbers are the same for each entity, so the first
  // must not repeat. The lambda below captures it by reference, so each call moves it on.
  std::int32_t next_uuid = 1;
  const auto item = [&](const std::array<double, 3>& p, std::string_view id) -> NbtTag {
    return Compound{{"id", str("voxelmoor:item")},
                    {"Pos", at(p)},
                    {"UUID", NbtTag(NbtIntArray{next_uuid++, 0x51ED, 0x17E, 0x4})},
                    {"OnGround", NbtTag(std::int8_t{1})},
                    {"Age", NbtTag(std::int16_t{0})},
                    {"PickupDelay", NbtTag(std::int16_t{0})},
                    {"Item", Compound{{"id", str(id)}, {"count", NbtTag(std::int32_t{1})}}}};
  };
  // A braced list is evaluated from left to right, so dirt, apple and pickaxe get 1, 2 and 3, and
  // the orb gets 4. New entities are best added at the end to keep these numbers.
  std::vector<NbtTag> entities{item(kDirt, "voxelmoor:dirt"), item(kApple, "voxelmoor:apple"),
                               item(kPickaxe, "voxelmoor:stone_pickaxe")};
  entities.push_back(Compound{{"id", str("voxelmoor:experience_orb")},
                              {"Pos", at(kOrb)},
                              {"UUID", NbtTag(NbtIntArray{next_uuid++, 0x51ED, 0x17E, 0x4})},
                              {"OnGround", NbtTag(std::int8_t{1})},
                              {"Value", NbtTag(std::int16_t{7})}});
  // `floor` must come before the cast, which cuts towards zero: -0.5 has to become block -1 and
  // chunk -1, but a cast alone would give block 0 and chunk 0.
  const std::int32_t cx = static_cast<std::int32_t>(std::floor(kDirt[0])) >> 4;
  const std::int32_t cz = static_cast<std::int32_t>(std::floor(kDirt[2])) >> 4;
  WorldBuilder builder(folder);
  // The chunk is named twice, here and in its Position tag, and both must agree.
  builder.entity_chunk(cx, cz,
                       Compound{{"DataVersion", NbtTag(kDataVersion)},
                                {"Position", NbtTag(NbtIntArray{cx, cz})},
                                {"Entities", list(TagId::Compound, std::move(entities))}});
  builder.write();
}

}  // namespace loam::testing
