// The seed corpora of the readers of what a saved world holds beside its blocks and players: a chunk's
// block entities (chests, sculk sensors, banners), its entities, and text components. Each is written in
// SNBT, the way the readers' tests write them, and stored as the binary NBT a region holds.
#include <fmt/format.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "fuzz/scratch_resources.h"
#include "fuzz/seed_corpus.h"
#include "persistence/snbt.h"
#include "testing/nbt_builder.h"
#include "testing/png.h"

namespace loam::fuzz {
namespace {

using testing::nbt_bytes;

// Parses seed text whose root must be a compound. Text that does not parse is fatal and the
// message quotes it, so a mistyped seed stops the run instead of leaving a bad file in a corpus.
NbtTag snbt(std::string_view text) {
  auto parsed = snbt::parse_root(tarn::from_str(text));
  if (!parsed) fatal(fmt::format("seed SNBT {}: {}", text, parsed.error().to_string()));
  return std::move(*parsed);
}

// A chunk's block-entity list from SNBT entries.
std::vector<std::uint8_t> block_entity_list(std::initializer_list<std::string_view> entries) {
  std::vector<NbtTag> elements;
  for (std::string_view entry : entries) elements.push_back(snbt(entry));
  // An NBT list names its element type even when it holds nothing, so a list with no entries is
  // typed End, and the "empty" seed takes that branch.
  const TagId type = elements.empty() ? TagId::End : TagId::Compound;
  return nbt_bytes(testing::list(type, std::move(elements)));
}

void block_entity_seeds(const Corpus& c) {
  // All five positions fall in one chunk: x 16 to 20 gives chunk x 1, and z -3 gives chunk z -1.
  // Ids appear with and without a namespace, and the second chest item leaves out its count.
  c.add("block_entities", "mixed",
        block_entity_list({"{id:'voxelmoor:furnace',x:16,y:64,z:-3}",
                           "{id:'chest',x:17,y:64,z:-3,CustomName:'Loot',Items:[{Slot:3b,id:'stone',count:5},"
                           "{Slot:26b,id:'dirt',components:{'voxelmoor:custom_data':{a:1}}}]}",
                           "{id:'trapped_chest',x:18,y:64,z:-3,LootTable:'voxelmoor:chests/fuzz',LootTableSeed:7L}",
                           "{id:'voxelmoor:banner',x:19,y:64,z:-3,patterns:[{pattern:'voxelmoor:stripe',color:'red'},"
                           "{pattern:{asset_id:'voxelmoor:cross'},color:'blue'}]}",
                           "{id:'voxelmoor:sculk_sensor',x:20,y:64,z:-3,last_vibration_frequency:5,"
                           "listener:{event:{game_event:'step',distance:2.0f,pos:[1.0d,2.0d,3.0d]},event_delay:3,"
                           "selector:{tick:77L}}}"}));
  // The last lock's count is 2^32 + 3, so a reader that cut it to 32 bits would see 3. The second
  // lock's predicate is SNBT inside a string, asking for a:[2] where the item holds a:[1,2].
  c.add(
      "block_entities", "locks",
      block_entity_list({"{id:'chest',x:0,y:1,z:0,lock:{items:['stone','stick'],count:{min:1,max:3}},"
                         "Items:[{Slot:0b,id:'stick',count:2}]}",
                         "{id:'chest',x:1,y:1,z:0,lock:{items:'#keys',predicates:{'voxelmoor:custom_data':'{a:[2]}'}},"
                         "Items:[{Slot:0b,id:'stick',components:{'voxelmoor:custom_data':{a:[1,2]}}}]}",
                         "{id:'chest',x:2,y:1,z:0,lock:{count:4294967299L,components:{'voxelmoor:custom_data':{}}}}"}));
  // Slot 27 is one past the 26 used in "mixed". The rest pair a loot table with an item list, give
  // a number as the loot table, and set a negative event delay beside an empty selector.
  c.add("block_entities", "faults",
        block_entity_list({"{id:'chest',x:0,y:1,z:0,Items:[{Slot:27b,id:'stone'}]}",
                           "{id:'chest',x:1,y:1,z:0,LootTable:'a:b',Items:[]}", "{id:'chest',x:2,y:1,z:0,LootTable:5}",
                           "{id:'voxelmoor:calibrated_sculk_sensor',x:3,y:1,z:0,listener:{event_delay:-1,selector:{}}}",
                           "{id:'banner',x:4,y:1,z:0,patterns:[{pattern:'x',color:'silver'}]}"}));
  c.add("block_entities", "duplicate_position",
        block_entity_list({"{id:'chest',x:5,y:1,z:5}", "{id:'voxelmoor:banner',x:5,y:1,z:5}"}));
  c.add("block_entities", "empty", block_entity_list({}));
}

void entity_seeds(const Corpus& c) {
  // The position 0,0 matches the chunk coordinates the saved entities harness passes to decode.
  // Doubled braces are literal ones to fmt; the entity text goes in as an argument, so its own
  // braces need no doubling.
  const auto chunk = [&](std::string_view name, std::string_view entities) {
    c.add("saved_entities", name,
          nbt_bytes(
              snbt(fmt::format("{{DataVersion:{},Position:[I;0,0],Entities:{}}}", testing::kDataVersion, entities))));
  };
  chunk("item_orb_falling",
        "[{id:'voxelmoor:item',Pos:[1.5d,5.0d,1.5d],Motion:[0.0d,0.1d,0.0d],UUID:[I;1,-2,3,4],Age:5s,"
        "PickupDelay:10s,Health:5s,Item:{id:'voxelmoor:stone',count:3},Owner:[I;5,6,7,8]},"
        "{id:'voxelmoor:experience_orb',Pos:[2.0d,5.0d,1.0d],UUID:[I;9,9,9,9],Value:3s,Count:2},"
        "{id:'voxelmoor:falling_block',Pos:[1.0d,5.0d,1.0d],BlockState:{Name:'voxelmoor:sand'},Time:4,"
        "DropItem:1b,CancelDrop:0b,HurtEntities:0b,fall_distance:1.5d}]");
  // The harness's collision registry lists the boat as false and has no entry for the zombie.
  chunk("riders",
        "[{id:'voxelmoor:item',Pos:[0.0d,0.0d,0.0d],Item:{id:'stone'},"
        "Passengers:[{id:'voxelmoor:boat'},{id:'voxelmoor:zombie'}]}]");
  // Holds a repeated id key, a numeric id, a type the harness's registry lacks, a Pos of two
  // numbers, a block state given as a string, an orb value given as a string, and an entity with
  // no id.
  chunk("faults",
        "[{id:'voxelmoor:item',id:'voxelmoor:item'},{id:3},{id:'voxelmoor:pig'},"
        "{id:'voxelmoor:falling_block',Pos:[1.0d,2.0d],BlockState:'voxelmoor:stone'},"
        "{id:'voxelmoor:experience_orb',Pos:[1.0d,1.0d,1.0d],Value:'3'},{fall_distance:1.5f}]");
  chunk("empty", "[]");
}

void banner_seeds(const Corpus& c) {
  const std::string pattern_png = text_of(testing::solid_png(64, 64, {0, 0, 0, 255}));
  const std::string list = text_of(block_entity_list(
      {"{id:'voxelmoor:banner',x:1,y:1,z:1,patterns:[{pattern:'voxelmoor:fuzz',color:'lime'},"
       "{pattern:{asset_id:'voxelmoor:stripe'},color:'blue'},{pattern:'voxelmoor:stripe',color:'black'}]}",
       "{id:'banner',x:2,y:1,z:1}", "{id:'banner',x:3,y:1,z:1,patterns:[]}"}));
  // The parts go in a fixed order: block entity list, pattern definition, texture, animation. The
  // definition's asset id is the voxelmoor:fuzz that the first banner's first layer names.
  c.add("banners", "patterns",
        parts({list, R"({"asset_id":"voxelmoor:fuzz","translation_key":"block.voxelmoor.banner.fuzz"})", pattern_png,
               R"({"animation":{"frametime":2,"frames":[0]}})"}));
  // The list stays valid while each part after it is off: a numeric asset id, a texture 63 wide by
  // 64 high, and JSON that ends after its opening brace.
  c.add("banners", "pattern_faults",
        parts({list, R"({"asset_id":5})", text_of(testing::solid_png(63, 64, {0, 0, 0, 255})), "{"}));
  // The third banner's x of 17 puts it one chunk over from the other two.
  c.add("banners", "layer_faults",
        parts({text_of(block_entity_list({"{id:'banner',x:1,y:1,z:1,patterns:[{pattern:'Bad Id',color:'red'}]}",
                                          "{id:'banner',x:2,y:1,z:1,patterns:[{color:'red'}]}",
                                          "{id:'voxelmoor:banner',x:17,y:1,z:1}"})),
               "{}"}));
}

void text_component_seeds(const Corpus& c) {
  // Stores one text twice, as binary NBT and as the SNBT itself. The text must therefore parse as
  // a compound root, or snbt ends the run.
  const auto both = [&](std::string_view name, std::string_view text) {
    c.add("text_components", std::string(name) + "_nbt", nbt_bytes(snbt(text)));
    c.add("text_components", std::string(name) + "_snbt", text);
  };
  both("styled", "{text:'Loot',color:'gold',bold:1b,extra:[{text:' chest',italic:1b,color:'#12ab34'},{text:'!'}]}");
  both("translated", "{translate:'chat.type.text',with:[{text:'Rowan'},{text:'hi',underlined:1b}]}");
  // A translation is itself an argument of another, and the arguments mix a bare string with a
  // compound.
  both("positional", "{translate:'fuzz.swap',with:[{translate:'fuzz.twice',with:['x']},{text:'y'}],fallback:'none'}");
  both("broken", "{translate:'fuzz.broken',with:[1,2,3],strikethrough:'yes',color:'nope'}");
  // Roots that are no compound: binary NBT only, since SNBT roots are compounds.
  c.add("text_components", "list_nbt",
        nbt_bytes(testing::list(TagId::Compound,
                                {snbt("{text:'a'}"), snbt("{text:'b',obfuscated:1b}"), snbt("{extra:[{text:'c'}]}")})));
  c.add("text_components", "strings_nbt",
        nbt_bytes(testing::list(TagId::String, {testing::str("a"), testing::str("\u00a7ab")})));
  c.add("text_components", "string_nbt", nbt_bytes(testing::str("plain")));
  // Several kinds of content share one compound, so a reader has to settle which of them counts.
  both("keys", "{text:'a',keybind:'key.jump',score:{name:'x',objective:'y'},selector:'@p'}");
  // This text and the template below are stored raw, as neither is SNBT. It ends in a section sign
  // with no code after it, as the template ends in a lone percent sign.
  c.add("text_components", "codes", "\u00a7cred \u00a7lbold\u00a7r plain \u00a7");
  c.add("text_components", "template", "%s %1$s %2$s %% %");
}

}  // namespace

// The four calls fill corpora of different names and share nothing but the corpus object, so their
// order does not matter.
void saved_object_seeds(const Corpus& c) {
  block_entity_seeds(c);
  entity_seeds(c);
  banner_seeds(c);
  text_component_seeds(c);
}

}  // namespace loam::fuzz
