/*
 * Finds the mining class of a block id through a hash index that is filled on the first lookup.
 * Filling runs each id from the tables through an ordered list of rules (banners, slabs, stairs,
 * names listed one by one, then a sorted table of buttons, wood blocks and planks) and stores the
 * answer, so later lookups only probe. The rule functions for slabs, stairs and listed names can
 * also be called directly. A new rule must have its ids fed to the index as well, or the main
 * lookup will not find them.
 */
#include "world/block_mining.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/dye.h"
#include "core/error.h"
#include "core/wood.h"
#include "world/block_traits.h"
#include "world/button_table.h"

namespace loam::block_mining {
namespace {

constexpr std::string_view kNamespace = block_traits::kBlockNamespace;
constexpr std::string_view kStairsSuffix = "_stairs";
constexpr std::string_view kSlabSuffix = "_slab";

// `stairs_of_material` does a binary search, which would miss entries if a material stood out of
// order.
static_assert(std::ranges::is_sorted(kStairs, {}, &StairsEntry::material));

constexpr std::size_t kFixedSlabCount = 12;
constexpr std::array<std::string_view, kFixedSlabCount> kFixedSlabMaterials = {
    "blackstone",
    "cut_red_sandstone",
    "cut_sandstone",
    "petrified_oak",
    "polished_blackstone_brick",
    "purpur",
    "quartz",
    "red_sandstone",
    "sandstone",
    "smooth_stone",
    "stone",
    "stone_brick",
};
// `slab_kind` searches this list by halving, so it has to stay sorted.
static_assert(std::ranges::is_sorted(kFixedSlabMaterials));
// One class for the whole list, whatever the stairs table says: red_sandstone stairs have hardness
// 8, but the slab gets 20.
constexpr BlockMiningClass kFixedSlabClass{kSlabCode, 20, static_cast<std::uint8_t>(StairsTool::AnyPickaxe)};

// The path after "voxelmoor:", or none without that prefix.
constexpr std::optional<std::string_view> path_of(std::string_view id) {
  if (!id.starts_with(kNamespace)) return std::nullopt;
  return id.substr(kNamespace.size());
}

const StairsEntry* stairs_of_material(std::string_view material) {
  const auto it = std::ranges::lower_bound(kStairs, material, {}, &StairsEntry::material);
  // The search stops at the first material not less than the one asked for, so the text is
  // compared again: "oa" lands on "oak" and must give null.
  return it != kStairs.end() && it->material == material ? &*it : nullptr;
}

// The material of "voxelmoor:<material><suffix>".
std::optional<std::string_view> material_before(std::string_view id, std::string_view suffix) {
  const auto path = path_of(id);
  if (!path || !path->ends_with(suffix)) return std::nullopt;
  // "voxelmoor:oak_slab" with "_slab" leaves "oak". The view points into `id` and lives no longer
  // than its text.
  return path->substr(0, path->size() - suffix.size());
}

struct MiningRow {
  std::string_view name;
  std::uint8_t code;
  std::uint8_t first;
  std::uint8_t second;
};

// Rows are found by a scan from the top, so their order carries no meaning as long as names are
// unique. Among the code 18 rows the second parameter is 1 for the deepslate ores.
constexpr MiningRow kMiningRows[] = {
    {"voxelmoor:grass_block", 0, 0, 0},
    {"voxelmoor:mycelium", 0, 0, 0},
    {"voxelmoor:farmland", 0, 0, 0},
    {"voxelmoor:dirt", 1, 0, 0},
    {"voxelmoor:coarse_dirt", 1, 0, 0},
    {"voxelmoor:podzol", 1, 0, 0},
    {"voxelmoor:rooted_dirt", 1, 0, 0},
    {"voxelmoor:sand", 2, 0, 0},
    {"voxelmoor:red_sand", 2, 0, 0},
    {"voxelmoor:gravel", 3, 0, 0},
    {"voxelmoor:snow", 4, 0, 0},
    {"voxelmoor:snow_block", 5, 0, 0},
    {"voxelmoor:wheat", 6, 0, 0},
    {"voxelmoor:carrots", 6, 0, 0},
    {"voxelmoor:potatoes", 6, 0, 0},
    {"voxelmoor:beetroots", 6, 0, 0},
    {"voxelmoor:honey_block", 7, 0, 0},
    {"voxelmoor:dirt_path", 8, 0, 0},
    {"voxelmoor:stone", 9, 0, 0},
    {"voxelmoor:stone_bricks", 10, 0, 0},
    {"voxelmoor:redstone_lamp", 13, 0, 0},
    {"voxelmoor:redstone_block", 14, 0, 0},
    {"voxelmoor:lodestone", 15, 0, 0},
    {"voxelmoor:lever", 16, 0, 0},
    {"voxelmoor:cobblestone", 17, 0, 0},
    {"voxelmoor:coal_ore", 18, 0, 0},
    {"voxelmoor:copper_ore", 18, 1, 0},
    {"voxelmoor:iron_ore", 18, 1, 0},
    {"voxelmoor:lapis_ore", 18, 1, 0},
    {"voxelmoor:gold_ore", 18, 2, 0},
    {"voxelmoor:redstone_ore", 18, 2, 0},
    {"voxelmoor:diamond_ore", 18, 2, 0},
    {"voxelmoor:emerald_ore", 18, 2, 0},
    {"voxelmoor:nether_gold_ore", 18, 0, 0},
    {"voxelmoor:nether_quartz_ore", 18, 0, 0},
    {"voxelmoor:deepslate_coal_ore", 18, 0, 1},
    {"voxelmoor:deepslate_copper_ore", 18, 1, 1},
    {"voxelmoor:deepslate_iron_ore", 18, 1, 1},
    {"voxelmoor:deepslate_lapis_ore", 18, 1, 1},
    {"voxelmoor:deepslate_gold_ore", 18, 2, 1},
    {"voxelmoor:deepslate_redstone_ore", 18, 2, 1},
    {"voxelmoor:deepslate_diamond_ore", 18, 2, 1},
    {"voxelmoor:deepslate_emerald_ore", 18, 2, 1},
    {"voxelmoor:crafting_table", 21, 0, 0},
    {"voxelmoor:chest", 22, 0, 0},
    {"voxelmoor:trapped_chest", 22, 0, 0},
    {"voxelmoor:ladder", 24, 0, 0},
    {"voxelmoor:barrier", 27, 0, 0},
    {"voxelmoor:bedrock", 27, 0, 0},
    {"voxelmoor:command_block", 27, 0, 0},
    {"voxelmoor:chain_command_block", 27, 0, 0},
    {"voxelmoor:repeating_command_block", 27, 0, 0},
    {"voxelmoor:end_portal", 27, 0, 0},
    {"voxelmoor:end_portal_frame", 27, 0, 0},
    {"voxelmoor:jigsaw", 27, 0, 0},
    {"voxelmoor:light", 27, 0, 0},
    {"voxelmoor:moving_piston", 27, 0, 0},
    {"voxelmoor:nether_portal", 27, 0, 0},
    {"voxelmoor:structure_block", 27, 0, 0},
    {"voxelmoor:test_block", 27, 0, 0},
    {"voxelmoor:test_instance_block", 27, 0, 0},
};

// The names alone, in row order, so that `listed_names` can hand out a span without exposing the
// row type.
constexpr std::array<std::string_view, std::size(kMiningRows)> kMiningNames = [] {
  std::array<std::string_view, std::size(kMiningRows)> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kMiningRows[i].name;
  return names;
}();

// A listed name is a plain block: no row may take the stairs or slab code, which the traits read as
// the stairs and slab kinds.
static_assert(std::ranges::none_of(kMiningRows, [](const MiningRow& row) {
  return !row.name.starts_with(kNamespace) || row.code == kStairsCode || row.code == kSlabCode;
}));

struct NamedClass {
  std::string_view id;
  BlockMiningClass mining_class;
};

// Within one length, ids are ordered by their text read from the back: they share the namespace and
// differ near the end, so a search step is decided after a byte or two.
constexpr bool reversed_less(std::string_view a, std::string_view b) {
  // Both texts must have the same length, since the index from `a` is used on `b`. Equal texts
  // give false, as sorting requires.
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return false;
}
// Length decides first, which puts ids of one length side by side; `kLengthStarts` and
// `table_class` depend on that grouping.
constexpr bool table_less(std::string_view a, std::string_view b) {
  return a.size() != b.size() ? a.size() < b.size() : reversed_less(a, b);
}

constexpr std::size_t count_wood_blocks() {
  std::size_t n = 0;
  for (const auto& forms : wood::kWoodBlockIds) {
    // An empty form marks a combination without a block. The same test is in `build_table`, and
    // the two must agree or the table would not be filled exactly.
    for (const std::string_view form : forms) n += form.empty() ? 0 : 1;
  }
  return n;
}

constexpr std::size_t kTableSize = button_table::kButtonCount + count_wood_blocks() + wood::kPlanksIds.size();

// The buttons, the wood blocks and the planks: disjoint sets, and disjoint from the blocks listed by
// name, so one table answers steps that the match order lists apart.
constexpr std::array<NamedClass, kTableSize> build_table() {
  std::array<NamedClass, kTableSize> table{};
  std::size_t n = 0;
  for (const std::string_view button : button_table::kButtonIds) {
    // Code 11 goes to the two stone buttons and 12 to the others.
    const bool stone = block_traits::is_named(button, NamedBlock::StoneButton) ||
                       block_traits::is_named(button, NamedBlock::PolishedBlackstoneButton);
    table[n++] = NamedClass{button, {static_cast<std::uint8_t>(stone ? 11 : 12), 0, 0}};
  }
  for (const auto& forms : wood::kWoodBlockIds) {
    for (const std::string_view form : forms) {
      if (!form.empty()) table[n++] = NamedClass{form, {19, 0, 0}};
    }
  }
  for (const std::string_view planks : wood::kPlanksIds) table[n++] = NamedClass{planks, {20, 0, 0}};
  // The order must be the one `table_class` searches by, length first and then text from the back.
  std::sort(table.begin(), table.end(),
            [](const NamedClass& a, const NamedClass& b) { return table_less(a.id, b.id); });
  return table;
}

constexpr auto kClassTable = build_table();
constexpr std::size_t kLongestId = 64;

// kLengthStarts[n] is the first entry whose id has at least n bytes.
constexpr std::array<std::uint16_t, kLongestId + 2> build_length_starts() {
  std::array<std::uint16_t, kLongestId + 2> starts{};
  std::size_t at = 0;
  // The cursor only moves forward because the table is sorted by length. With ids of 5, 5 and 7
  // bytes, the starts for 5, 6, 7 and 8 are 0, 2, 2 and 3, so length 6 has an empty range.
  for (std::size_t length = 0; length < starts.size(); ++length) {
    while (at < kClassTable.size() && kClassTable[at].id.size() < length) ++at;
    starts[length] = static_cast<std::uint16_t>(at);
  }
  return starts;
}

constexpr auto kLengthStarts = build_length_starts();
// The last entry is among the longest, so checking it covers the whole table.
static_assert(kClassTable.back().id.size() <= kLongestId);

std::optional<BlockMiningClass> table_class(std::string_view id) {
  // A longer id cannot be in the table and would index past the end of `kLengthStarts`.
  if (id.size() > kLongestId) return std::nullopt;
  // The two starts bound the ids of exactly this length, which also meets the equal-length
  // condition of `reversed_less`.
  const auto first = kClassTable.begin() + kLengthStarts[id.size()];
  const auto last = kClassTable.begin() + kLengthStarts[id.size() + 1];
  const auto it = std::lower_bound(
      first, last, id, [](const NamedClass& e, std::string_view text) { return reversed_less(e.id, text); });
  // The search may stop at a neighbour that merely sorts after `id`, so only an exact match
  // counts.
  if (it == last || it->id != id) return std::nullopt;
  return it->mining_class;
}

constexpr std::string_view kWallBanner = "_wall_banner";
constexpr std::string_view kBanner = "_banner";

// "voxelmoor:<dye colour><suffix>".
bool dyed(std::string_view id, std::string_view suffix) {
  const std::optional<std::string_view> colour = material_before(id, suffix);
  return colour && dye::is_dye_colour(*colour);
}

// The match order over one id. Every rule knows a fixed set of ids, so `ClassIndex` holds its answers
// for all of them and nothing else can have a class.
std::optional<BlockMiningClass> class_by_rules(std::string_view id) {
  // The wall form needs its own suffix: taking "_banner" off "red_wall_banner" would leave
  // "red_wall", which is not a plain colour.
  if (dyed(id, kWallBanner) || dyed(id, kBanner)) return BlockMiningClass{23, 0, 0};
  if (id.ends_with(kSlabSuffix)) {
    // A slab or stairs name that its table does not know falls through to the later rules instead
    // of ending the search.
    if (std::optional<BlockMiningClass> slab = slab_kind(id)) return slab;
  }
  if (id.ends_with(kStairsSuffix)) {
    if (std::optional<BlockMiningClass> stairs = stairs_block_class(id)) return stairs;
  }
  if (std::optional<BlockMiningClass> listed = listed_class(id)) return listed;
  if (std::optional<BlockMiningClass> tabled = table_class(id)) return tabled;
  // Buttons are known without their namespace too.
  if (!path_of(id) && id.ends_with("_button")) {
    if (const std::optional<std::string_view> button = button_table::button_block_id(id)) return table_class(*button);
  }
  return std::nullopt;
}

// Open addressing over every id that has a class, in a fixed arena: a lookup hashes the id once and
// compares a probe or two, with no allocation. Slot count is a power of two well above the ~450 ids.
class ClassIndex {
 public:
  // Runs every known id through `class_by_rules`, so no rule may call `block_mining_class`, which
  // would re-enter the index while it is being built. Some slab ids are composed twice, such as
  // blackstone, which is in both material lists; `add` drops the second.
  ClassIndex() {
    for (const std::string_view colour : dye::kDyeColours) {
      add_composed(colour, kWallBanner);
      add_composed(colour, kBanner);
    }
    for (const std::string_view material : kFixedSlabMaterials) add_composed(material, kSlabSuffix);
    for (const StairsEntry& stairs : kStairs) {
      add_composed(stairs.material, kSlabSuffix);
      add_composed(stairs.material, kStairsSuffix);
    }
    for (const MiningRow& row : kMiningRows) add(row.name);
    for (const NamedClass& entry : kClassTable) add(entry.id);
    // These views start after the namespace inside the constant button ids, so the bare names need
    // no arena space.
    for (const std::string_view button : button_table::kButtonIds) add(button.substr(kNamespace.size()));
  }

  std::optional<BlockMiningClass> find(std::string_view id) const {
    const std::uint64_t h = hash(id);
    // The low 11 bits of the hash pick the slot and the upper 32 serve as a check, so most
    // differing ids are rejected without comparing text.
    const auto check = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t i = h & kSlotMask;; i = (i + 1) & kSlotMask) {
      const Slot& slot = slots_[i];
      // A free slot ends the probe, and there is one to meet because `add` lets at most half the
      // slots fill. Testing it before the text also makes an empty id give none.
      if (slot.id.empty()) return std::nullopt;
      if (slot.check == check && slot.id == id) return slot.mining_class;
    }
  }

 private:
  static constexpr std::size_t kSlotCount = 2048;
  // Works as a wrap-around only while the slot count is a power of two: slot 2047 is followed by
  // 0.
  static constexpr std::size_t kSlotMask = kSlotCount - 1;
  static constexpr std::size_t kArenaSize = 16384;

  struct Slot {
    std::string_view id;  // empty: free
    std::uint32_t check = 0;
    BlockMiningClass mining_class{};
  };

  // Eight bytes from `at` as one word, read with one load (their order only has to be the same
  // for every id).
  static std::uint64_t word(const char* at) {
    std::uint64_t w = 0;
    // Copying avoids an unaligned or wrongly typed read; the caller must make sure eight bytes are
    // there.
    std::memcpy(&w, at, sizeof w);
    return w;
  }
  // Ids share their namespace: the end and the start of the path tell them apart.
  static std::uint64_t hash(std::string_view id) {
    const std::size_t n = id.size();
    std::uint64_t tail = 0;
    std::uint64_t head = 0;
    if (n >= 8) {
      tail = word(id.data() + n - 8);
      // The namespace takes 10 bytes, so from 18 bytes on a full word fits after it.
      // "voxelmoor:oak_stairs" has 20 bytes: the tail is "k_stairs" and the head "oak_stai".
      // Shorter ids take the head from their first byte, and the two words may overlap.
      head = word(id.data() + (n >= 18 ? 10 : 0));
    } else {
      for (std::size_t i = 0; i < n; ++i)
        tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(id[i])) << (8 * i);
    }
    // The length is mixed in so that ids with equal words but different lengths part. The shifts
    // bring high bits down, as the slot is picked from the low ones.
    std::uint64_t h = tail * 0x9E3779B97F4A7C15ULL ^ (head + n) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 29;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 32;
    return h;
  }

  // Builds an id from its parts in the arena, since the slots keep only views and need text that
  // stays in place. "voxelmoor:oak_slab" takes 10 + 3 + 5 = 18 bytes, and an id that `add` then
  // drops still uses up its bytes.
  void add_composed(std::string_view stem, std::string_view suffix) {
    const std::string_view prefix = kNamespace;
    const std::size_t n = prefix.size() + stem.size() + suffix.size();
    if (used_ + n > arena_.size()) fatal("mining class arena");
    char* at = arena_.data() + used_;
    std::copy(prefix.begin(), prefix.end(), at);
    std::copy(stem.begin(), stem.end(), at + prefix.size());
    std::copy(suffix.begin(), suffix.end(), at + prefix.size() + stem.size());
    used_ += n;
    add(std::string_view(at, n));
  }

  // The first rule that knows an id decides, as in the match order; an id no rule knows is left out.
  void add(std::string_view id) {
    const std::optional<BlockMiningClass> found = class_by_rules(id);
    if (!found) return;
    const std::uint64_t h = hash(id);
    for (std::size_t i = h & kSlotMask;; i = (i + 1) & kSlotMask) {
      Slot& slot = slots_[i];
      // A repeated id keeps its first entry and does not count again.
      if (slot.id == id) return;
      if (slot.id.empty()) {
        // Stops the program at the 1025th id: beyond half full, probes grow longer, and a full
        // table would leave the search for an unknown id without an end.
        if (++count_ > kSlotCount / 2) fatal("mining class slots");
        slot = Slot{id, static_cast<std::uint32_t>(h >> 32), *found};
        return;
      }
    }
  }

  std::array<Slot, kSlotCount> slots_{};
  // Slots point into this array, so the object must stay where it was built; a copy would still
  // refer to the original's text.
  std::array<char, kArenaSize> arena_{};
  std::size_t used_ = 0;
  std::size_t count_ = 0;
};

}  // namespace

std::optional<BlockMiningClass> block_mining_class(std::string_view id) {
  // Built once, on the first call, with the language guarding against two threads building it
  // together. After that it is only read.
  static const ClassIndex index;
  return index.find(id);
}

std::optional<BlockMiningClass> listed_class(std::string_view id) {
  // Compares full names one after another, which suits filling the index better than frequent
  // lookups.
  const auto row = std::ranges::find(kMiningRows, id, &MiningRow::name);
  if (row == std::end(kMiningRows)) return std::nullopt;
  return BlockMiningClass{row->code, row->first, row->second};
}

std::span<const std::string_view> listed_names() { return kMiningNames; }

std::optional<BlockMiningClass> stairs_block_class(std::string_view id) {
  const auto material = material_before(id, kStairsSuffix);
  if (!material) return std::nullopt;
  const StairsEntry* stairs = stairs_of_material(*material);
  if (!stairs) return std::nullopt;
  // "voxelmoor:andesite_stairs" finds the row with hardness 15 and any pickaxe, giving (25, 15,
  // 1).
  return stairs->mining_class(kStairsCode);
}

bool stairs_kind(std::string_view id) { return stairs_block_class(id).has_value(); }

std::span<const std::string_view> fixed_slab_materials() { return kFixedSlabMaterials; }

std::optional<BlockMiningClass> slab_kind(std::string_view id) {
  const auto material = material_before(id, kSlabSuffix);
  if (!material) return std::nullopt;
  // The fixed list comes first because some of its materials also have stairs with other values:
  // quartz would otherwise get hardness 8. Others, such as petrified_oak, have no stairs row and
  // get a class only here.
  if (std::ranges::binary_search(kFixedSlabMaterials, *material)) return kFixedSlabClass;
  const StairsEntry* stairs = stairs_of_material(*material);
  if (!stairs) return std::nullopt;
  // "voxelmoor:granite_slab" is not in the fixed list and borrows its stairs' values, giving (26,
  // 15, 1).
  return stairs->mining_class(kSlabCode);
}

}  // namespace loam::block_mining
