/*
 * Caches item models on the consumer side of three channels: resolve looks a key up and, if it is
 * absent, queues it for the loader, while poll_loaded takes in definitions and finished models.
 * Keys that differ only in needle angle are folded together through the definition leaf they
 * reach, so one model serves a range of angles. begin_frame marks frame boundaries, and evict uses
 * the recorded use to choose what to drop. The compass functions compute an angle from the shared
 * compass context, store it in the key and then call resolve. The tint and size helpers at the end
 * depend only on their arguments.
 */
#include "render/items/item_models.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "core/saturating.h"
#include "session/items/custom_tool.h"

namespace loam {
ItemModel::ItemModel() = default;
ItemModel::~ItemModel() = default;
ItemModel::ItemModel(ItemModel&&) noexcept = default;
ItemModel& ItemModel::operator=(ItemModel&&) noexcept = default;
ItemModel::ItemModel(const ItemModel&) = default;
ItemModel& ItemModel::operator=(const ItemModel&) = default;

std::size_t ItemSelectionHash::operator()(const ItemSelection& selection) const {
  // Multiplying the leaf hash spreads its bits before the XOR, so that similar values in the two
  // halves are less likely to cancel out.
  return ItemModelKeyHash{}(selection.key) ^ (std::hash<std::string>{}(selection.leaf) * 0x9E3779B97F4A7C15ull);
}

std::pair<ItemModels, ItemModelLoaderEnds> ItemModels::create() {
  auto [request_tx, request_rx] = make_channel<ItemModelKey>(kRequestCapacity);
  auto [result_tx, result_rx] = make_channel<LoadedItemModel>(0);
  auto [definition_tx, definition_rx] = make_channel<ItemDefinitionMessage>(0);
  return {ItemModels(std::move(request_tx), std::move(result_rx), std::move(definition_rx)),
          ItemModelLoaderEnds{std::move(request_rx), std::move(result_tx), std::move(definition_tx)}};
}

ItemModels::ItemModels(Sender<ItemModelKey> requests, Receiver<LoadedItemModel> results,
                       Receiver<ItemDefinitionMessage> definitions_in)
    : definitions_in_(std::move(definitions_in)), requests_(std::move(requests)), results_(std::move(results)) {
  // A separate state for each kind of target, so that needles spinning for different reasons do
  // not disturb one another.
  compass.lodestone_spin = held_items::new_spin_state();
  compass.spawn_spin = held_items::new_spin_state();
  compass.recovery_spin = held_items::new_spin_state();
}

std::size_t ItemModels::LeafSelectionHash::operator()(const LeafSelection& selection) const {
  return ItemModelKeyHash{}(selection.key) ^ (std::size_t{selection.leaf} * 0x9E3779B97F4A7C15ull);
}

namespace {

// The returned pointer refers to a node inside the stored document, so it is valid only until that
// item's definition is replaced. Null covers an unknown item, a document without a model, and a
// walk that reaches no leaf.
const nlohmann::json* selected_leaf(const std::unordered_map<std::string, Shared<nlohmann::json>>& definitions,
                                    const ItemModelKey& key, held_items::WalkTables& tables) {
  const auto definition = definitions.find(key.item);
  if (definition == definitions.end()) return nullptr;
  const nlohmann::json& document = *definition->second;
  if (!document.is_object()) return nullptr;
  const auto root = document.find("model");
  if (root == document.end()) return nullptr;
  const auto leaf = held_items::eval_conditions(*root, key, &tables);
  return leaf ? *leaf : nullptr;
}

}  // namespace

std::optional<ItemSelection> ItemModels::select_model(const ItemModelKey& key) const {
  const nlohmann::json* leaf = selected_leaf(definitions_, key, range_tables_);
  if (leaf == nullptr) return std::nullopt;
  ItemSelection selection{key, leaf->dump()};
  // The walk has already used the angle. Clearing it makes two keys that reach the same leaf
  // compare equal.
  selection.key.property = 0.0f;
  return selection;
}

// Gives the same grouping as select_model, but with a number in place of the text. The node's
// address is tried first, and only an address not met before is written out as JSON. Two nodes
// with identical text therefore get the same number.
std::optional<ItemModels::LeafSelection> ItemModels::select_leaf(const ItemModelKey& key) const {
  const nlohmann::json* leaf = selected_leaf(definitions_, key, range_tables_);
  if (leaf == nullptr) return std::nullopt;
  auto id = leaf_ids_.find(leaf);
  if (id == leaf_ids_.end()) {
    // The size is read before the insertion, so the first text gets 0, the second 1, and so on.
    // This stays unique because no text is ever removed from the table.
    const auto text = leaf_texts_.try_emplace(leaf->dump(), static_cast<std::uint32_t>(leaf_texts_.size())).first;
    id = leaf_ids_.emplace(leaf, text->second).first;
  }
  LeafSelection selection{key, id->second};
  selection.key.property = 0.0f;
  return selection;
}

// No value means pending, failed or just requested. A failed entry stays in the cache, so its key
// is not requested again until eviction removes it.
std::optional<Shared<ItemModel>> ItemModels::resolve(const ItemModelKey& requested) {
  const auto selection = select_leaf(requested);
  const ItemModelKey* key = &requested;
  if (selection) {
    const auto canonical = selections_.find(*selection);
    // A selection can name a key that is no longer cached, since poll_loaded records one before it
    // looks for the entry. In that case the requested key is used as it stands.
    if (canonical != selections_.end() && cache_.contains(canonical->second)) key = &canonical->second;
  }
  if (const auto entry = cache_.find(*key); entry != cache_.end()) {
    // Use is recorded for the key that owns the entry, not for the angle asked for; otherwise
    // evict would see the shared model as unused.
    if (tracking_) used_now_.insert(*key);
    return entry->second.state == EntryState::Loaded ? entry->second.model : std::nullopt;
  }
  // Never waits: a full or closed channel records nothing, so the next resolve asks again.
  if (!requests_.try_send(*key)) return std::nullopt;
  const ItemModelKey taken = *key;
  // Recorded while the entry is still pending, so another angle with the same leaf finds this
  // request in the next call instead of queuing a second one.
  if (selection) selections_.insert_or_assign(*selection, taken);
  // Marked before evict runs, so that the new entry counts as in use there.
  if (tracking_) used_now_.insert(taken);
  cache_.emplace(taken, Entry{});
  order_.push_back(taken);
  evict();
  return std::nullopt;
}

bool ItemModels::poll_loaded() {
  // Definitions are drained before results so that the selections made below walk the newest
  // documents received.
  while (auto message = definitions_in_.try_recv()) {
    // The replaced document's nodes die with it.
    leaf_ids_.clear();
    range_tables_.clear();
    definitions_.insert_or_assign(std::move(message->item), std::move(message->document));
  }
  bool changed = false;
  while (auto result = results_.try_recv()) {
    // The definition may not have been present when the key was requested, in which case resolve
    // could record no selection. It is recorded here so that later angles find this model.
    if (const auto selection = select_leaf(result->key)) selections_.insert_or_assign(*selection, result->key);
    const auto entry = cache_.find(result->key);
    // The key was evicted while its model was loading, so the result is dropped.
    if (entry == cache_.end()) continue;
    Entry& slot = entry->second;
    // Takes off the old size first, so that a second result for the same key is not counted twice.
    if (slot.state == EntryState::Loaded) total_bytes_ = saturating_sub(total_bytes_, slot.bytes);
    if (result->model) {
      total_bytes_ = saturating_add(total_bytes_, result->model->second);
      slot = Entry{EntryState::Loaded, result->model->second, std::move(result->model->first)};
    } else {
      slot = Entry{EntryState::Failed, 0, std::nullopt};
    }
    changed = true;
  }
  // Sizes become known only when results arrive, so the byte limit has to be checked again here.
  evict();
  return changed;
}

// Works with two sets of limits. Above the lower set, the oldest key not used in this frame or the
// previous one goes; keys in use go only above the higher set. With 65 keys, one idle key is
// dropped, but if all 65 are in use they stay until there are more than 256 or their bytes pass
// the higher limit.
void ItemModels::evict() {
  auto over = [&](std::size_t keys, std::uint64_t bytes) {
    // The byte limit needs at least two keys, so a single model larger than the limit is kept
    // rather than loaded again and again.
    return order_.size() > keys || (order_.size() >= 2 && total_bytes_ > bytes);
  };
  while (over(kKeptKeys, kKeptBytes)) {
    // Until begin_frame has been called there is no record of use, and the oldest key goes first.
    auto victim = order_.begin();
    if (tracking_) {
      victim = std::ranges::find_if(
          order_, [&](const ItemModelKey& key) { return !used_now_.contains(key) && !used_before_.contains(key); });
      if (victim == order_.end()) {
        if (!over(kKeptUsedKeys, kKeptUsedBytes)) return;
        victim = order_.begin();
      }
    }
    // Taken out before the erase, which destroys the element; the key is still needed for the
    // cache and the selections.
    const ItemModelKey key = std::move(*victim);
    order_.erase(victim);
    if (const auto entry = cache_.find(key); entry != cache_.end()) {
      if (entry->second.state == EntryState::Loaded) total_bytes_ = saturating_sub(total_bytes_, entry->second.bytes);
      cache_.erase(entry);
    }
    remove_selections_of(key);
  }
}

void ItemModels::remove_selections_of(const ItemModelKey& key) {
  // The map is keyed by selection, so finding the entries that point to a key takes a full scan.
  // Several selections may share one key.
  std::erase_if(selections_, [&](const auto& mapping) { return mapping.second == key; });
}

void ItemModels::begin_frame() {
  tracking_ = true;
  // Clearing before the swap leaves the current set empty and the previous set holding the frame
  // just ended. A key thus stays protected through the frame after its last use.
  used_before_.clear();
  std::swap(used_now_, used_before_);
}

namespace held_items {
namespace {

std::array<std::int32_t, 3> as_array(const IVec3& v) { return {v.x, v.y, v.z}; }

// Where a compass points for one stack: no value (the property stays 0), or a spin state with the
// target it aims at when there is one.
struct CompassAim {
  // Both pointers refer into the CompassContext passed to compass_aim, so the aim must not outlive
  // it.
  SpinState* spin = nullptr;
  NeedleState* needle = nullptr;
  std::optional<std::array<std::int32_t, 3>> target;
};

std::optional<CompassAim> compass_aim(CompassContext& context, const nlohmann::json& node, const ItemStack& stack,
                                      bool on_ground) {
  const auto target = node.find("target");
  if (target == node.end() || !target->is_string()) return std::nullopt;
  const auto& text = target->get_ref<const std::string&>();
  // Read without a check: both callers make sure the dimension is set before calling.
  const std::string& dimension = *context.dimension;
  if (text == "spawn") {
    if (!context.spawn) return std::nullopt;
    CompassAim aim{&context.spawn_spin, &context.spawn_needle, std::nullopt};
    // A spawn point in another dimension leaves the target empty, which makes the callers use the
    // spin angle.
    if ((**context.spawn).dimension == dimension) aim.target = (**context.spawn).position;
    return aim;
  }
  if (text == "lodestone") {
    const NbtTag* tracker_tag = stack.components.compound_get("voxelmoor:lodestone_tracker");
    if (tracker_tag == nullptr) return std::nullopt;
    const auto tracker = custom_tool::read_lodestone_tracker(*tracker_tag);
    if (!tracker) return std::nullopt;
    CompassAim aim{&context.lodestone_spin, &context.lodestone_needle, std::nullopt};
    if (tracker->target && tracker->target->dimension.to_string() == dimension) {
      aim.target = as_array(tracker->target->pos);
    }
    return aim;
  }
  if (text == "recovery") {
    CompassAim aim{&context.recovery_spin, &context.recovery_needle, std::nullopt};
    // On the ground the recovery needle always spins.
    if (on_ground) return aim;
    // An unknown death location gives no aim at all, while one known to be absent or in another
    // dimension gives an aim without a target, and so a spinning needle.
    if (!context.recovery.known) return std::nullopt;
    if (context.recovery.location && context.recovery.location->dimension == dimension) {
      aim.target = context.recovery.location->position;
    }
    return aim;
  }
  return std::nullopt;
}

}  // namespace

// Finds the definition's property node for the key, turns the aim into an angle and resolves the
// key with it. If the definition has not arrived or the dimension is unset, the key is resolved
// unchanged, which still requests the model.
std::optional<Shared<ItemModel>> compass_model_for_stack(ItemModels& models, const ItemStack& stack,
                                                         std::int32_t holder) {
  ItemModelKey key = stack_model_key(stack);
  CompassContext& context = models.compass;
  const nlohmann::json* definition = models.definition(key.item);
  const nlohmann::json* node = definition == nullptr ? nullptr : eval_property(*definition, key);
  if (node != nullptr && context.dimension) {
    const bool wobble = node->value("wobble", true);
    if (const auto aim = compass_aim(context, *node, stack, false)) {
      std::optional<float> angle;
      if (aim->target) {
        angle = needle_angle_to_block_with_wobble(*aim->needle, context.tick, context.yaw, context.holder_position,
                                                  *aim->target, wobble);
      }
      // The holder number is passed to the spin only; a needle with a target follows the context's
      // position and yaw instead.
      key.property = angle ? *angle : needle_angle_with_wobble(*aim->spin, context.tick, holder, wobble);
    }
  }
  return models.resolve(key);
}

// Differs from the stack version in where the angle comes from: the entity's own position, age and
// spin offset replace the holder's position, yaw and needle state. Wobble affects only the spin
// used when there is no target.
std::optional<Shared<ItemModel>> compass_model_for_item_entity(ItemModels& models, const CompassItemEntity& entity) {
  ItemModelKey key = stack_model_key(entity.stack);
  CompassContext& context = models.compass;
  const nlohmann::json* definition = models.definition(key.item);
  const nlohmann::json* node = definition == nullptr ? nullptr : eval_property(*definition, key);
  if (node != nullptr && context.dimension) {
    const bool wobble = node->value("wobble", true);
    if (const auto aim = compass_aim(context, *node, entity.stack, true)) {
      std::optional<float> angle;
      if (aim->target) {
        angle = needle_angle_to_block_timed(entity.position, *aim->target, entity.age, entity.spin_offset);
      }
      key.property = angle ? *angle : needle_angle_with_wobble(*aim->spin, context.tick, entity.number, wobble);
    }
  }
  return models.resolve(key);
}

}  // namespace held_items

namespace item_models {
namespace {

// An integer as written in JSON that fits a signed 64-bit value.
std::optional<std::int64_t> json_integer(const nlohmann::json& node, const char* name) {
  const auto it = node.find(name);
  if (it == node.end()) return std::nullopt;
  // Must come before the signed test, which also accepts unsigned values; a number above the
  // signed maximum would otherwise be converted instead of rejected. A value written as 3.0 is a
  // floating-point number and gives no value.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return std::nullopt;
}

std::optional<double> json_number(const nlohmann::json& node, const char* name) {
  const auto it = node.find(name);
  if (it == node.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

std::optional<float> as_finite_float(double wide) {
  constexpr double kLimit = 3.4028235677973366e38;
  // At or above this limit a double would round to infinity as a float. For example, 1e39 is
  // rejected here although it is finite as a double.
  if (!std::isfinite(wide) || std::fabs(wide) >= kLimit) return std::nullopt;
  return static_cast<float>(wide);
}

// Only the low 24 bits count, so higher bits such as an alpha byte are ignored. 0xFF8000 gives 1,
// about 0.502, and 0.
Tint from_rgb(std::uint64_t color) {
  return Tint{static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
              static_cast<float>(color & 0xFF) / 255.0f};
}

}  // namespace

Result<Tint> tint_color(const nlohmann::json* tints, std::uint32_t tint_index, const ItemModelKey& key,
                        const Colormap* grass_colormap) {
  if (tints == nullptr || !tints->is_array() || tint_index >= tints->size()) return from_rgb(0xFFFFFF);
  const auto& source = (*tints)[tint_index];
  const auto type_it = source.is_object() ? source.find("type") : source.end();
  if (!source.is_object() || type_it == source.end() || !type_it->is_string()) return fail("unsupported item tint");
  const auto& type = type_it->get_ref<const std::string&>();
  using held_items::is_spelling;
  if (is_spelling(type, "constant")) {
    const auto value = json_integer(source, "value");
    if (!value) return fail("unsupported constant tint");
    // A negative value keeps its low bits in the conversion, so -1 has all three colour bytes at
    // 0xFF and gives white.
    return from_rgb(static_cast<std::uint64_t>(*value));
  }
  if (is_spelling(type, "dye") || is_spelling(type, "potion")) {
    const bool dye = is_spelling(type, "dye");
    // The default is required even when the key carries its own colour, so a source without one
    // fails for both.
    const auto fallback = json_integer(source, "default");
    if (!fallback) return fail(dye ? "missing dye default" : "missing potion tint default");
    const auto& color = dye ? key.dyed : key.potion;
    return from_rgb(color ? *color : static_cast<std::uint64_t>(*fallback));
  }
  if (is_spelling(type, "grass")) {
    const auto temperature = json_number(source, "temperature");
    if (!temperature) return fail("missing grass temperature");
    const auto downfall = json_number(source, "downfall");
    if (!downfall) return fail("missing grass downfall");
    // Checked before the colormap, so an out-of-range climate value fails even when the default
    // grass colour would have been used.
    const auto t = as_finite_float(*temperature);
    const auto d = as_finite_float(*downfall);
    if (!t || !d) return fail("invalid grass tint");
    if (grass_colormap == nullptr) return from_rgb(biome_json::kDefaultGrass);
    return from_rgb(Biome::colormap_index(*grass_colormap, *t, *d));
  }
  return fail("unsupported item tint");
}

// For example, six quads sharing one sprite whose pixel buffer has size 1024 give 6 * 120 + 1024 =
// 1744, before any icon, placements, glint data or layers.
std::uint64_t estimated_bytes(const ItemModel& model) {
  constexpr std::uint64_t kPerQuad = 120;
  constexpr std::uint64_t kPerPlacement = 20;
  constexpr std::uint64_t kPerGlintSprite = 32;
  constexpr std::uint64_t kGlintMap = 1536;
  constexpr std::uint64_t kPerLayer = 40;
  auto times = [](std::uint64_t count, std::uint64_t each) {
    // Dividing first detects an overflow without causing one; the product is then held at the
    // maximum.
    return count > std::numeric_limits<std::uint64_t>::max() / each ? std::numeric_limits<std::uint64_t>::max()
                                                                    : count * each;
  };
  std::uint64_t total = times(model.quads.size(), kPerQuad);
  std::unordered_set<const RgbaImage*> counted;
  for (const auto& quad : model.quads) {
    if (quad.sprite && counted.insert(&*quad.sprite).second) total = saturating_add(total, quad.sprite->pixels.size());
  }
  // The icon is added without consulting the set of counted sprites.
  if (model.icon) total = saturating_add(total, (**model.icon).pixels.size());
  if (model.quad_placements) total = saturating_add(total, times(model.quad_placements->size(), kPerPlacement));
  total = saturating_add(total, times(model.glint_sprites.size(), kPerGlintSprite));
  if (model.glint_map) total = saturating_add(total, kGlintMap);
  return saturating_add(total, times(model.layers.size(), kPerLayer));
}

}  // namespace item_models
}  // namespace loam
