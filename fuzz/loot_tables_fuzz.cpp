#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "core/random.h"
#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "gamedata/loot/block_loot.h"
#include "gamedata/loot/interaction_loot.h"
#include "gamedata/loot/loot_json.h"
#include "gamedata/loot/loot_tables.h"
#include "testing/registry_archive.h"

namespace {

// The registry classes in the client archive, so that a chest table's random enchantments find the
// items they need.
std::map<std::string, std::string> registry_entries() {
  std::map<std::string, std::string> entries;
  for (const auto& [name, bytes] : loam::testing::RegistryArchive(loam::testing::RegistryTables::small()).classes) {
    entries.emplace(name, loam::fuzz::text_of(bytes));
  }
  return entries;
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::json_parts(4))

// The input's parts (cut at the seed separator) stand as the stone block's loot table, a chest table, an
// interaction table and a predicate file the tables may name, of the data pack; the chest tables are read
// as a world opening reads them, the stone block's table as the opening reads each block's, and the table
// is rolled with and without a tool and listed: every item a roll drops is one the list holds. The opening's whole walk
// over every block name reads only the installation's tables, the same for every input: it runs once, when the run
// starts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch(registry_entries());
  static const loam::ResourceId kInteraction = loam::ResourceId::parse("voxelmoor:fuzz").value();
  static const loam::ResourceId kStone = loam::ResourceId::parse("voxelmoor:blocks/stone").value();
  static constexpr std::array<std::string_view, 4> kPaths = {
      "data/voxelmoor/loot_table/blocks/stone.json", "data/voxelmoor/loot_table/chests/fuzz.json",
      "data/voxelmoor/loot_table/fuzz.json", "data/voxelmoor/predicate/fuzz.json"};
  static const bool walked = [] {
    if (!loam::loot_json::block_tables(scratch.resources())) std::abort();
    return true;
  }();
  (void)walked;
  scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));

  const auto chests = loam::loot_tables::load_for_session(scratch.resources());
  loam::BlockLootTables tables;
  const auto read = loam::loot_json::block_table(tables, scratch.resources(), "stone");
  // Past the set-up once a table is taken, or the documents are JSON: the readers read what they say.
  if ((chests && !chests->tables.empty()) || (read && tables.blocks->contains(kStone)) ||
      loam::fuzz::json_parts(kPaths.size())(loam::fuzz::bytes(data, size))) {
    loam::fuzz::reached_reader();
  }
  if (!read) return 0;
  (void)loam::loot_json::interaction_tables(tables, scratch.resources(), {kInteraction});
  const loam::ToolContext tool{"voxelmoor:diamond_pickaxe",
                               1,
                               {{loam::ResourceId::parse("voxelmoor:fortune").value(), 3},
                                {loam::ResourceId::parse("voxelmoor:silk_touch").value(), 1}}};
  loam::Lcg48Random generator(1);
  loam::RandomSourceOf random(generator);
  const auto with_tool = loam::block_loot::roll_drops_with_tool(tables, "stone", std::nullopt, tool, &random);
  const auto without_tool = loam::block_loot::roll_drops_without_tool(
      tables, "stone", std::map<std::string, std::string>{{"a", "b"}}, &random);
  // Whatever a roll drops is among the drops the table lists as possible.
  if (const auto possible = loam::block_loot::possible_drops(tables, "stone")) {
    std::set<loam::ResourceId> items;
    for (const loam::LootDrop& drop : *possible) items.insert(drop.item);
    for (const auto* rolled : {&with_tool, &without_tool}) {
      if (!*rolled) continue;
      for (const loam::LootDrop& drop : **rolled) {
        if (!items.contains(drop.item)) std::abort();
      }
    }
  }
  (void)loam::block_loot::test_entries_with_components(tables, loam::ResourceId::parse("voxelmoor:stone").value(),
                                                       tool);
  (void)loam::interaction_loot::roll(tables, kInteraction, tool);
  return 0;
}
