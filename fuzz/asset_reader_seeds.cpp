// The seed corpora of the readers of resource packs, the settings and options files, sounds.json
// layers, the GUI assets of a pack, and the predicates, tracks, effects and transformations of game
// and pack documents: documents written inline, in the readers' own keys, and the malformed shapes
// their tests use.
#include <fmt/format.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/shell/settings_store.h"
#include "fuzz/seed_corpus.h"
#include "gui/settings.h"
#include "testing/gui_asset_fixture.h"
#include "testing/ogg_vorbis.h"
#include "testing/png.h"

namespace loam::fuzz {
namespace {

// Numbers the inputs by their place in the list, so the eight resource pack documents become
// seed_0 to seed_7. An input put in the middle shifts the names of those after it. The count
// starts at zero on each call, so a second call for the same harness would hand out the same names
// again; give a harness all its inputs in one call.
void add_all(const Corpus& c, std::string_view harness, std::initializer_list<std::string> inputs) {
  std::size_t n = 0;
  // A plain literal becomes a std::string up to its first zero byte, so an input that holds such a
  // byte needs an explicit length.
  for (const std::string& input : inputs) c.add(harness, fmt::format("seed_{}", n++), input);
}

// Goes from a full pack document through an empty "pack", a styled description with languages, a
// "pack" of the wrong type, a missing one and an array at the root, to a text that ends before its
// objects close.
void resource_pack_seeds(const Corpus& c) {
  // The last input starts with the three bytes of the UTF-8 byte order mark. It is an ordinary
  // literal because a raw string would keep the \x escapes as text.
  add_all(
      c, "resource_pack",
      {R"({"pack":{"description":"A pack","pack_format":46}})", R"({"pack":{}})",
       R"({"pack":{"description":{"text":"styled","color":"gold"}},"language":{"xx_fz":{"name":"X","region":"Y"}}})",
       R"({"pack":[]})", R"({"other":{}})", "[]", R"({"pack":{"description":"")", "\xef\xbb\xbf{\"pack\":{}}"});
}

// Mixes two formats under one harness: JSON settings documents, and at the end two texts of
// "name:value" lines.
void options_file_seeds(const Corpus& c) {
  const Settings defaults;
  // The first seed comes from the program's own writer and the default settings, so it follows the
  // keys as they change; the seeds below spell their keys out and have to be kept in step by hand.
  const std::string written = write_settings_json(defaults.to_json().value());
  // Among the JSON seeds are unknown keys, values of the wrong type and a "language" given twice.
  // The first text of lines has one CRLF ending among LF ones and a number with a plus sign. The
  // second has nan, "+-1", a name without a colon, a repeated name, and 1e-320, which is subnormal
  // as a double and too small for a float.
  add_all(c, "options_files",
          {written,
           R"({"video":{"fov":90,"gui_scale":2,"unknown_video":true},"sound":{"master":0.5},"extra":[1,{"a":null}]})",
           R"({"language":"de_de","resource_packs":["packs/a.zip"],"voxelmoor_dir":"/games/voxelmoor"})",
           R"({"sound":{"master":1.0,"music":0.3,"unknown_sound":[]}})",
           R"({"video":{"fullscreen":true},"language":null})", R"({"video":{"fov":"wide"},"language":3})",
           R"({"video":5,"sound":{"master":7.5}})", R"({"language":"en_us","language":"de_de"})", "[]", "{",
           "chatOpacity:0.5\ntextBackgroundOpacity:+0.25\nchatScale:1\nchatWidth:0.75\r\nchatLineSpacing:0\n"
           "chatHeightUnfocused:0.44366196\nchatHeightFocused:1.0\nchatVisibility:1\n",
           "chatOpacity:1.5\nchatScale:-0.5\nchatWidth:+-1\nchatLineSpacing:nan\nchatVisibility:2\nchatVisibility:+3\n"
           "chatHeightFocused:1e-320\nchatOpacity\nlang:en_us\n"});
}

void sound_event_seeds(const Corpus& c) {
  // The base layer, first in four of the six inputs below. It has both ways to write a sound, a
  // bare name and an object with its own weight, volume or streaming keys, so the layers above it
  // can replace or refer to either.
  constexpr std::string_view kVanilla =
      R"({"block.stone.hit":{"subtitle":"subtitles.block.generic.hit","sounds":["block/stone/hit1",)"
      R"({"name":"block/stone/hit2","weight":2,"volume":0.8,"pitch":1.2}]},)"
      R"("ui.button.click":{"sounds":["random/click"]},)"
      R"("music.menu":{"sounds":[{"name":"music/menu1","stream":true,"preload":false,"attenuation_distance":32}]}})";
  // In seed_0 the second layer replaces block.stone.hit and the third points ui.button.click at
  // that event by "type":"event", so the reference crosses layers. The weight 4294967296 in seed_2
  // is 2^32, one more than 32 unsigned bits hold; cut to 32 bits it would become 0, the weight
  // that seed_1 gives outright. seed_4 has the same event twice in one object.
  const std::vector<std::string> inputs = {
      parts({kVanilla, R"({"block.stone.hit":{"replace":true,"sounds":["block/stone/other"]}})",
             R"({"ui.button.click":{"sounds":[{"name":"voxelmoor:block.stone.hit","type":"event"}]},)"
             R"("new.event":{"subtitle":"s","sounds":["fuzz:custom/sound"]}})",
             R"({"custom.event":{"sounds":["custom/one",{"name":"voxelmoor:random/click","volume":2}]}})"}),
      parts({kVanilla, "{", R"({"Bad Name":{"sounds":[]}})", R"({"e":{"sounds":[{"name":"a","weight":0}]}})"}),
      parts({kVanilla, R"({"e":{"sounds":[{"name":"a","weight":4294967296}]}})",
             R"({"e":{"replace":"yes","sounds":{}}})", "[]"}),
      parts({kVanilla}),
      parts({R"({"e":{"sounds":["x"]},"e":{"sounds":["y"]}})", "{}"}),
      parts({"not json"})};
  // The same layers for the events merged alone and for the whole sound resources of the packs.
  for (const std::string_view harness : {"sound_events", "sound_resources"}) {
    // Both harnesses get the same names, so seed_3 is the base layer alone in either, and a change
    // to one input changes both corpora.
    for (std::size_t n = 0; n < inputs.size(); ++n) c.add(harness, fmt::format("seed_{}", n), inputs[n]);
  }

  // A pack's layer and its file "block/stone/hit1", played: events that reach the file, nest, weigh
  // nothing, or name a file no layer holds.
  const std::string mono = text_of(testing::ogg_vorbis(testing::sine_samples(2205, 1, 22050), 1, 22050));
  // Differs from the mono file in channels, rate and quality, while the sample figure stays a
  // tenth of the rate: 4410 of 44100 here, 2205 of 22050 there.
  const std::string stereo =
      text_of(testing::ogg_vorbis(testing::sine_samples(4410, 2, 44100), 2, 44100, {.quality = 0.1f}));
  // The layer must come first and the file second. In seed_1 custom.event nests block.stone.hit
  // with weight 3 beside a direct entry for the file, and the nested event lists that file twice,
  // once streamed. The last seed's bytes begin with OggS, the mark that opens an Ogg page, with no
  // valid page behind it, so a check of the mark alone lets them through.
  const std::vector<std::string> played = {
      parts({R"({"block.stone.hit":{"replace":true,"sounds":[{"name":"block/stone/hit1","volume":0.5,"pitch":1.5}]}})",
             mono}),
      parts({R"({"custom.event":{"sounds":[{"name":"voxelmoor:block.stone.hit","type":"event","weight":3},)"
             R"("block/stone/hit1"]},"block.stone.hit":{"sounds":["block/stone/hit1",)"
             R"({"name":"block/stone/hit1","stream":true,"attenuation_distance":4}]}})",
             stereo}),
      parts({R"({"ui.button.click":{"sounds":[{"name":"block/stone/hit1","pitch":8,"volume":0}]},)"
             R"("block.stone.hit":{"sounds":[{"name":"block/stone/hit1","weight":0}]}})",
             mono}),
      parts({R"({"block.stone.hit":{"replace":true,"sounds":["block/stone/absent"]}})", mono}),
      parts({R"({"block.stone.hit":{"replace":true,"sounds":["block/stone/hit1"]}})", "OggS but not a stream"}),
  };
  for (std::size_t n = 0; n < played.size(); ++n) c.add("sound_play", fmt::format("seed_{}", n), played[n]);
}

// The parts keep one order: two language documents, the font providers, the glyph archive, the
// skin, the pack metadata. A shorter input leaves parts off the end, as seed_1 does with the
// metadata and seed_5 with all but the first; one left out of the middle would shift the rest into
// the wrong places.
void gui_asset_seeds(const Corpus& c) {
  const std::array<std::uint32_t, 16> letter{0, 0, 0, 0x18, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0, 0, 0, 0};
  // The same rows are stored for two code points, with 8 and 16 as the width. 0x3042 lies inside
  // the range 3040 to 309f of the size override in kUnifont and 0x42 outside it, so the archive
  // has a glyph for either case. Its file name must stay the one the first provider names for the
  // override to meet these glyphs.
  const std::string archive = text_of(testing::unifont_zip(
      {{"font/fuzz.hex", testing::unihex_line(0x42, letter, 8) + testing::unihex_line(0x3042, letter, 16)}}));
  const std::string skin = text_of(testing::solid_png(64, 64, {200, 150, 100, 255}));
  constexpr std::string_view kUnifont =
      R"({"providers":[{"type":"unihex","hex_file":"voxelmoor:font/fuzz.zip","size_overrides":[)"
      R"({"from":"\u3040","to":"\u309f","left":1,"right":14}]},{"type":"voxelmoor:unihex",)"
      R"("hex_file":"voxelmoor:font/unifont.zip","filter":{"uniform":false,"jp":true}},{"type":"bitmap"}]})";
  constexpr std::string_view kMetadata =
      R"({"pack":{"description":"fuzz"},"language":{"en_us":{"name":"English","region":"US"},)"
      R"("de_de":{"name":"Deutsch","region":"Deutschland"},"ar_fz":{"name":"Arabic",)"
      R"("region":"Fuzz","bidirectional":true}}})";
  // options.count in seed_0 puts a plain, a positional and a precision placeholder beside an
  // escaped percent sign. seed_2 breaks each of its parts in its own way, down to an image of 63
  // by 63 where the skin above is 64 by 64; seed_3 has one of 128 by 128.
  const std::vector<std::string> inputs = {
      parts({R"({"menu.quit":"Leave","options.count":"%d of %2$s %.2f%%","menu.options":"Options"})",
             R"({"menu.quit":"Verlassen","menu.options":1})", kUnifont, archive, skin, kMetadata}),
      parts({R"({"menu.quit":"Quit"})", R"({"menu.quit":true})", kUnifont, archive, skin}),
      parts({R"({"menu.quit":["not a string"]})", "{", R"({"providers":{}})", "PK no zip",
             text_of(testing::solid_png(63, 63, {1, 2, 3, 255}))}),
      parts({"{}", "{}", R"({"providers":[{"type":"unihex"}]})", archive,
             text_of(testing::solid_png(128, 128, {0, 0, 0, 0}))}),
      parts({R"({"a":"b"})", "{}", kUnifont, archive, skin, R"({"pack":{},"language":{"x":{}}})"}),
      parts({R"({"menu.quit":"Quit"})"})};
  // The same pack files for the single loaders and for the whole menu asset set.
  for (const std::string_view harness : {"gui_assets", "menu_assets"}) {
    for (std::size_t n = 0; n < inputs.size(); ++n) c.add(harness, fmt::format("seed_{}", n), inputs[n]);
  }
}

// One harness takes several grammars: conditions that nest through "terms" and "term", block
// predicates that nest through "predicates" and "predicate", bare offsets, and moon phase values
// with or without a modifier.
void predicate_seeds(const Corpus& c) {
  // Wraps a predicate in an entity_properties condition. The doubled braces come out single and
  // the lone pair takes the argument, so "{}" gives
  // {"type":"entity_properties","entity":"this","predicate":{}}. The argument's own braces are not
  // read as format, but it must be a whole JSON value, since nothing here checks it.
  const auto entity = [](std::string_view predicate) {
    return fmt::format(R"({{"type":"entity_properties","entity":"this","predicate":{}}})", predicate);
  };
  // The offset 3000000000 is above 2147483647, the largest signed 32-bit integer. Block names
  // appear with and without a namespace, as a tag, as one string and as a list. The chain of three
  // "inverted" ends in an empty term, so the error lies at the deepest level.
  add_all(c, "gamedata_predicates",
          {entity(R"({"voxelmoor:periodic_tick":5,"voxelmoor:movement_affected_by":{"block":{"blocks":"#ice"}},)"
                  R"("voxelmoor:vehicle":{},"voxelmoor:movement":{"horizontal_speed":{"min":0.5,"max":4}},)"
                  R"("voxelmoor:flags":{"is_on_ground":true,"is_flying":false}})"),
           R"({"type":"all_of","terms":[{"type":"random_chance","chance":{"type":"enchantment_level","amount":0.5}},)"
           R"({"type":"inverted","term":{"type":"enchantment_active_check","active":true}}]})",
           R"({"type":"any_of","terms":[{"type":"random_chance","chance":0.25},)" +
               entity(R"({"voxelmoor:movement_affected_by":{"block":{"blocks":["voxelmoor:oak_log","ice"]}}})") + "]}",
           R"({"type":"random_chance","chance":{"type":"enchantment_level","amount":{"type":"linear","base":0.1,)"
           R"("per_level_above_first":0.1}}})",
           R"({"type":"all_of","predicates":[{"type":"matching_blocks","blocks":"voxelmoor:air","offset":[0,1,0]},)"
           R"({"type":"not","predicate":{"type":"matching_fluids","fluids":"#water"}},)"
           R"({"type":"matching_block_tag","tag":"logs","offset":[-1,0,1]}]})",
           R"({"type":"any_of","predicates":[{"type":"unobstructed"},{"type":"matching_block_tag","tag":"broken"}]})",
           R"({"type":"matching_blocks","blocks":["water","lava"]})",
           R"({"type":"unobstructed","offset":[0,3000000000,0]})", R"([0,-1,2])", R"("full_moon")",
           R"({"modifier":"override","argument":"waxing_gibbous"})", R"({"modifier":"add","argument":"new_moon"})",
           R"("blue_moon")", R"({"type":"inverted","term":{"type":"inverted","term":{"type":"inverted","term":{}}}})",
           R"({"type":"weather"})"});
}

// Covers number, colour, boolean, moon phase and bed rule tracks, with their modifiers and
// easings, in timelines with and without a period.
void track_seeds(const Corpus& c) {
  // Two keyframes on one tick, as at 12000 in seed_0, make a jump. seed_3 bends the order and
  // range: ticks 5 then 3, a tick 11 in a period of 10, three keyframes on tick 1, and an empty
  // list. seed_1 has negative ticks and no period. The last seed goes from 3.4e38 to -3.4e38: each
  // fits a float, but their difference of 6.8e38 does not.
  add_all(
      c, "tracks",
      {R"({"clock":"voxelmoor:overworld","period_ticks":24000,"tracks":{)"
       R"("visual/sun_angle":{"keyframes":[{"ticks":0,"value":0},{"ticks":24000,"value":360}]},)"
       R"("visual/moon_phase":{"keyframes":[{"ticks":0,"value":"full_moon"},{"ticks":12000,"value":"new_moon"},)"
       R"({"ticks":12000,"value":"first_quarter"}]},)"
       R"("visual/sky_color":{"ease":{"cubic_bezier":[0.1,0.2,0.3,0.4]},"keyframes":[{"ticks":0,"value":"#FF0000"},)"
       R"({"ticks":6000,"value":"#0000FF"}]},)"
       R"("gameplay/sky_light_level":{"modifier":"subtract","ease":"constant","keyframes":[{"ticks":0,"value":0},)"
       R"({"ticks":13000,"value":11},{"ticks":23000,"value":0}]}}})",
       R"({"clock":"voxelmoor:overworld","tracks":{"gameplay/sky_light_level":{"modifier":"alpha_blend",)"
       R"("keyframes":[{"ticks":-100,"value":{"value":4,"alpha":0.5}},{"ticks":100,"value":{"value":15,"alpha":1}}]},)"
       R"("gameplay/bed_rule":{"keyframes":[{"ticks":0,"value":{"can_sleep":"when_dark","can_set_spawn":"always"}},)"
       R"({"ticks":50,"value":{"can_sleep":"never","can_set_spawn":"never","destroy_on_use":true}}]},)"
       R"("gameplay/respawn_anchor_works":{"modifier":"or","keyframes":[{"ticks":0,"value":true}]},)"
       R"("visual/star_brightness":{"modifier":"maximum","keyframes":[{"ticks":13000,"value":0.5}]}}})",
       R"({"clock":"voxelmoor:overworld","period_ticks":100,"tracks":{"visual/fog_color":{"modifier":"multiply",)"
       R"("ease":{"cubic_bezier":[0.42,0,0.58,1]},"keyframes":[{"ticks":0,)"
       R"("value":"#808080"},{"ticks":100,"value":255}]},)"
       R"("gameplay/straw_bed_rule":{"modifier":"override","keyframes":[{"ticks":10,"value":{"can_sleep":"always",)"
       R"("can_set_spawn":"when_dark","destroy_on_leave":false}}]}}})",
       R"({"clock":"voxelmoor:overworld","period_ticks":10,"tracks":{"visual/sun_angle":{"keyframes":[)"
       R"({"ticks":5,"value":1},{"ticks":3,"value":2}]},"visual/moon_phase":{"keyframes":[{"ticks":11,)"
       R"("value":"full_moon"}]},)"
       R"("gameplay/sky_light_level":{"keyframes":[{"ticks":1,"value":1},)"
       R"({"ticks":1,"value":2},{"ticks":1,"value":3}]},)"
       R"("gameplay/bed_rule":{"keyframes":[]},"visual/sky_color":{"ease":{"cubic_bezier":[2,0,0,1]},"keyframes":[)"
       R"({"ticks":0,"value":"red"}]}}})",
       R"({"clock":"voxelmoor:overworld","period_ticks":24000,"tracks":{"gameplay/can_sleep":{"modifier":"and",)"
       R"("keyframes":[{"ticks":0,"value":false},{"ticks":12000,"value":true},{"ticks":12000,"value":false}]},)"
       R"("gameplay/fast_lava":{"modifier":"xor","keyframes":[{"ticks":100,"value":true}]},)"
       R"("gameplay/water_evaporates":{"keyframes":[{"ticks":0,"value":true},{"ticks":24000,"value":false}]}}})",
       R"({"clock":"voxelmoor:overworld","tracks":{"gameplay/fast_lava":{"modifier":"nor","keyframes":[)"
       R"({"ticks":-5,"value":true},{"ticks":5,"value":1}]},"gameplay/can_sleep":{"modifier":"sideways",)"
       R"("keyframes":[{"ticks":0,"value":true}]}}})",
       R"({"clock":"voxelmoor:overworld","period_ticks":0,"tracks":{}})", R"({"tracks":{"a":{"keyframes":[]}}})",
       R"({"clock":"voxelmoor:overworld","tracks":{"Bad Key":{}}})", R"({"clock":"voxelmoor:overworld","tracks":[]})",
       R"({"clock":"voxelmoor:overworld","period_ticks":2147483647,"tracks":{"visual/sun_angle":{"ease":"linear",)"
       R"("keyframes":[{"ticks":0,"value":3.4e38},{"ticks":2147483647,"value":-3.4e38}]}}})"});
}

// The four fragments below are used twice, inside whole enchantment documents and as inputs of
// their own, so each must stay one complete JSON object. An edit to a fragment changes both kinds
// of seed.
void enchantment_effect_seeds(const Corpus& c) {
  constexpr std::string_view kAttribute =
      R"({"type":"attribute","attribute":"movement_speed","id":"frost","operation":"add_value",)"
      R"("amount":{"type":"linear","base":0.1,"per_level_above_first":0.05}})";
  // Nests a clamped value around a linear one. Read by its keys, the radius is 3 at level 1 and
  // grows by 1 a level, so it meets the upper bound of 16 at level 14.
  constexpr std::string_view kDisk =
      R"({"type":"replace_disk","block_state":{"type":"simple_state_provider",)"
      R"("state":{"Name":"voxelmoor:frosted_ice"}},)"
      R"("radius":{"type":"clamped","value":{"type":"linear","base":3,"per_level_above_first":1},"min":0,"max":16},)"
      R"("height":1,"offset":[0,-1,0],"predicate":{"type":"all_of","predicates":[{"type":"matching_block_tag",)"
      R"("tag":"replaceable","offset":[0,1,0]},{"type":"matching_fluids","fluids":"voxelmoor:water"}]},)"
      R"("trigger_game_event":"voxelmoor:block_place"})";
  // The volume is a bare number and the pitch a uniform range, so one effect holds both forms of a
  // number.
  constexpr std::string_view kSound = R"({"type":"play_sound","sound":["voxelmoor:a","voxelmoor:b"],"volume":1,)"
                                      R"("pitch":{"type":"uniform","min_inclusive":0.5,"max_exclusive":1.5}})";
  constexpr std::string_view kParticles =
      R"({"type":"spawn_particles","particle":{"type":"soul"},"horizontal_position":{"type":"in_bounding_box"},)"
      R"("vertical_position":{"type":"entity_position","offset":0.1},)"
      R"("horizontal_velocity":{"base":0,"movement_scale":-0.2},)"
      R"("vertical_velocity":{"base":0.1},"speed":{"type":"uniform","min_inclusive":0.1,"max_exclusive":0.3}})";
  // In the first document the three lone brace pairs take kAttribute, kDisk and kAttribute again,
  // in that order; other braces must be doubled. A string_view does not turn into a std::string by
  // itself, hence the explicit conversions of the fragments. Further down, a uniform range has its
  // minimum 2 above its maximum 1, a fraction's denominator starts from a base of 0, and the bare
  // number 1e39 fits a double but not a float.
  add_all(
      c, "enchantment_effects",
      {fmt::format(R"({{"slots":["feet"],"effects":{{"voxelmoor:location_changed":[{{"effect":{}}},)"
                   R"({{"effect":{},"requirements":{{"type":"entity_properties","entity":"this","predicate":)"
                   R"({{"voxelmoor:flags":{{"is_on_ground":true}},"voxelmoor:vehicle":{{}}}}}}}},)"
                   R"({{"effect":{{"type":"all_of","effects":[{},{{"type":"change_item_damage","amount":1}}]}}}}]}}}})",
                   kAttribute, kDisk, kAttribute),
       fmt::format(R"({{"slots":["armor"],"effects":{{"voxelmoor:tick":[{{"effect":{}}},{{"effect":{},)"
                   R"("requirements":{{"type":"random_chance","chance":0.5}}}}]}}}})",
                   kSound, kParticles),
       R"({"slots":["mainhand"],"effects":{"voxelmoor:repair_with_xp":[{"effect":{"type":"multiply","factor":2}}],)"
       R"("voxelmoor:item_damage":[{"effect":{"type":"all_of","effects":[{"type":"add","value":-1},)"
       R"({"type":"exponential","base":2,"exponent":{"type":"levels_squared","added":1}}]},)"
       R"("requirements":{"type":"match_tool","predicate":{"items":"#voxelmoor:swords"}}}],)"
       R"("voxelmoor:block_experience":[{"effect":{"type":"set","value":{"type":"lookup",)"
       R"("values":[1,2],"fallback":3}}}]}})",
       std::string(kAttribute), std::string(kDisk), std::string(kSound), std::string(kParticles),
       R"({"type":"all_of","effects":[{"type":"add","value":{"type":"fraction","numerator":1,)"
       R"("denominator":{"type":"linear","base":0,"per_level_above_first":1}}},{"type":"set","value":7}]})",
       R"({"type":"clamped","min":-1,"max":1,"value":{"type":"exponent","base":2,"power":{"type":"linear","base":1,)"
       R"("per_level_above_first":1}}})",
       R"({"type":"uniform","min_inclusive":2,"max_exclusive":1})",
       R"({"type":"in_bounding_box","offset":1,"scale":2})",
       R"({"type":"inverted","term":{"type":"match_tool","predicate":{"items":["voxelmoor:stick"]}}})",
       R"({"cubic_bezier":[0.25,0.1,0.25,1]})", R"("constant")", R"({"slots":[],"effects":{"location_changed":{}}})",
       R"({"type":"replace_disk","block_state":"frosted_ice","radius":2147483647,"height":2147483647})", "1e39"});
}

void special_transformation_seeds(const Corpus& c) {
  // The first left rotation is a unit quaternion for 45 degrees about y, with w last; its right
  // rotation has squares summing to 0.95, so it is not of unit length. Four zeros have no length
  // to divide by, and the square of 1e20 overflows a float. A scale of 0 has no inverse and 1e-8
  // comes close to that. The last inputs have a number too large for a float, too few numbers, and
  // roots that are not objects.
  add_all(c, "special_transformation",
          {R"({"translation":[0.5,0,0.5],"scale":[0.6666667,-0.6666667,-0.6666667],)"
           R"("left_rotation":[0,0.38268343,0,0.9238795],"right_rotation":[0.1,0.2,0.3,0.9]})",
           "{}", R"({"scale":[1,2,3]})", R"({"scale":[0,1,1]})", R"({"scale":[1e-8,1,1]})",
           R"({"left_rotation":[0,0,0,0]})", R"({"right_rotation":[1e20,1e20,1e20,1e20]})",
           R"({"scale":[1e20,1e-7,3e38],"translation":[3e38,-3e38,0]})", R"({"translation":[1e39,0,0]})",
           R"({"translation":[0,0]})", "[1,2,3]", R"("identity")"});
}

}  // namespace

// The one function here visible outside the file; a new group of seeds reaches the corpus through
// a call here. No two groups share a harness name, so their order does not affect the seed names.
void asset_reader_seeds(const Corpus& c) {
  resource_pack_seeds(c);
  options_file_seeds(c);
  sound_event_seeds(c);
  gui_asset_seeds(c);
  predicate_seeds(c);
  track_seeds(c);
  enchantment_effect_seeds(c);
  special_transformation_seeds(c);
}

}  // namespace loam::fuzz
