#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/position.h"
#include "testing/game_folder.h"

namespace loam::testing {

// The path of a block, fluid or game-event tag file of the client archive's own data.
std::string data_tag_path(std::string_view registry, std::string_view path);

// A synthetic installation from which a saved world opens for play: the registry
// classes, blockstate assets of the blocks they name, every block, fluid, game-event and enchantment
// tag the opening resolves, and the three tools' block transformers. It holds no loot tables, so the
// opening reports its first twenty missing ones as "loot issue: " lines. Tests break one piece by leaving its
// archive entry out (and may add their own in its place).
GameFolderBuilder play_installation(const std::set<std::string, std::less<>>& left_out = {});

// The overworld's build height: y from `min_y`, `height` blocks up (both multiples of 16).
struct PlayBuildHeight {
  std::int32_t min_y = 0;
  std::int32_t height = 64;
};

// `play_installation` made playable and drawable: an overworld of the build height given, with sky
// light; the GUI assets with an ASCII font sheet whose letters and digits read as text; cube models
// and textures of every block of the play and meadow worlds, a torch, water and lava with their still
// and flowing textures; a block loot table for every built-in name (each block drops itself; grass
// drops dirt, diamond ore a diamond, snow a snowball); the pickaxe, shovel and axe tags of its blocks;
// and a few sounds (click, stone break, hurt, fire going out, orb pickup) as Ogg Vorbis files.
GameFolderBuilder rich_play_installation(PlayBuildHeight build_height = {});

// The size of a whole game's installation, counted beside what `rich_play_installation` holds.
struct InstallationSize {
  std::size_t blocks = 0;  // plain blocks, each with its blockstate document, model and textures
  std::size_t items = 0;   // items of the registry without a block
};
inline constexpr InstallationSize kWholeGame{.blocks = 1100, .items = 1300};

// The name (without namespace) of `full_play_installation`'s `index`-th extra block: "stratum_0042".
std::string full_installation_block(std::size_t index);

// `rich_play_installation` grown to `size`, so that opening it costs what opening a whole game costs:
// every extra block in the registry classes, drawn through one of the shapes most of a game's blocks
// take (one texture on every face, a column's ends and side, a bottom, a top and sides), its blockstate
// naming one to four weighted, turned variants of its model; every texture 16 by 16 with a pattern of
// its own hashed from its name rather than one colour; every entry of the client archive deflated, as
// a game's are.
GameFolderBuilder full_play_installation(PlayBuildHeight build_height = {}, InstallationSize size = kWholeGame);

// Gives `game` (a `rich_play_installation` or `full_play_installation` of `build_height`) an overworld
// sky: the dimension named by a definition of its own whose inline type carries the build height, the
// sky, fog and water fog colours, a full moon, stars faint enough to show by day, and the day timeline
// on the day clock (the Sun, Moon and stars turning, a sunrise glow fading); the plains biome the play
// world's sections name, with colours of its own; the Sun's texture, the Moon's eight, and the rain's
// and snow's.
GameFolderBuilder& add_play_sky(GameFolderBuilder& game, PlayBuildHeight build_height = {});

// Reads one line of text drawn in `rich_play_installation`'s font (every character 4 GUI pixels
// apart, its glyph 3 by 5): `inked(x, y)` tells whether a GUI pixel holds the text's colour; the
// first glyph's top left is (`left`, `top`), and the line is `width` pixels long. Letters read as
// capitals, blank cells as spaces (trailing ones dropped), glyphs of no known character as '?'; the
// box the font draws for a character without a glyph reads as '0', its twin.
std::string read_play_text(const std::function<bool(std::int32_t, std::int32_t)>& inked, std::int32_t left,
                           std::int32_t top, std::int32_t width);

// The places of the play world, in world block coordinates. The ground is grass at y 12 (dirt below,
// stone from y 0 to 9), so a player stands at y 13; hills rise in the north-west corner.
namespace play_world {

inline constexpr std::int32_t kGroundTop = 12;
inline constexpr std::int32_t kStandY = kGroundTop + 1;
// Where the saved player stands by default, facing south (+z).
inline constexpr std::array<double, 3> kSpawn{0.5, 13.0, 0.5};
// A pond of still water, x 3..7 and z -2..2, from y 9 to 12 (four deep) over stone.
inline constexpr IVec3 kPondMin{3, 9, -2};
inline constexpr IVec3 kPondMax{7, 12, 2};
// One layer of lava at y 12, x -7..-5 and z -7..-5.
inline constexpr IVec3 kLavaMin{-7, 12, -7};
inline constexpr IVec3 kLavaMax{-5, 12, -5};
// Bare stone at y 12, x -7..-5 and z 5..7, to fall on.
inline constexpr IVec3 kStonePadMin{-7, 12, 5};
inline constexpr IVec3 kStonePadMax{-5, 12, 7};
// A room of oak planks: walls x 10..16 and z 10..16 from y 13 to 16, roofed at y 17, with a torch and
// a chest inside.
inline constexpr IVec3 kRoomMin{10, 13, 10};
inline constexpr IVec3 kRoomMax{16, 17, 16};
inline constexpr IVec3 kRoomCentre{13, 13, 13};
inline constexpr IVec3 kRoomTorch{11, 13, 11};
inline constexpr IVec3 kChest{15, 13, 15};
// A diamond ore block standing on the grass two blocks south of the spawn.
inline constexpr IVec3 kOre{0, 13, 2};
// Sand at y 15 over two cells of air, beside a stone block that stands on a stone column.
inline constexpr IVec3 kSand{-3, 15, 0};
inline constexpr IVec3 kSandNeighbour{-2, 15, 0};
// A snow layer on the grass next to a torch, and farmland with nothing on it.
inline constexpr IVec3 kSnow{2, 13, -5};
inline constexpr IVec3 kSnowTorch{1, 13, -5};
inline constexpr IVec3 kFarmland{5, 12, 6};
// The chunks written: x and z from -2 to 1.
inline constexpr std::int32_t kFirstChunk = -2;
inline constexpr std::int32_t kLastChunk = 1;

}  // namespace play_world

// The meadow: a world shaped like one a player has lived in, without a light source, so that every
// face is lit by the sky alone. Grass at y 64 (dirt below, stone down to the bottom of the world),
// stone hills in the west, gentle grass hills in the south.
namespace meadow {

inline constexpr std::int32_t kGroundTop = 64;
inline constexpr std::int32_t kStandY = kGroundTop + 1;
// Where the saved player stands by default, facing south (+z).
inline constexpr std::array<double, 3> kSpawn{3.5, kStandY, 0.5};
// The grass two blocks ahead of the spawn.
inline constexpr IVec3 kLawn{3, kGroundTop, 2};
// A stone wall two blocks high along x 0..7 at z 4, in chunk (0, 0); its lower block ahead of the spawn.
inline constexpr IVec3 kWallMin{0, kStandY, 4};
inline constexpr IVec3 kWallMax{7, kStandY + 1, 4};
inline constexpr IVec3 kWallFoot{3, kStandY, 4};
// A pond of still water four deep, x 8..12 and z -8..-5.
inline constexpr IVec3 kPondMin{8, kGroundTop - 3, -8};
inline constexpr IVec3 kPondMax{12, kGroundTop, -5};
// An oak with persistent leaves: its log from y 65 to 68, leaves round its top.
inline constexpr IVec3 kTreeFoot{-4, kStandY, 6};
inline constexpr std::int32_t kTrunkHeight = 4;
// A chest and a bottom stone slab on the grass near the spawn, and a furnace far from it.
inline constexpr IVec3 kChest{-4, kStandY, -3};
inline constexpr IVec3 kSlab{-2, kStandY, 2};
inline constexpr IVec3 kFurnace{-20, kStandY, -20};
// The chunks written: x and z from -3 to 2, with every section of the build height.
inline constexpr std::int32_t kFirstChunk = -3;
inline constexpr std::int32_t kLastChunk = 2;
inline constexpr PlayBuildHeight kBuildHeight{-64, 384};

}  // namespace meadow

enum class PlayLayout : std::uint8_t {
  Places,  // the places of `play_world`, with their torches
  Meadow,  // the places of `meadow`
};

// One saved stack of the player's inventory or the chest.
struct PlayItem {
  std::int8_t slot = 0;
  std::string id;  // "voxelmoor:apple"
  std::int32_t count = 1;
};

// The saved world and its single player.
struct PlayWorldOptions {
  PlayLayout layout = PlayLayout::Places;
  // Must be the installation's: every section of it is written.
  PlayBuildHeight build_height;
  std::string difficulty = "normal";  // peaceful, easy, normal or hard
  bool natural_regeneration = true;
  std::int32_t game_mode = 0;
  std::array<double, 3> position = play_world::kSpawn;
  float yaw = 0.0f, pitch = 0.0f;  // degrees
  float health = 20.0f;
  std::int32_t food = 20;
  float saturation = 5.0f;
  std::vector<PlayItem> inventory;
  // Worn items by equipment key ("head", "chest", "legs", "feet", "offhand") and item id.
  std::vector<std::pair<std::string, std::string>> equipment;
  std::vector<PlayItem> chest{{0, "voxelmoor:apple", 3}, {1, "voxelmoor:coal", 5}};
  // The chunks written, x and z from `first_chunk` to `last_chunk`. Outside the square of the places
  // above the ground rolls in long hills, for a world of a real view's size.
  std::int32_t first_chunk = play_world::kFirstChunk;
  std::int32_t last_chunk = play_world::kLastChunk;
};

// The meadow of `meadow` with its player at the spawn, its chunks and build height.
PlayWorldOptions meadow_world();

// The entities `write_play_entities` saves, in the spawn's chunk ahead of the player: a dirt block
// item, an apple and a stone pickaxe lying on the grass, and an experience orb beyond them, far enough
// that it does not drift to the player.
namespace play_entities {

inline constexpr std::array<double, 3> kDirt{1.5, 13.0, 4.5};
inline constexpr std::array<double, 3> kApple{3.5, 13.0, 6.5};
inline constexpr std::array<double, 3> kPickaxe{2.5, 13.0, 8.5};
inline constexpr std::array<double, 3> kOrb{1.5, 13.0, 12.5};

}  // namespace play_entities

// Writes the play world into `folder`: level.dat with the options' difficulty, the game rules, the
// player's file and the chunks of terrain (16 unless the options widen them), with block entities and
// the sky and block light of their blocks, as a game that had lit them would have saved them: sky
// light 15 above the ground, less by one a block through water and leaves, 0 inside solid blocks.
// Returns `folder`.
std::filesystem::path write_play_world(const std::filesystem::path& folder, const PlayWorldOptions& options = {});

// Adds to the world written into `folder` by `write_play_world` what a game saves of its dimensions
// beside it: the world-generation settings (a seed, and the overworld of the type "voxelmoor:overworld"
// with a noise generator) and clear weather for a game day and more, so that the weather of
// `add_play_sky`'s overworld runs and tints its sky.
void write_play_dimension_data(const std::filesystem::path& folder);

// Adds the entities of `play_entities` to the world written into `folder` by `write_play_world`, in
// the entity storage of the spawn's chunk, as a game that saved them there would have.
void write_play_entities(const std::filesystem::path& folder);

}  // namespace loam::testing
