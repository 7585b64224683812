/*
 * Rebuilds the item registry by following the bytecode of static initialisers instead of running
 * it. The reference classes are scanned first, giving maps from field name to item name; then
 * ItemRegistration walks the Items initialiser one instruction at a time, gathers a reference and
 * its properties, and turns a register call into one or more items. Numeric IDs are handed out in
 * the order of those calls, so an unknown register method has to fail: a skipped item would shift
 * all later IDs. The finished ItemRegistry answers lookups by full name, such as "voxelmoor:air".
 */
#include "resources/item_registry.h"

#include <fmt/format.h>

#include <array>
#include <limits>

#include "core/ascii.h"
#include "core/dye.h"

namespace loam {

using class_file::ClassFile;
using class_file::Instruction;
using class_file::MemberRef;
namespace op = class_file::op;

namespace {

constexpr std::string_view kBlockItemIdClass = "net/voxelmoor/references/BlockItemId";
constexpr std::string_view kCreateOneLiteral = "(Ltarn/lang/String;)Lnet/voxelmoor/references/BlockItemId;";
constexpr std::string_view kCreateTwoLiterals =
    "(Ltarn/lang/String;Ltarn/lang/String;)Lnet/voxelmoor/references/BlockItemId;";
constexpr std::string_view kBlockItemIdType = "Lnet/voxelmoor/references/BlockItemId;";
constexpr std::string_view kBlockKeyFactory = "(Ltarn/lang/String;)Lnet/voxelmoor/resources/ResourceKey;";
constexpr std::string_view kBlockKeyType = "Lnet/voxelmoor/resources/ResourceKey;";

constexpr std::string_view kRarityClass = "net/voxelmoor/world/item/Rarity";
constexpr std::string_view kDataComponentsClass = "net/voxelmoor/core/component/DataComponents";
constexpr std::string_view kPropertiesClass = "net/voxelmoor/world/item/Item$Properties";
constexpr std::string_view kColorCollectionClass = "net/voxelmoor/world/level/block/ColorCollection";
constexpr std::string_view kCopperCollectionClass = "net/voxelmoor/world/level/block/WeatheringCopperCollection";

constexpr const auto& kColours = dye::kDyeColours;
// The order fixes the numeric IDs within a copper family, since each prefix takes the next ID;
// reordering the list renumbers items.
constexpr std::array<std::string_view, 8> kCopperPrefixes = {
    "", "exposed_", "weathered_", "oxidized_", "waxed_", "waxed_exposed_", "waxed_weathered_", "waxed_oxidized_"};

// The constant operand of a field or method instruction; the decoder always gives these one.
std::uint16_t operand_of(const Instruction& instruction) { return instruction.operand.value_or(0); }

bool is_ldc(const Instruction& instruction) {
  return instruction.opcode == op::kLdc || instruction.opcode == op::kLdcW;
}

bool is_constant_name(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_')) return false;
  }
  return true;
}

// An accepted name is not empty and holds no colon, so the "voxelmoor:" put before it stays the
// one namespace separator.
bool is_item_name(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_')) return false;
  }
  return true;
}

// The generator methods of ItemIds whose stores name the item after the field.
bool generator_matches(std::string_view generator, std::string_view field) {
  // The field must also fit the generator: MUSIC_DISC_CAT from createMusicDisc passes and later
  // becomes music_disc_cat, while the same field from createSpawnEgg is refused.
  if (generator == "createSpawnEgg") return field.ends_with("_SPAWN_EGG");
  if (generator == "createMusicDisc") return field.starts_with("MUSIC_DISC_");
  if (generator == "createPotterySherd") return field.ends_with("_POTTERY_SHERD");
  if (generator == "createArmorTrimSmithingTemplate") return field.ends_with("_ARMOR_TRIM_SMITHING_TEMPLATE");
  return false;
}

}  // namespace

namespace item_registry {

Result<ClassFile> read_class(const ClientArchive& archive, std::string_view name) {
  auto bytes = LOAM_TRY(archive.read_entry(fmt::format("{}.class", name)));
  if (!bytes) return fail(fmt::format("missing class {}", name));
  auto file = LOAM_TRY(class_file::parse_for_registry(*bytes));
  // The entry's path alone does not prove which class it holds, and the scans below compare owners
  // with file.name.
  if (file.name != name) return fail(fmt::format("class name does not match {}", name));
  return file;
}

// Keeps the latest string literal and the latest call to a method of the same class until a static
// field store uses them up. A literal takes precedence; without one, the name comes from the
// copper case or from the field name itself. With create("a", "b") the last literal, "b", is
// stored.
Result<ReferenceMap> item_reference_fields(const ClassFile& file) {
  const auto code = LOAM_TRY(class_file::decode_initializer(file));
  ReferenceMap map;
  std::optional<std::string> literal;
  std::optional<std::string> generator;
  for (const Instruction& instruction : code) {
    if (is_ldc(instruction)) {
      if (auto text = LOAM_TRY(class_file::string_literal(file, operand_of(instruction)))) literal = std::string(*text);
    } else if (instruction.opcode == op::kInvokestatic) {
      const MemberRef call = LOAM_TRY(class_file::member_ref(file, operand_of(instruction)));
      if (call.owner == file.name) generator = std::string(call.name);
    } else if (instruction.opcode == op::kPutstatic) {
      const MemberRef field = LOAM_TRY(class_file::member_ref(file, operand_of(instruction)));
      if (field.owner != file.name) return fail("unexpected reference owner");
      std::string text;
      if (literal) {
        text = std::move(*literal);
      } else if (file.name == kBlockItemIdsClass && field.name == "COPPER_BLOCK") {
        text = "copper_block";
      } else if (file.name == kItemIdsClass && generator && generator_matches(*generator, field.name)) {
        text = ascii_lower(field.name);
      } else {
        return fail(fmt::format("unsupported item reference generator for {}.{}", file.name, field.name));
      }
      if (!map.emplace(std::string(field.name), std::move(text)).second) return fail("duplicate reference field");
      // Moving out of an optional leaves it engaged, so both are reset by hand; otherwise the next
      // field would inherit them.
      literal.reset();
      generator.reset();
    }
  }
  return map;
}

// Follows the create call strictly: the literals seen since the last store must match the number
// of its arguments, and the next static store must take the result. Of two literals the first is
// kept, so create("a", "b") gives "a" here where item_reference_fields gives "b".
Result<ReferenceMap> block_item_reference_fields(const ClassFile& file) {
  if (file.name != kBlockItemIdsClass) return fail("not a block item reference class");
  const auto code = LOAM_TRY(class_file::decode_initializer(file));
  ReferenceMap map;
  std::vector<std::string> literals;
  std::optional<std::string> created;
  for (const Instruction& instruction : code) {
    if (is_ldc(instruction)) {
      if (auto text = LOAM_TRY(class_file::string_literal(file, operand_of(instruction)))) {
        literals.emplace_back(*text);
      }
    } else if (instruction.opcode == op::kInvokestatic) {
      const MemberRef call = LOAM_TRY(class_file::member_ref(file, operand_of(instruction)));
      // Other static calls leave the literals in place, so one that they used is still counted at
      // the next create call.
      if (call.owner != kBlockItemIdClass || call.name != "create") continue;
      std::size_t expected = 0;
      if (call.descriptor == kCreateOneLiteral) {
        expected = 1;
      } else if (call.descriptor == kCreateTwoLiterals) {
        expected = 2;
      } else {
        return fail("unsupported block reference factory");
      }
      if (created || literals.size() != expected) return fail("ambiguous block reference arguments");
      created = std::move(literals.front());
      literals.clear();
    } else if (instruction.opcode == op::kPutstatic) {
      const MemberRef field = LOAM_TRY(class_file::member_ref(file, operand_of(instruction)));
      if (field.owner != file.name) return fail("unexpected block reference owner");
      if (field.descriptor == kBlockItemIdType) {
        if (!created) return fail("block reference was not created directly");
        if (!map.emplace(std::string(field.name), std::move(*created)).second) return fail("duplicate block reference");
      } else if (created) {
        return fail("block reference assigned to another field type");
      }
      // A store ends the group even for other field types, so their literals do not count towards
      // the next reference.
      literals.clear();
      created.reset();
    }
  }
  if (created) return fail("unfinished block reference");
  return map;
}

// Pairs one string literal with one call to the class's own create method and one store, in that
// order. A second literal while one is waiting fails, because it would be unclear which of them
// names the key.
Result<ReferenceMap> block_key_fields(const ClassFile& file) {
  if (file.name != kBlockIdsClass) return fail("not a block key reference class");
  const auto code = LOAM_TRY(class_file::decode_initializer(file));
  ReferenceMap map;
  std::optional<std::string> literal;
  std::optional<std::string> key;
  for (const Instruction& instruction : code) {
    if (is_ldc(instruction)) {
      const auto index = operand_of(instruction);
      // These instructions also load numbers and other constants. The bounds test must precede the
      // lookup, and the kind test makes sure that the entry's first index is read as text for
      // strings alone.
      if (index >= file.constants.size() || file.constants[index].kind != class_file::ConstantEntry::Kind::String) {
        continue;
      }
      if (literal) return fail("ambiguous block key literal");
      literal = std::string(LOAM_TRY(class_file::utf8_at(file.constants, file.constants[index].first)));
    } else if (instruction.opcode == op::kInvokestatic) {
      const MemberRef call = LOAM_TRY(class_file::member_ref(file, operand_of(instruction)));
      if (call.owner != file.name || call.name != "create" || call.descriptor != kBlockKeyFactory) continue;
      if (key) return fail("ambiguous block key factory");
      if (!literal) return fail("missing block key literal");
      key = std::move(literal);
      literal.reset();
    } else if (instruction.opcode == op::kPutstatic) {
      const MemberRef field = LOAM_TRY(class_file::member_ref(file, operand_of(instruction)));
      if (field.owner != file.name) return fail("unexpected block key owner");
      if (field.descriptor != kBlockKeyType) {
        if (key) return fail("block key assigned to another field type");
        // The literal served this other field; left in place, it would clash with the literal of
        // the next key.
        literal.reset();
        continue;
      }
      if (!key) return fail("block key was not created directly");
      if (!map.emplace(std::string(field.name), std::move(*key)).second) return fail("duplicate block key");
      key.reset();
      literal.reset();
    }
  }
  if (key) return fail("unfinished block key reference");
  return map;
}

}  // namespace item_registry

// The state of the walk over the Items initialiser, between two registrations.
class ItemRegistration {
 public:
  // Holds references, so the registry and both maps must outlive the walk.
  ItemRegistration(ItemRegistry& registry, const ReferenceMap& block_items, const ReferenceMap& items)
      : registry_(registry), block_items_(block_items), items_(items) {}

  Result<void> step(const ClassFile& file, const Instruction& instruction);
  Result<void> finish() const;

 private:
  enum class Form : std::uint8_t { Single, Colour, Copper };

  Result<void> register_items(Form form, std::string_view method);
  Result<void> insert(std::string_view name, bool block_description) {
    return ItemRegistry::insert_id(registry_, next_id_, name, block_description, rarity_);
  }
  // Runs after a completed registration so that no property carries over to the next item.
  void clear() {
    reference_.reset();
    pending_rarity_.reset();
    rarity_ = kRarityCommon;
    fire_resistant_ = damage_resistant_ = block_description_ = false;
  }

  ItemRegistry& registry_;
  const ReferenceMap& block_items_;
  const ReferenceMap& items_;
  std::int32_t next_id_ = 0;
  std::optional<std::pair<std::string, std::string>> reference_;  // (owner, field)
  std::optional<std::uint8_t> pending_rarity_;
  std::uint8_t rarity_ = kRarityCommon;
  bool fire_resistant_ = false;
  bool damage_resistant_ = false;
  bool block_description_ = false;
};

// Reacts to static field reads, calls on item properties and static calls, and ignores other
// instructions. Properties arrive between the reference and the register call, so their effects
// are stored until that call.
Result<void> ItemRegistration::step(const ClassFile& file, const Instruction& instruction) {
  if (instruction.opcode == op::kGetstatic) {
    const MemberRef field = LOAM_TRY(class_file::member_ref(file, operand_of(instruction)));
    if (field.owner == kRarityClass) {
      static constexpr std::array<std::string_view, 4> kRarities = {"COMMON", "UNCOMMON", "RARE", "EPIC"};
      const auto found = std::find(kRarities.begin(), kRarities.end(), field.name);
      if (found == kRarities.end()) return fail("unknown item rarity");
      // The position in the list is the stored value: COMMON gives 0 and EPIC gives 3. The order
      // must agree with the kRarity constants.
      pending_rarity_ = static_cast<std::uint8_t>(found - kRarities.begin());
    } else if (field.owner == item_registry::kItemIdsClass || field.owner == item_registry::kBlockItemIdsClass) {
      // A later reference replaces an earlier one, so the last one read before the register call
      // names the item.
      reference_.emplace(std::string(field.owner), std::string(field.name));
    } else if (field.owner == kDataComponentsClass && field.name == "DAMAGE_RESISTANT") {
      if (!reference_ || damage_resistant_) return fail("unexpected resistance initializer");
      damage_resistant_ = true;
    }
  } else if (instruction.opcode == op::kInvokevirtual) {
    const MemberRef call = LOAM_TRY(class_file::member_ref(file, operand_of(instruction)));
    if (call.owner != kPropertiesClass) return {};
    if (call.name == "fireResistant") {
      if (!reference_ || fire_resistant_) return fail("unexpected fire-resistant item initializer");
      fire_resistant_ = true;
    } else if (call.name == "useBlockDescriptionPrefix") {
      if (!reference_ || block_description_) return fail("unexpected block description initializer");
      block_description_ = true;
    } else if (call.name == "rarity") {
      if (!pending_rarity_) return fail("missing rarity initializer");
      rarity_ = *pending_rarity_;
      pending_rarity_.reset();
    }
  } else if (instruction.opcode == op::kInvokestatic) {
    const MemberRef call = LOAM_TRY(class_file::member_ref(file, operand_of(instruction)));
    std::optional<Form> form;
    if (call.owner == item_registry::kItemsClass) {
      if (call.name == "registerItem" || call.name == "registerBlock" || call.name == "registerSpawnEgg") {
        form = Form::Single;
      }
    } else if (call.owner == kColorCollectionClass) {
      if (call.name == "registerItems" || call.name == "registerBlockItems") form = Form::Colour;
    } else if (call.owner == kCopperCollectionClass) {
      if (call.name == "registerItems") form = Form::Copper;
    } else {
      return {};
    }
    if (!form) {
      // An unknown register method is an error, since it may add items; other methods of these
      // classes are passed over.
      if (call.name.starts_with("register")) {
        return fail(fmt::format("unsupported item registration {}.{}", call.owner, call.name));
      }
      return {};
    }
    return register_items(*form, call.name);
  }
  return {};
}

// Turns the gathered state into registry entries: looks up the base name, records resistances
// under it, expands it by form and inserts the results, then clears the state. owner and field
// refer into reference_, so clear must stay last.
Result<void> ItemRegistration::register_items(Form form, std::string_view method) {
  if (!reference_) return fail("item registration has no reference");
  const auto& [owner, field] = *reference_;
  if (!is_constant_name(field)) return fail("invalid reference field");
  const ReferenceMap& map = owner == item_registry::kBlockItemIdsClass ? block_items_ : items_;
  const auto found = map.find(field);
  if (found == map.end()) return fail(fmt::format("unknown item reference {}.{}", owner, field));
  const std::string& base = found->second;

  if (fire_resistant_) {
    // Resistance is recorded under the base name alone, while a collection registers several names
    // built from it; hence single items only.
    if (form != Form::Single) return fail("unsupported fire-resistant collection initializer");
    if (!registry_.fire_resistant_names_.insert("voxelmoor:" + base).second) {
      return fail("duplicate fire-resistant item");
    }
  }
  if (damage_resistant_) {
    if (form != Form::Single) return fail("unsupported damage-resistant collection initializer");
    if (!registry_.damage_resistant_names_.insert("voxelmoor:" + base).second) {
      return fail("duplicate damage resistance item");
    }
  }
  switch (form) {
    // Either mark is enough for a block description: the property call or registration through
    // registerBlock.
    case Form::Single: LOAM_TRY(insert(base, block_description_ || method == "registerBlock")); break;
    case Form::Colour:
      if (block_description_) return fail("unsupported collection description initializer");
      for (std::string_view colour : kColours) {
        // The base "wool" gives one name per colour with "_wool" at the end, in the order of
        // kColours, which thus decides the IDs.
        LOAM_TRY(insert(fmt::format("{}_{}", colour, base), method == "registerBlockItems"));
      }
      break;
    case Form::Copper:
      if (block_description_) return fail("unsupported collection description initializer");
      // The base "copper_block" gives copper_block, exposed_copper, weathered_copper,
      // oxidized_copper, waxed_copper_block, waxed_exposed_copper and so on; "copper_bars" keeps
      // its full name behind each prefix.
      for (std::string_view prefix : kCopperPrefixes) {
        // The unwaxed and waxed blocks keep "copper_block"; their weathered stages are plain "copper".
        const bool keeps_block = prefix.empty() || prefix == "waxed_";
        const std::string_view stem = base == "copper_block" && !keeps_block ? std::string_view("copper") : base;
        LOAM_TRY(insert(fmt::format("{}{}", prefix, stem), true));
      }
      break;
  }
  clear();
  return {};
}

Result<void> ItemRegistration::finish() const {
  // clear empties these after each registration, so anything left belongs to an item that was not
  // registered.
  if (reference_ || fire_resistant_ || damage_resistant_ || block_description_) {
    return fail("unfinished item registration");
  }
  return {};
}

Result<ItemRegistry> ItemRegistry::from_archive(const ClientArchive& archive) {
  const auto block_items = LOAM_TRY(item_registry::item_reference_fields(
      LOAM_TRY(item_registry::read_class(archive, item_registry::kBlockItemIdsClass))));
  const auto items = LOAM_TRY(
      item_registry::item_reference_fields(LOAM_TRY(item_registry::read_class(archive, item_registry::kItemIdsClass))));
  const ClassFile items_class = LOAM_TRY(item_registry::read_class(archive, item_registry::kItemsClass));
  const auto code = LOAM_TRY(class_file::decode_initializer(items_class));

  ItemRegistry registry;
  ItemRegistration walk(registry, block_items, items);
  for (const Instruction& instruction : code) LOAM_TRY(walk.step(items_class, instruction));
  LOAM_TRY(walk.finish());
  // Air has to be the first item registered. The test also fails when it is absent, as an empty
  // optional differs from 0.
  if (registry.id_of("voxelmoor:air") != 0) return fail("invalid item registry");
  return registry;
}

Result<void> ItemRegistry::insert_id(ItemRegistry& registry, std::int32_t& next_id, std::string_view name,
                                     bool block_description, std::uint8_t rarity) {
  if (!is_item_name(name)) return fail("invalid item registry ID");
  std::string full = fmt::format("voxelmoor:{}", name);
  // The side tables are filled before the duplicate check; a failure there ends the build, and
  // from_archive drops the partly filled registry.
  if (block_description) registry.block_description_names_.insert(full);
  if (rarity != kRarityCommon) registry.rarities_[full] = rarity;
  if (!registry.ids_.emplace(std::move(full), next_id).second) return fail("duplicate item registry ID");
  // The check comes before the increment because signed overflow is undefined; an item that gets
  // the largest value therefore fails.
  if (next_id == std::numeric_limits<std::int32_t>::max()) return fail("item registry overflow");
  ++next_id;
  return {};
}

std::optional<std::int32_t> ItemRegistry::id_of(std::string_view name) const {
  const auto found = ids_.find(name);
  if (found == ids_.end()) return std::nullopt;
  return found->second;
}

std::uint8_t ItemRegistry::default_rarity_of(std::string_view name) const {
  if (!ids_.contains(name)) return kUnknownItemRarity;
  // insert_id stores no common rarities, so a known item missing from the table is common except
  // for the two names below. A stored rarity has precedence over them.
  if (const auto found = rarities_.find(name); found != rarities_.end()) return found->second;
  if (name == "voxelmoor:sniffer_egg") return kRarityUncommon;
  if (name == "voxelmoor:light") return kRarityEpic;
  return kRarityCommon;
}

ItemRegistry::ResistanceClass ItemRegistry::damage_resistance_of(std::string_view name) const {
  if (!ids_.contains(name)) return ResistanceClass::Undecided;
  // Damage resistance is tested before fire resistance: an item in both sets is Undecided, or
  // Explosion for the nether star, and not Fire.
  if (damage_resistant_names_.contains(name)) {
    return name == "voxelmoor:nether_star" ? ResistanceClass::Explosion : ResistanceClass::Undecided;
  }
  if (fire_resistant_names_.contains(name)) return ResistanceClass::Fire;
  return ResistanceClass::None;
}

std::optional<std::string> ItemRegistry::description_id(std::string_view name) const {
  if (!ids_.contains(name)) return std::nullopt;
  // The colon becomes a dot: voxelmoor:stone gives block.voxelmoor.stone if it has a block
  // description and item.voxelmoor.stone if not.
  std::string key = block_description_names_.contains(name) ? "block." : "item.";
  for (char c : name) key.push_back(c == ':' ? '.' : c);
  return key;
}

}  // namespace loam
