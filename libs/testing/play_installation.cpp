/*
 * Builds fake game folders for tests: a small one with bare blockstates and the tags of
 * base_entries, and a rich one with textures, models, loot tables, sounds and more registry
 * entries. rich_installation collects the client files in one map, where a later write replaces an
 * earlier one, then hands them to a GameFolderBuilder; the rich and full builders differ in size
 * and zip method. add_play_sky puts a day cycle and sky textures on top of a builder already
 * filled. Separately, readable_ascii_sheet draws a font from kGlyphs, and read_play_text reads
 * drawn text back by the same table.
 */
#include "testing/play_installation.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "gamedata/loot/loot_json.h"
#include "testing/gui_asset_fixture.h"
#include "testing/ogg_vorbis.h"
#include "testing/png.h"
#include "testing/registry_archive.h"
#include "testing/sound_folder.h"

namespace loam::testing {

namespace {

// Each name gets a blockstate file of `{}` in base_entries. rich_installation then replaces all of
// them but air's, because the other eight are also in kCubeBlocks.
constexpr std::array<std::string_view, 9> kBlocks = {"air",        "stone", "dirt",    "grass_block", "oak_log",
                                                     "stone_slab", "chest", "furnace", "wool"};

// Tag name and its values.
struct TagFile {
  std::string_view path;
  // JSON array text that goes into the file as it is, so the names inside it need their own
  // quotes.
  std::string_view values;
};

// The length is written out, so a new row needs it raised; a length above the number of rows would
// leave blank rows, which base_entries would turn into files named just `.json`.
constexpr std::array<TagFile, 31> kBlockTags = {{
    {"blocks_motion_in_heightmap", R"(["stone","dirt","grass_block","oak_log"])"},
    {"blocks_motion_in_heightmap_no_leaves", R"(["stone","dirt","grass_block"])"},
    {"climbable", "[]"},
    {"occludes_vibration_signals", R"(["wool"])"},
    {"dampens_vibrations", R"(["wool"])"},
    {"vibration_resonators", "[]"},
    {"washed_away_by_fluids", "[]"},
    {"mineable/pickaxe", R"(["stone","furnace"])"},
    {"mineable/axe", R"(["oak_log","chest"])"},
    {"mineable/shovel", R"(["dirt","grass_block"])"},
    {"mineable/hoe", "[]"},
    {"fire", "[]"},
    {"prevents_nearby_leaf_decay", R"(["oak_log"])"},
    {"fences", "[]"},
    {"wooden_fences", "[]"},
    {"shulker_boxes", "[]"},
    {"suppresses_bounce", R"(["wool"])"},
    {"maintains_farmland", "[]"},
    {"grows_crops", "[]"},
    {"supports_crops", "[]"},
    {"cannot_support_snow_layer", "[]"},
    {"support_override_snow_layer", "[]"},
    {"snow", "[]"},
    {"enables_bubble_column_drag_down", "[]"},
    {"enables_bubble_column_push_up", "[]"},
    {"invalid_spawn_inside", "[]"},
    {"default_immune_to", "[]"},
    {"strippable", R"(["oak_log"])"},
    {"logs", R"(["oak_log"])"},
    {"wool", R"(["wool"])"},
    {"dirt", R"(["dirt","grass_block"])"},
}};

constexpr std::array<std::string_view, 12> kOtherMiningTags = {
    "incorrect_for_wooden_tool",     "incorrect_for_stone_tool",    "incorrect_for_copper_tool",
    "incorrect_for_iron_tool",       "incorrect_for_gold_tool",     "incorrect_for_diamond_tool",
    "incorrect_for_netherite_tool",  "sword_instantly_mines",       "sword_efficient",
    "shears_extreme_breaking_speed", "shears_major_breaking_speed", "shears_minor_breaking_speed",
};

// fmt prints a doubled brace as a single one, so `["wool"]` gives `{"values":["wool"]}`.
std::string tag_document(std::string_view values) { return fmt::format(R"({{"values":{}}})", values); }

}  // namespace

// Gives the key under which a tag is stored here, so a test can name the same entry: `block` and
// `mineable/axe` give data/voxelmoor/tags/block/mineable/axe.json.
std::string data_tag_path(std::string_view registry, std::string_view path) {
  return fmt::format("data/voxelmoor/tags/{}/{}.json", registry, path);
}

namespace {

std::map<std::string, std::string> base_entries() {
  std::map<std::string, std::string> entries;
  for (std::string_view block : kBlocks) entries[fmt::format("assets/voxelmoor/blockstates/{}.json", block)] = "{}";
  for (const TagFile& tag : kBlockTags) entries[data_tag_path("block", tag.path)] = tag_document(tag.values);
  for (std::string_view tag : kOtherMiningTags) entries[data_tag_path("block", tag)] = tag_document("[]");
  entries[data_tag_path("fluid", "water")] = tag_document(R"(["water","flowing_water"])");
  entries[data_tag_path("fluid", "bubble_column_can_occupy")] = tag_document(R"(["#water"])");
  entries[data_tag_path("game_event", "vibrations")] = tag_document(R"(["step"])");
  entries[data_tag_path("game_event", "ignore_vibrations_sneaking")] = tag_document(R"(["step"])");
  entries[data_tag_path("enchantment", "tooltip_order")] = tag_document("[]");
  entries[data_tag_path("enchantment", "curse")] = tag_document("[]");
  entries["data/voxelmoor/block_transformer/axe.json"] = R"([{"block_state_provider":{"id":"oak_log"}}])";
  entries["data/voxelmoor/block_transformer/shovel.json"] = R"([{"block_state_provider":{"id":"dirt"}}])";
  entries["data/voxelmoor/block_transformer/hoe.json"] = R"([{"block_state_provider":{"id":"dirt"}}])";
  return entries;
}

}  // namespace

// `left_out` holds full entry names, such as data_tag_path("block", "wool") returns. It is matched
// against base_entries alone: what RegistryArchive adds is not filtered, and a name that matches
// nothing has no effect.
GameFolderBuilder play_installation(const std::set<std::string, std::less<>>& left_out) {
  GameFolderBuilder game;
  RegistryArchive(RegistryTables::small()).add_to(game);
  for (const auto& [name, contents] : base_entries()) {
    if (!left_out.contains(name)) game.client_entry(name, contents);
  }
  return game;
}

namespace {

// Rows of a 3 by 5 glyph, top first, '#' inked.
struct Glyph {
  // A capital, a digit or one of six signs. The sheet looks a small letter up by its capital, and
  // read_play_text gives this character back, so text comes out in capitals.
  char code;
  // A row needs three characters, because the sheet reads columns 0 to 2 of it without checking
  // the length.
  std::array<std::string_view, 5> rows;
};

// No two glyphs may share a shape, or read_play_text would give the first of them for both.
constexpr std::array<Glyph, 42> kGlyphs = {{
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", ".##", "..#", "###"}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", "..#", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {".##", "#..", "#..", "#..", ".##"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'J', {"..#", "..#", "..#", "#.#", ".#."}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}}, {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}}, {'P', {"##.", "#.#", "##.", "#..", "#.."}},
    {'Q', {".#.", "#.#", "#.#", "###", ".##"}}, {'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {'S', {".##", "#..", ".#.", "..#", "##."}}, {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}}, {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#.#", "#.#", "###", "###", "#.#"}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}}, {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'.', {"...", "...", "...", "...", ".#."}}, {':', {"...", ".#.", "...", ".#.", "..."}},
    {'-', {"...", "...", "###", "...", "..."}}, {'/', {"..#", "..#", ".#.", "#..", "#.."}},
    {'(', {".#.", "#..", "#..", "#..", ".#."}}, {')', {".#.", "..#", "..#", "..#", ".#."}},
}};

}  // namespace

// Walks from left to right, reading the character at x and moving on by its advance. `inked` is
// asked in units of one glyph pixel, and `top` is the first row of the glyphs. The result has '?'
// where no glyph matches; spaces at the end are dropped, those at the start are kept.
std::string read_play_text(const std::function<bool(std::int32_t, std::int32_t)>& inked, std::int32_t left,
                           std::int32_t top, std::int32_t width) {
  // A glyph's advance is its inked width and one more, as the font's reader measures it; a space is 4.
  const auto glyph_width = [](const Glyph& glyph) {
    std::int32_t columns = 0;
    // rfind gives npos for a row without ink, and adding 1 wraps it to 0, so such rows do not
    // widen the glyph. The full stop has ink only in column 1 of its last row, so its width is 2.
    for (std::string_view row : glyph.rows) columns = std::max(columns, static_cast<std::int32_t>(row.rfind('#') + 1));
    return columns;
  };
  std::string text;
  // A full three-column cell must fit, even for a narrow glyph: a `width` of 8 has room for cells
  // at offsets 0 and 4, while a lone full stop in a width of 2 is not read.
  for (std::int32_t x = left; x + 3 <= left + width;) {
    bool blank = true;
    for (std::int32_t row = 0; row < 5; ++row)
      for (std::int32_t column = 0; column < 3; ++column) blank = blank && !inked(x + column, top + row);
    if (blank) {
      text += ' ';
      x += 4;
      continue;
    }
    // The widest glyph whose columns match: a narrow one's cell reaches into the next character.
    const Glyph* read = nullptr;
    for (const Glyph& glyph : kGlyphs) {
      const std::int32_t columns = glyph_width(glyph);
      bool same = true;
      for (std::int32_t row = 0; row < 5; ++row) {
        for (std::int32_t column = 0; column < columns; ++column) {
          const bool ink = glyph.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == '#';
          same = same && ink == inked(x + column, top + row);
        }
      }
      // A drawn C also matches the '(' glyph, whose two columns equal the first two of C; taking
      // the wider one gives C. A drawn '(' is followed by a blank column, the gap, so C does not
      // match there.
      if (same && (read == nullptr || columns > glyph_width(*read))) read = &glyph;
    }
    text += read != nullptr ? read->code : '?';
    x += (read != nullptr ? glyph_width(*read) : 3) + 1;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

namespace {

// The ASCII sheet: 16 by 16 cells of 8 pixels, a letter's glyph for both of its cases, an outlined box
// for every other printable character, so that drawn text can be read and measured.
std::vector<std::uint8_t> readable_ascii_sheet() {
  constexpr std::uint32_t kSize = 128;
  std::vector<std::uint8_t> pixels(kSize * kSize * 4, 0);
  auto ink = [&](std::uint32_t x, std::uint32_t y) {
    for (int channel = 0; channel < 4; ++channel) pixels[(y * kSize + x) * 4 + channel] = 255;
  };
  // Starts after the space, whose cell stays blank, and ends at 126. Code 65 ('A') goes to column
  // 1 of row 4, which is pixel (8, 32).
  for (std::uint32_t code = 33; code < 127; ++code) {
    const std::uint32_t left = (code % 16) * 8, top = (code / 16) * 8;
    // Only the lookup uses the capital; the cell is still the small letter's own, so 'a' (97) gets
    // the A glyph at pixel (8, 48).
    const char upper = code >= 'a' && code <= 'z' ? static_cast<char>(code - 'a' + 'A') : static_cast<char>(code);
    const Glyph* glyph = nullptr;
    for (const Glyph& g : kGlyphs) {
      if (g.code == upper) glyph = &g;
    }
    if (glyph == nullptr) {
      // The box covers the same 3 by 5 pixels as a glyph, so an unlisted character measures as
      // wide as a full letter.
      for (std::uint32_t i = 0; i < 3; ++i) {
        ink(left + i, top + 2);
        ink(left + i, top + 6);
      }
      for (std::uint32_t j = 2; j <= 6; ++j) {
        ink(left, top + j);
        ink(left + 2, top + j);
      }
      continue;
    }
    for (std::uint32_t row = 0; row < 5; ++row) {
      for (std::uint32_t column = 0; column < 3; ++column) {
        // The ink starts two pixels below the top of the cell, so the `top` given to
        // read_play_text is that row and not the top of the cell.
        if (glyph->rows[row][column] == '#') ink(left + column, top + 2 + row);
      }
    }
  }
  return encode_png(kSize, kSize, pixels);
}

struct PlayBlock {
  std::string_view name;
  std::array<std::uint8_t, 4> colour;
};

// The blocks of the play world drawn as plain cubes, each with its own colour.
constexpr std::array<PlayBlock, 14> kCubeBlocks = {{
    {"stone", {125, 125, 125, 255}},
    {"dirt", {134, 96, 67, 255}},
    {"grass_block", {95, 159, 53, 255}},
    {"sand", {219, 207, 163, 255}},
    {"oak_planks", {162, 130, 78, 255}},
    {"oak_log", {109, 85, 50, 255}},
    {"diamond_ore", {60, 60, 60, 255}},
    {"chest", {155, 110, 40, 255}},
    {"furnace", {100, 100, 100, 255}},
    {"wool", {233, 236, 236, 255}},
    {"farmland", {81, 52, 30, 255}},
    {"snow", {249, 254, 254, 255}},
    {"oak_leaves", {60, 120, 40, 255}},
    {"stone_slab", {160, 160, 160, 255}},
}};

// A whole cube whose bottom, top and sides name the texture slots given; its particle is the sides'.
std::string cube_model(std::string_view down, std::string_view up, std::string_view side) {
  // The arguments are slot names, not textures: each becomes a `#name` reference that the textures
  // of a child model fill in. cube_model("end", "end", "side") thus asks its children for `end`
  // and `side`, the slots add_full_block gives for a column. The side slot is used five times, for
  // four faces and the particle.
  return fmt::format(
      R"({{"textures":{{"particle":"#{2}"}},"elements":[{{"from":[0,0,0],"to":[16,16,16],"faces":{{)"
      R"("down":{{"texture":"#{0}","cullface":"down"}},"up":{{"texture":"#{1}","cullface":"up"}},)"
      R"("north":{{"texture":"#{2}","cullface":"north"}},"south":{{"texture":"#{2}","cullface":"south"}},)"
      R"("west":{{"texture":"#{2}","cullface":"west"}},"east":{{"texture":"#{2}","cullface":"east"}}}}}}]}})",
      down, up, side);
}

constexpr std::string_view kTorchModel =
    R"({"textures":{"particle":"#torch"},"elements":[{"from":[7,0,7],"to":[9,10,9],"faces":{)"
    R"("down":{"texture":"#torch"},"up":{"texture":"#torch"},"north":{"texture":"#torch"},)"
    R"("south":{"texture":"#torch"},"west":{"texture":"#torch"},"east":{"texture":"#torch"}}}]})";

std::string single_variant(std::string_view model) {
  return fmt::format(R"({{"variants":{{"":{{"model":"voxelmoor:block/{}"}}}}}})", model);
}

// One pool, one roll and one entry, with no condition written. The item can differ from the block,
// as rich_installation uses for grass_block, diamond_ore and snow.
std::string self_drop(std::string_view item) {
  return fmt::format(R"({{"type":"voxelmoor:block","pools":[{{"rolls":1,"entries":[{{"type":"voxelmoor:item",)"
                     R"("name":"voxelmoor:{}"}}]}}]}})",
                     item);
}

struct DamageType {
  std::string_view name;
  // Goes into the JSON without quotes, so the text must be a valid number there; `effects` gets
  // its quotes from the format string.
  std::string_view exhaustion;
  std::string_view effects;
};

constexpr std::array<DamageType, 9> kDamageTypes = {{
    {"lava", "0.1", "burning"},
    {"in_fire", "0.1", "burning"},
    {"campfire", "0.1", "burning"},
    {"hot_floor", "0.1", "burning"},
    {"on_fire", "0.0", "burning"},
    {"drown", "0.0", "drowning"},
    {"fall", "0.0", "hurt"},
    {"magic", "0.0", "hurt"},
    {"starve", "0.0", "hurt"},
}};

// The member lists name types from kDamageTypes, and `no_knockback` has all nine. A new damage
// type must also be added to each list that should cover it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kDamageTypeTags = {{
    {"is_fall", R"(["fall"])"},
    {"is_fire", R"(["lava","in_fire","on_fire","campfire","hot_floor"])"},
    {"no_knockback", R"(["lava","fall","drown","magic","starve","in_fire","on_fire","campfire","hot_floor"])"},
    {"bypasses_armor", R"(["fall","drown","magic","starve"])"},
    {"bypasses_effects", R"(["starve"])"},
    {"bypasses_cooldown", "[]"},
    {"bypasses_enchantments", "[]"},
    {"bypasses_invulnerability", "[]"},
    {"bypasses_resistance", "[]"},
}};

SoundSpec sound_file(std::string name) {
  SoundSpec spec;
  spec.name = std::move(name);
  return spec;
}

// This is 32-bit FNV-1a. Unlike std::hash, its result does not depend on the standard library, so
// a name keeps its texture everywhere. The unsigned cast keeps bytes above 127 from being
// sign-extended into the upper bits.
std::uint32_t name_hash(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// A 16 by 16 texture of its own: a base colour from the name, each pixel lighter or darker by a hash of
// its place, with a few darker specks, as a game's stone, ore and soil textures are.
std::vector<std::uint8_t> detailed_png(std::string_view name) {
  const std::uint32_t seed = name_hash(name);
  std::vector<std::uint8_t> pixels(16 * 16 * 4);
  for (std::uint32_t i = 0; i < 256; ++i) {
    // Mixes the pixel's index into the seed, so the value depends on nothing but the name and the
    // place; the shift then folds high bits into the low ones.
    std::uint32_t h = (seed ^ (i * 0x9E3779B1u)) * 0x85EBCA77u;
    h ^= h >> 13;
    // One shade serves all three colour channels, so it makes a pixel lighter or darker: -24 to
    // 23, and 40 lower for about one pixel in 11.
    const int shade = static_cast<int>(h % 48) - 24 - (h % 11 == 0 ? 40 : 0);
    for (std::uint32_t channel = 0; channel < 3; ++channel) {
      // One byte of the seed, halved and raised into 64 to 191. With the shade the sum runs from 0
      // to 214, so the clamp has an effect only if these constants change.
      const int base = static_cast<int>((seed >> (channel * 8)) & 0xFF) / 2 + 64;
      pixels[i * 4 + channel] = static_cast<std::uint8_t>(std::clamp(base + shade, 0, 255));
    }
    pixels[i * 4 + 3] = 255;
  }
  return encode_png(16, 16, pixels);
}

// The blockstate, model and textures of the `index`-th extra block.
void add_full_block(std::map<std::string, std::vector<std::uint8_t>>& client, std::size_t index) {
  // Everything follows from `index`, so the same index gives the same files. The parent models
  // named below are written by rich_installation, cube_all in any case and the other two when
  // extra blocks are asked for.
  const std::string name = full_installation_block(index);
  const auto text = [&client](std::string entry, std::string_view contents) {
    client[std::move(entry)] = std::vector<std::uint8_t>(contents.begin(), contents.end());
  };
  std::vector<std::pair<std::string_view, std::string>> textures;
  std::string_view parent;
  // The slot names must be those the parent model refers to. Index 4 leaves a remainder of 1, so
  // stratum_0004 is a column with the texture stratum_0004_top on its ends and stratum_0004 on its
  // sides.
  switch (index % 3) {
    case 0:
      parent = "cube_all";
      textures = {{"all", name}};
      break;
    case 1:
      parent = "cube_column";
      textures = {{"end", name + "_top"}, {"side", name}};
      break;
    default:
      parent = "cube_bottom_top";
      textures = {{"bottom", name + "_bottom"}, {"top", name + "_top"}, {"side", name}};
      break;
  }
  std::string slots;
  for (const auto& [slot, texture] : textures) {
    slots += fmt::format(R"({}"{}":"voxelmoor:block/{}")", slots.empty() ? "" : ",", slot, texture);
    client[fmt::format("assets/voxelmoor/textures/block/{}.png", texture)] = detailed_png(texture);
  }
  text(fmt::format("assets/voxelmoor/models/block/{}.json", name),
       fmt::format(R"({{"parent":"voxelmoor:block/{}","textures":{{{}}}}})", parent, slots));
  std::string variants;
  // One to four variants of the same model, a quarter turn apart, with the unturned one weighted
  // 4: index 2 gives turns of 0, 90 and 180 with weights 4, 1 and 1.
  const std::size_t turns = 1 + index % 4;
  for (std::size_t turn = 0; turn < turns; ++turn) {
    variants += fmt::format(R"({}{{"model":"voxelmoor:block/{}","y":{},"weight":{}}})", turn == 0 ? "" : ",", name,
                            turn * 90, turn == 0 ? 4 : 1);
  }
  text(fmt::format("assets/voxelmoor/blockstates/{}.json", name),
       fmt::format(R"({{"variants":{{"":[{}]}}}})", variants));
}

// Starts from the small tables that play_installation uses, so the rich game keeps their entries
// and adds its own. Each added field is the name in capitals: grass_block becomes GRASS_BLOCK.
RegistryTables rich_tables() {
  RegistryTables tables = RegistryTables::small();
  for (std::string_view name : {"dirt", "grass_block", "sand", "oak_planks", "diamond_ore", "torch", "chest"}) {
    std::string field(name);
    for (char& c : field) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    tables.items.push_back({.field = field, .name = std::string(name), .form = ItemForm::Block, .block_item = true});
  }
  for (std::string_view name :
       {"diamond", "coal", "apple", "snowball", "stone_pickaxe", "water_bucket", "iron_boots"}) {
    std::string field(name);
    for (char& c : field) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    tables.items.push_back({.field = field, .name = std::string(name)});
  }
  for (std::string_view name :
       {"sand", "water", "lava", "oak_planks", "diamond_ore", "torch", "snow", "farmland", "oak_leaves"}) {
    std::string field(name);
    for (char& c : field) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    tables.blocks.push_back({.field = field, .name = std::string(name), .form = BlockForm::Plain});
  }
  return tables;
}

}  // namespace

// Pads to at least four digits, so 7 gives stratum_0007. rich_installation uses it for the
// registry and add_full_block for the files, which keeps the two in step.
std::string full_installation_block(std::size_t index) { return fmt::format("stratum_{:04}", index); }

namespace {

GameFolderBuilder rich_installation(PlayBuildHeight build_height, InstallationSize size, ZipMethod method) {
  // Order matters from here on: the GUI fixture's entries come first, base_entries over them and
  // the play world's files last, each replacing earlier contents under the same name.
  std::map<std::string, std::vector<std::uint8_t>> client;
  const GuiAssetFixture gui;
  for (const auto& [name, bytes] : gui.client_entries()) client[name] = bytes;
  for (const auto& [name, text] : base_entries()) client[name] = std::vector<std::uint8_t>(text.begin(), text.end());
  const auto text = [&client](std::string name, std::string_view contents) {
    client[std::move(name)] = std::vector<std::uint8_t>(contents.begin(), contents.end());
  };

  // Written after the fixture's entries, so this sheet is the one that stays, and text drawn with
  // it can be read by read_play_text.
  client["assets/voxelmoor/textures/font/ascii.png"] = readable_ascii_sheet();
  text("assets/voxelmoor/models/block/cube_all.json", cube_model("all", "all", "all"));
  for (const PlayBlock& block : kCubeBlocks) {
    text(fmt::format("assets/voxelmoor/blockstates/{}.json", block.name), single_variant(block.name));
    text(fmt::format("assets/voxelmoor/models/block/{}.json", block.name),
         fmt::format(R"({{"parent":"voxelmoor:block/cube_all","textures":{{"all":"voxelmoor:block/{}"}}}})",
                     block.name));
    client[fmt::format("assets/voxelmoor/textures/block/{}.png", block.name)] = solid_png(16, 16, block.colour);
  }
  text("assets/voxelmoor/blockstates/torch.json", single_variant("torch"));
  text("assets/voxelmoor/models/block/torch.json", fmt::format("{}", kTorchModel));
  client["assets/voxelmoor/textures/block/torch.png"] = solid_png(16, 16, {255, 200, 60, 255});
  // A fluid's model has a particle texture and no elements, so it describes no cube, unlike the
  // blocks above.
  for (std::string_view fluid : {"water", "lava"}) {
    text(fmt::format("assets/voxelmoor/blockstates/{}.json", fluid), single_variant(fluid));
    text(fmt::format("assets/voxelmoor/models/block/{}.json", fluid),
         fmt::format(R"({{"textures":{{"particle":"voxelmoor:block/{}_still"}}}})", fluid));
  }
  const std::array<std::uint8_t, 4> water{63, 118, 228, 180};
  const std::array<std::uint8_t, 4> lava{207, 92, 20, 255};
  client["assets/voxelmoor/textures/block/water_still.png"] = solid_png(16, 16, water);
  client["assets/voxelmoor/textures/block/water_flow.png"] = solid_png(32, 32, water);
  client["assets/voxelmoor/textures/block/water_overlay.png"] = solid_png(16, 16, water);
  client["assets/voxelmoor/textures/block/lava_still.png"] = solid_png(16, 16, lava);
  client["assets/voxelmoor/textures/block/lava_flow.png"] = solid_png(32, 32, lava);

  // The lowest block and the height come from the caller. add_play_sky writes the same two values
  // into the dimension, so both functions need the same `build_height` for one game.
  text("data/voxelmoor/dimension_type/overworld.json",
       fmt::format(R"({{"has_skylight":true,"has_ceiling":false,"min_y":{},"height":{}}})", build_height.min_y,
                   build_height.height));
  // These fuller lists replace the ones from base_entries, which cover only the blocks of kBlocks;
  // the pickaxe list gains diamond_ore, for instance.
  text(data_tag_path("block", "mineable/pickaxe"), tag_document(R"(["stone","furnace","diamond_ore"])"));
  text(data_tag_path("block", "mineable/shovel"), tag_document(R"(["dirt","grass_block","sand","snow","farmland"])"));
  text(data_tag_path("block", "mineable/axe"), tag_document(R"(["oak_log","oak_planks","chest"])"));
  text(
      data_tag_path("block", "blocks_motion_in_heightmap"),
      tag_document(R"(["stone","dirt","grass_block","oak_log","oak_planks","sand","diamond_ore","chest","farmland"])"));
  text(data_tag_path("block", "blocks_motion_in_heightmap_no_leaves"),
       tag_document(R"(["stone","dirt","grass_block","oak_planks","sand","diamond_ore","farmland"])"));
  text(data_tag_path("block", "maintains_farmland"), tag_document("[]"));
  text(data_tag_path("fluid", "lava"), tag_document(R"(["lava","flowing_lava"])"));
  text(data_tag_path("entity_type", "fall_damage_immune"), tag_document("[]"));
  // The damage the player takes in play: each type's definition and the tags the damage rules ask about.
  for (const auto& [type, exhaustion, effects] : kDamageTypes) {
    text(fmt::format("data/voxelmoor/damage_type/{}.json", type),
         fmt::format(R"({{"message_id":"{}","exhaustion":{},"scaling":"never","effects":"{}"}})", type, exhaustion,
                     effects));
  }
  for (const auto& [tag, members] : kDamageTypeTags) text(data_tag_path("damage_type", tag), tag_document(members));
  for (const std::string& block : loot_json::block_table_names())
    text(fmt::format("data/voxelmoor/loot_table/blocks/{}.json", block), self_drop(block));
  // These three have to come after the loop, which makes a block drop itself and would overwrite
  // them for any block it lists.
  text("data/voxelmoor/loot_table/blocks/grass_block.json", self_drop("dirt"));
  text("data/voxelmoor/loot_table/blocks/diamond_ore.json", self_drop("diamond"));
  text("data/voxelmoor/loot_table/blocks/snow.json", self_drop("snowball"));

  // 2205 frames at 22050 a second are a tenth of a second of mono sound, encoded once and shared
  // by the five files below.
  const std::vector<std::uint8_t> ogg = ogg_vorbis(sine_samples(2205, 1, 22050), 1, 22050);
  const SoundsJson sounds = SoundsJson()
                                .event("ui.button.click", {sound_file("random/click")})
                                .event("block.stone.break", {sound_file("dig/stone")})
                                .event("entity.player.hurt", {sound_file("damage/hit")})
                                .event("entity.generic.extinguish_fire", {sound_file("random/fizz")})
                                .event("entity.experience_orb.pickup", {sound_file("random/orb")});
  // The same five names as in the events above; a new event needs its sound file named here as
  // well.
  for (std::string_view sound : {"random/click", "dig/stone", "damage/hit", "random/fizz", "random/orb"})
    client[fmt::format("assets/voxelmoor/sounds/{}.ogg", sound)] = ogg;

  RegistryTables tables = rich_tables();
  if (size.blocks > 0) {
    // The models a game's blocks mostly take beside `cube_all`.
    text("assets/voxelmoor/models/block/cube_column.json", cube_model("end", "end", "side"));
    text("assets/voxelmoor/models/block/cube_bottom_top.json", cube_model("bottom", "top", "side"));
  }
  for (std::size_t i = 0; i < size.blocks; ++i) {
    const std::string name = full_installation_block(i);
    std::string field = name;
    for (char& c : field) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    tables.blocks.push_back({.field = field, .name = name, .form = BlockForm::Plain});
    add_full_block(client, i);
  }
  // These items get a registry entry only, with no model or texture beside it.
  for (std::size_t i = 0; i < size.items; ++i)
    tables.items.push_back({.field = fmt::format("GOOD_{:04}", i), .name = fmt::format("good_{:04}", i)});

  GameFolderBuilder game;
  RegistryArchive(tables).add_to(game);
  for (const auto& [name, bytes] : client) game.client_entry(name, bytes, method);
  for (const auto& [name, contents] : gui.assets()) game.asset(name, contents);
  game.asset("voxelmoor/sounds.json", sounds.text());
  return game;
}

}  // namespace

GameFolderBuilder rich_play_installation(PlayBuildHeight build_height) {
  return rich_installation(build_height, {}, ZipMethod::Stored);
}

GameFolderBuilder full_play_installation(PlayBuildHeight build_height, InstallationSize size) {
  return rich_installation(build_height, size, ZipMethod::Deflated);
}

// Adds to the builder it is given and returns that same builder, so the call can be chained.
GameFolderBuilder& add_play_sky(GameFolderBuilder& game, PlayBuildHeight build_height) {
  const auto text = [&game](std::string name, std::string_view contents) {
    game.client_entry(std::move(name), contents, ZipMethod::Stored);
  };
  // A keyframe track of one value at each of the ticks given.
  const auto track = [](std::initializer_list<std::pair<int, std::string_view>> keys) {
    std::string frames;
    for (const auto& [ticks, value] : keys) {
      if (!frames.empty()) frames += ',';
      frames += fmt::format(R"({{"ticks":{},"value":{}}})", ticks, value);
    }
    return fmt::format(R"({{"keyframes":[{}]}})", frames);
  };
  text("data/voxelmoor/dimension/overworld.json",
       fmt::format(R"({{"type":{{"has_skylight":true,"has_ceiling":false,"min_y":{},"height":{},)"
                   R"("default_clock":"voxelmoor:day","timelines":["voxelmoor:day"],)"
                   R"("attributes":{{"visual/sky_color":"#78A7FF","visual/fog_color":"#C0D8FF",)"
                   R"("visual/water_fog_color":"#050533","visual/moon_phase":"full_moon",)"
                   R"("visual/star_brightness":0.35}}}},)"
                   R"("generator":{{"type":"voxelmoor:noise","settings":"voxelmoor:overworld"}}}})",
                   build_height.min_y, build_height.height));
  text("data/voxelmoor/worldgen/noise_settings/overworld.json", R"({"sea_level":63})");
  text("data/voxelmoor/world_clock/day.json", "{}");
  // The sun turns 360 degrees in 24000 ticks, 0.015 a tick, so its last key holds 23999 * 0.015 =
  // 359.985. The moon is kept 180 ahead and runs on past 360 instead of wrapping, so its values
  // rise from key to key as the sun's do.
  text("data/voxelmoor/timeline/day.json",
       fmt::format(R"({{"clock":"voxelmoor:day","period_ticks":24000,"tracks":{{)"
                   R"("visual/sun_angle":{},"visual/moon_angle":{},"visual/star_angle":{},)"
                   R"("visual/sunrise_sunset_color":{}}}}})",
                   track({{0, "0"}, {12000, "180"}, {23999, "359.985"}}),
                   track({{0, "180"}, {12000, "360"}, {23999, "539.985"}}),
                   track({{0, "0"}, {12000, "180"}, {23999, "359.985"}}),
                   track({{0, R"("#CCFF9933")"}, {1000, R"("#00FF9933")"}})));
  text("data/voxelmoor/worldgen/biome/plains.json",
       R"({"has_precipitation":true,"temperature":0.8,"downfall":0.4,"attributes":{)"
       R"("visual/sky_color":"#78A7FF","visual/fog_color":"#C0D8FF","visual/water_fog_color":"#050533"}})");
  game.client_entry("assets/voxelmoor/textures/environment/celestial/sun.png", solid_png(32, 32, {255, 240, 160, 255}),
                    ZipMethod::Stored);
  for (std::string_view weather : {"rain", "snow"}) {
    game.client_entry(fmt::format("assets/voxelmoor/textures/environment/{}.png", weather),
                      solid_png(64, 64, {200, 210, 255, 160}), ZipMethod::Stored);
  }
  // The files are named after the eight phases; `full_moon` is also the value the dimension above
  // gives for `visual/moon_phase`, so the two spellings must agree.
  for (std::string_view phase : {"full_moon", "waning_gibbous", "third_quarter", "waning_crescent", "new_moon",
                                 "waxing_crescent", "first_quarter", "waxing_gibbous"}) {
    game.client_entry(fmt::format("assets/voxelmoor/textures/environment/celestial/moon/{}.png", phase),
                      solid_png(32, 32, {220, 225, 235, 255}), ZipMethod::Stored);
  }
  return game;
}

}  // namespace loam::testing
