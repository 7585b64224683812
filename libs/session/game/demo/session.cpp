#include "session/game/demo/session.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/saturating.h"
#include "gamedata/interaction_loot.h"
#include "session/blocks/block_loot.h"
#include "session/blocks/block_use_tools.h"
#include "session/entities/block_loot_drops.h"
#include "session/entities/entity_worlds.h"
#include "session/entities/fall.h"
#include "session/entities/item_drops.h"
#include "session/entities/orb_tick.h"
#include "session/entities/survival.h"
#include "session/entities/travel.h"
#include "session/game/demo/demo_travel.h"
#include "session/game/state/tick_helpers.h"
#include "session/game/tick/tick.h"
#include "session/items/block_transformations.h"
#include "session/items/durability.h"
#include "session/items/tools.h"

namespace loam {

Session::Session() = default;
Session::~Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

// Defaults: the shared rules of the saved world, over the demo player's own records.
DVec3 DemoRules::travel(Session& session, const DemoTravelRequest& request) {
  return travel::demo_travel(session, request);
}

Result<DemoHurt> DemoRules::hurt(Session& session, float amount, std::string_view damage_type) {
  const PlayerDamageContext context = session.damage_context();
  const ActiveRegistries registries = session.registries();
  const ItemDamageRules rules{&registries, nullptr, context.world_damage_data};
  HealthAndFood vitals = session.vitals();
  HurtCooldown cooldown{session.survival.hurt_cooldown, session.survival.last_hurt_amount};
  const HurtResult hit =
      LOAM_TRY(damage::hurt(context, amount, damage_type, PlayerInventory::make_mut(session.inventory), session.armor,
                            vitals, session.game_mode, cooldown, session.randoms[2], &rules));
  session.store_vitals(vitals);
  session.survival.hurt_cooldown = cooldown.timer;
  session.survival.last_hurt_amount = cooldown.last_amount;
  if (!hit) return DemoHurt{};
  return DemoHurt{hit->amount, true, hit->new_hit};
}

Result<DamageTypeInfo> DemoRules::damage_type(Session& session, std::string_view id) {
  const DamageTypeDefinition definition = LOAM_TRY(damage::damage_type_lookup(session.damage_context(), id));
  return DamageTypeInfo{definition.exhaustion, static_cast<std::uint8_t>(definition.effects)};
}

Result<bool> DemoRules::damage_type_has_tag(const Session& session, std::string_view tag, std::string_view id) {
  return damage::damage_type_has_tag(session.effects.damage_types ? &*session.effects.damage_types : nullptr, tag, id);
}

// The block landed on is the one under the feet; the demo world knows no stalagmites or beds, so
// the landing table answers by its kind alone.
Result<FallDamage> DemoRules::fall_damage(Session& session) {
  const IVec3 below{saturating_floor(session.position[0]), saturating_floor(session.position[1] - 0.2),
                    saturating_floor(session.position[2])};
  const BlockState landing = block_state_of_kind(session.world.block_at(below));
  const PlayerDamageContext context = session.damage_context();
  const ActiveRegistries registries = session.registries();
  const ItemDamageRules rules{&registries, nullptr, context.world_damage_data};
  HealthAndFood vitals = session.vitals();
  HurtCooldown cooldown{session.survival.hurt_cooldown, session.survival.last_hurt_amount};
  const FallDamageResult result = LOAM_TRY(
      fall::apply_fall_damage(context, session.survival.fall_distance, &landing, session.inventory, session.armor,
                              vitals, session.game_mode, session.second_rule, cooldown, session.randoms[2], &rules));
  session.store_vitals(vitals);
  session.survival.hurt_cooldown = cooldown.timer;
  session.survival.last_hurt_amount = cooldown.last_amount;
  FallDamage out;
  if (!result.hit) return out;
  out.damage = static_cast<float>(result.damage);
  out.armor_broke = true;  // the break effects play only for pieces the hit emptied
  out.hit = DemoHurt{result.hit->amount, true, result.hit->new_hit};
  if (result.damage_type) out.damage_type = *result.damage_type;
  return out;
}

std::optional<std::string> DemoRules::fall_sound_for_block(std::string_view block_id) {
  return loam::fall_sound_for_block(block_id);
}

FoodStep DemoRules::food_step(Session& session) {
  HealthAndFood vitals = session.vitals();
  const FoodStepAnswer answer =
      survival::food_exhaustion_step(vitals, session.natural_regeneration, session.difficulty);
  session.store_vitals(vitals);
  if (answer.kind == kFoodHeal) return FoodStep{FoodStep::Kind::Heal, answer.amount};
  if (answer.kind == kFoodStarving) return FoodStep{FoodStep::Kind::Starve, 0.0f};
  return FoodStep{};
}

void DemoRules::spawn_experience_orbs(Session& session, const DVec3& position, std::int32_t amount) {
  loam::spawn_experience_orbs(session.orbs, position, amount);
}

void DemoRules::tick_item_entities(Session& session) {
  DemoEntityWorld world(session.world);
  ItemTickInputs inputs;
  inputs.player_position = session.position;
  inputs.pose = session.pose;
  inputs.mode = session.death ? std::uint8_t{3} : session.game_mode;
  inputs.inventory = &session.inventory;
  ItemEntity::tick_session(session.items, inputs, world);
  items::item_entity_snapshot(session.items);
}

namespace {

// The demo cells with the player's experience record, so that a picked-up orb's value is credited.
class DemoOrbWorld final : public EntityWorld {
 public:
  explicit DemoOrbWorld(Session& session) : session_(session), blocks_(session.world) {}

  DVec3 move_box(const Aabb& box, const DVec3& motion, bool on_ground) override {
    return blocks_.move_box(box, motion, on_ground);
  }
  bool box_is_free(const Aabb& box) override { return blocks_.box_is_free(box); }
  std::optional<IVec3> find_supporting_block(const DVec3& position, double half_width, const DVec3& offset) override {
    return blocks_.find_supporting_block(position, half_width, offset);
  }
  bool add_experience(std::int32_t points) override {
    DemoSurvival& s = session_.survival;
    ExperienceView experience{s.experience_progress, s.experience_level, s.experience_total};
    if (!Experience::add_points(experience, s.score, points)) return false;
    s.experience_progress = experience.progress;
    s.experience_level = experience.level;
    s.experience_total = experience.total;
    return true;
  }

 private:
  Session& session_;
  DemoEntityWorld blocks_;
};

}  // namespace

void DemoRules::tick_experience_orbs(Session& session, bool alive) {
  DemoOrbWorld world(session);
  OrbTickInputs inputs;
  inputs.player_position = session.position;
  inputs.pose = session.pose;
  inputs.mode = session.game_mode;
  inputs.pickup_allowed = alive;
  inputs.inventory = &session.inventory;
  inputs.player_random = &session.randoms[0];
  ExperienceOrb::tick(session.orbs, inputs, world);
}
void DemoRules::push_small_entities_up(Session& session, const IVec3& block) {
  items::push_small_entities_up(session.items, block);
  orbs::push_out_of_blocks(session.orbs, [&](const Aabb& box) { return movement::push_up_out_of_block(box, block); });
}
std::optional<MiningRule> DemoRules::mining_rule(const Session&, std::string_view block_id,
                                                 const std::optional<ItemStack>& held) {
  const std::optional<BlockMiningClass> mining_class = tools::block_mining_class(block_id);
  if (!mining_class) return std::nullopt;
  const std::optional<ToolEvaluation> rule = tools::mining_speed(*mining_class, held ? &*held : nullptr);
  if (!rule) return std::nullopt;
  return MiningRule{static_cast<std::int32_t>(rule->damage_per_block), rule->correct_for_drops};
}
Result<std::int32_t> DemoRules::block_experience(Session& session, std::string_view block_id,
                                                 const std::optional<ItemStack>& held) {
  const ActiveRegistries registries = session.registries();
  const std::optional<std::int32_t> bonus = LOAM_TRY(inventory::block_experience_bonus(
      block_id, held ? &*held : nullptr, &registries.enchantments(), session.randoms[2]));
  return bonus.value_or(0);
}
// The demo world always drops, and rolls without random sequences.
void DemoRules::drop_block_loot(Session& session, const IVec3& position, std::string_view block_id,
                                const std::optional<ItemStack>& held) {
  items::roll_and_drop_block_loot(session.items, position, block_id, held ? &*held : nullptr, session.game_mode, true,
                                  session.block_loot ? &**session.block_loot : nullptr, std::nullopt, std::nullopt);
}
namespace {

const ItemStack* demo_held(const Session& session) {
  return session.inventory->slot(ItemSlotKind::Main, session.inventory->selected_slot);
}

MiningStep mining_step(const BreakReport& report) { return report.broken ? MiningStep{report.position} : MiningStep{}; }

}  // namespace

MiningStep DemoRules::start_mining(Session& session, const std::optional<BreakTarget>& target) {
  return mining_step(session.mining.start(target, demo_held(session), session.creative(), session.on_ground));
}
MiningStep DemoRules::tick_mining(Session& session, const std::optional<BreakTarget>& target) {
  return mining_step(
      session.mining.tick(target, demo_held(session), session.creative(), MiningParams::demo(session.on_ground)));
}
// The installed transformation tables decide; a rule's loot is rolled with the tool's enchantments,
// and a roll that fails (or has no loot data to roll from) drops the change.
Result<std::optional<ToolUse>> DemoRules::use_tool(Session& session, const BlockTransformer& rules,
                                                   const BlockState& block, const IVec3& position,
                                                   std::string_view face, const ItemStack& tool) {
  const block_transformers::DemoWorldContext context{&session.world, position};
  const std::optional<TransformationResult> result =
      LOAM_TRY(block_transformers::find_transformation(rules, block, face, context));
  if (!result) return std::optional<ToolUse>{};
  std::vector<ItemStack> loot;
  if (result->loot) {
    if (!session.block_loot) return fail("block loot table unavailable");
    const ToolContext with = LOAM_TRY(tool_context_of(tool));
    const std::vector<LootDrop> drops = LOAM_TRY(interaction_loot::roll(**session.block_loot, *result->loot, with));
    loot = LOAM_TRY(block_loot::drops_to_stacks(drops));
  }
  return std::optional<ToolUse>{
      ToolUse{result->state, false, static_cast<std::int32_t>(result->item_damage_per_use), std::move(loot)}};
}
bool DemoRules::damage_item(Session& session, ItemSlotKind kind, std::uint8_t index, std::int32_t amount) {
  if (amount < 0) return false;
  return inventory::damage_held_item(PlayerInventory::make_mut(session.inventory), kind, index,
                                     static_cast<std::uint32_t>(amount), session.randoms[2]);
}

// The demo world's origin is the world's own, so its player position is already absolute.
void Session::throw_item_from_player(ItemStack stack, bool no_thrower) {
  inventory::throw_item_from_player(items, std::move(stack), IVec3{}, position, ThrowLook{yaw, pitch, pose},
                                    no_thrower);
}
void Session::drop_item_scattered(ItemStack stack) {
  inventory::drop_item_scattered(items, std::move(stack), IVec3{}, position, ThrowLook{yaw, pitch, pose});
}

ActiveRegistries Session::registries() const {
  return enchantments ? ActiveRegistries(enchantments) : ActiveRegistries();
}

PlayerDamageContext Session::damage_context() {
  return PlayerDamageContext{safe_fall_distance, fall_damage_multiplier, enchantments ? &*enchantments : nullptr,
                             effects};
}

AttackCooldown demo_attack_cooldown() {
  AttackCooldown cooldown;
  cooldown.saved_attack_speed = AttributeInstance{4.0, {}};
  cooldown.attack_speed = AttributeInstance{4.0, {}};
  return cooldown;
}

Session Session::new_demo() { return make(BlockWorld::flat_start_world()); }

Session Session::make(BlockWorld world) {
  Session s;
  s.world = std::move(world);
  s.inventory = Shared<PlayerInventory>::make(PlayerInventory::with_starter_blocks());
  s.randoms[1] = Lcg48Random(new_random_seed());
  s.view.previous_position = s.position;
  s.view.current_position = s.position;
  s.publish();
  return s;
}

void Session::advance(FrameDuration elapsed) {
  accumulator = frame_driver::add_saturating(accumulator, elapsed);
  std::uint32_t ran = 0;
  while (ran < kMaxTicksPerFrame && frame_driver::holds_a_tick(accumulator)) {
    accumulator = frame_driver::take_a_tick(accumulator);
    tick();
    collect_entity_records(items, orbs, outputs);
    transfer_position_records(position_sounds, outputs.positions, outputs.entity_positions);
    transfer_extinguish_records(extinguish_sounds, outputs.extinguishes, outputs.entity_extinguishes);
    transfer_sound_records(sound_events, outputs.sounds);
    std::vector<WorldEvent> events = std::exchange(world_event_list, {});
    for (WorldEvent& event : events) {
      event.stamp = tick_counter;
      world_events.push(std::move(event));
    }
    ++ran;
  }
  if (ran != 0) publish();
}

float Session::partial_tick() const {
  const float elapsed =
      static_cast<float>(accumulator.seconds) + static_cast<float>(accumulator.nanos) / 1'000'000'000.0f;
  return std::min(1.0f, elapsed / 0.05f);
}

void Session::publish() {
  PublishedView v;
  v.attack_bases = AttackBases{1.0, static_cast<double>(attack_speed)};
  v.armor = armor.cached_values;
  v.hand_animation = hands;
  v.last_death = last_death;
  v.dropped_items = items.snapshot;
  v.experience_orbs = orbs.snapshot;
  if (death) {
    v.death = DeathRecord{death->tick,
                          death->score,
                          death->cause,
                          death->flag,
                          death->drop_failed,
                          0,
                          death->ready ? kDeathStateRespawnAvailable : kDeathStateDead};
  }
  std::vector<EffectView> effect_views;
  for (std::size_t i = 0; i < kEffectCount; ++i) {
    const auto id = static_cast<EffectSlotId>(i);
    const EffectSlot& slot = i < kActiveEffectSlots ? effects.slot(id) : breathing.slot(id);
    if (slot.effect) {
      effect_views.push_back({effect_name(id), slot.effect->duration, slot.effect->amplifier, slot.effect->flags[0],
                              slot.effect->flags[2]});
    }
  }
  v.status_effects = Shared<std::vector<EffectView>>::make(std::move(effect_views));
  v.inventory = inventory;
  v.command_feedback = command_feedback;
  v.world = DemoWorldView{world.sections(), world.revision()};
  v.player_view = view;
  v.tick_counter = tick_counter;
  if (mining.breaking() && mining.target) {
    v.mining = MiningView{mining.target->position, published_view::mining_stage(mining.progress)};
  }
  const std::array<float, 3> p = position_f();
  v.placement =
      PlayerPlacement{p[0], p[1], p[2], yaw, pitch, vertical_speed, pose, static_cast<std::uint8_t>(on_ground)};
  v.health_and_food =
      HealthAndFood{survival.health,     survival.max_health, 0.0f, survival.air, survival.food, survival.saturation,
                    survival.exhaustion, survival.food_timer, 0};
  v.held_block_kind = held_kind.value;
  v.experience = ExperienceView{survival.experience_progress, survival.experience_level, survival.experience_total};
  v.flags.game_mode = game_mode;
  v.flags.flag_a = static_cast<std::uint8_t>(flying);
  v.flags.flag_b = static_cast<std::uint8_t>(on_ground);
  published = Shared<PublishedView>::make(std::move(v));
}

void Session::set_sprint_window(std::uint8_t ticks) { sprint_window = std::min(ticks, kMaxSprintWindow); }

void Session::set_fov_effect_scale(float scale) {
  if (!std::isfinite(scale)) return;
  fov_effect_scale = std::min(1.0f, std::max(0.0f, scale));
}

void Session::set_crafting_recipes(Shared<RecipeSet> set) { recipes = std::move(set); }
void Session::set_block_loot_tables(Shared<BlockLootTables> loot) { block_loot = std::move(loot); }

void Session::set_enchantments(Shared<EnchantmentRegistry> data) {
  PlayerInventory::make_mut(inventory).registries = Shared<ActiveRegistries>::make(ActiveRegistries(data));
  // The armour values are computed again at the next hurt, even when the same data comes back; an
  // inventory still at revision 0 must not read as already computed.
  armor.cached_revision.reset();
  armor.cached_values.reset();
  armor.registries = Shared<ActiveRegistries>::make(ActiveRegistries(data));
  effects.damage_types = data;
  enchantments = std::move(data);
}

void Session::set_block_transformers(ToolKind tool, Shared<BlockTransformer> rules_text) {
  const auto index = static_cast<std::size_t>(tool);
  if (index < block_transformers.size()) block_transformers[index] = std::move(rules_text);
}

}  // namespace loam
