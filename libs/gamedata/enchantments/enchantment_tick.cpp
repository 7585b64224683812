/*
 * Reads an enchantment's tick component into TickEffects and turns those, tick by tick, into sound
 * and particle events. parse_tick_effects reads the definition, then the entries, then the block
 * tags their requirements name; evaluate_tick later uses all three. Events point into the
 * TickEffects they came from, so that object must stay alive and unchanged while they are in use.
 * Requirements and effects draw from separate random sources, and the order of the draws is part
 * of the result.
 */
#include "gamedata/enchantments/enchantment_tick.h"

#include <fmt/format.h>

#include <algorithm>

#include "gamedata/documents/data_document.h"
#include "gamedata/enchantments/enchantment_location.h"

namespace loam {

namespace {

using data_document::member;
using location_predicate::check_fields;
using location_predicate::expect_object;
using location_predicate::read_id;
using Kind = TickEffect::Kind;

// The returned pointer leads into `value`, which has to outlive its use.
Result<const nlohmann::json*> required(const nlohmann::json& value, std::string_view name, std::string_view missing) {
  const nlohmann::json* found = member(value, name);
  if (found == nullptr) return fail(std::string(missing));
  return found;
}

Result<TickEffect> parse_play_sound(const nlohmann::json& value) {
  TickEffect effect;
  effect.kind = Kind::PlaySound;
  const nlohmann::json* sound = LOAM_TRY(required(value, "sound", "sound missing"));
  // A single id becomes a list of one, so evaluation can index by level in both forms.
  if (sound->is_array()) {
    effect.sounds.reserve(sound->size());
    for (const nlohmann::json& element : *sound) effect.sounds.push_back(LOAM_TRY(read_id(element, "sound")));
    // evaluate_tick subtracts one from the smaller of level and list size, which would wrap around
    // for an empty list.
    if (effect.sounds.empty()) return fail("empty sound list");
  } else {
    effect.sounds.push_back(LOAM_TRY(read_id(*sound, "sound")));
  }
  effect.volume = LOAM_TRY(FloatProvider::parse(*LOAM_TRY(required(value, "volume", "volume missing"))));
  effect.pitch = LOAM_TRY(FloatProvider::parse(*LOAM_TRY(required(value, "pitch", "pitch missing"))));
  return effect;
}

Result<TickEffect> parse_spawn_particles(const nlohmann::json& value) {
  TickEffect effect;
  effect.kind = Kind::SpawnParticles;
  const nlohmann::json* particle = LOAM_TRY(required(value, "particle", "particle missing"));
  const auto* particle_members = LOAM_TRY(expect_object(*particle, "particle"));
  LOAM_TRY(check_fields(*particle_members, {"type"}));
  effect.particle = LOAM_TRY(read_id(*LOAM_TRY(required(*particle, "type", "particle type missing")), "particle type"));
  effect.horizontal_position = LOAM_TRY(
      ParticlePosition::parse(*LOAM_TRY(required(value, "horizontal_position", "horizontal position missing"))));
  effect.vertical_position =
      LOAM_TRY(ParticlePosition::parse(*LOAM_TRY(required(value, "vertical_position", "vertical position missing"))));
  effect.horizontal_velocity = LOAM_TRY(tick_effects::parse_velocity_source(
      *LOAM_TRY(required(value, "horizontal_velocity", "horizontal velocity missing"))));
  effect.vertical_velocity = LOAM_TRY(tick_effects::parse_velocity_source(
      *LOAM_TRY(required(value, "vertical_velocity", "vertical velocity missing"))));
  effect.speed = LOAM_TRY(FloatProvider::parse(*LOAM_TRY(required(value, "speed", "particle speed missing"))));
  return effect;
}

Result<ConditionalTickEffect> parse_entry(const nlohmann::json& value) {
  const auto* members = LOAM_TRY(expect_object(value, "conditional tick effect"));
  LOAM_TRY(check_fields(*members, {"effect", "requirements"}));
  const nlohmann::json* effect = LOAM_TRY(required(value, "effect", "tick effect missing"));
  ConditionalTickEffect entry;
  entry.effect = LOAM_TRY(tick_effects::parse(*effect));
  if (const nlohmann::json* requirements = member(value, "requirements")) {
    entry.requirements = LOAM_TRY(location_predicate::parse(*requirements, 0));
  }
  return entry;
}

// A box coordinate: the position, moved by the box's extent times a draw centred on zero.
double in_box(double centre, float scale, float extent, Lcg48Random& random) {
  // With scale 1, extent 0.6 and a draw of 0.75 the result is centre + 0.15. The product is taken
  // in float and only then widened, so moving the cast could change the last digits.
  const double d = random.next_double();
  return centre + static_cast<double>(scale * extent) * (d - 0.5);
}

// Draws come in a fixed order: x, y, z, horizontal base, vertical base, the second horizontal base
// if uniform, then speed. Positions outside the box mode take no draw. Reordering these statements
// would give different particles for the same random state.
TickParticleEvent spawn_particle(const TickEffect& effect, const TickContext& context, Lcg48Random& random) {
  using Position = ParticlePosition::Kind;
  const ParticlePosition& hp = effect.horizontal_position;
  const ParticlePosition& vp = effect.vertical_position;
  // x and z share one position setting, so both are spread over the width or neither is.
  const bool box_x = hp.kind == Position::InBoundingBox;
  const double x = box_x ? in_box(context.x, hp.scale, context.width, random) : context.x;
  // The box is centred half the height above context.y: with height 1.8 and scale 1, draws from 0
  // to 1 cover context.y to context.y + 1.8. The other mode starts from context.y itself.
  const double y = vp.kind == Position::InBoundingBox ? in_box(context.y + static_cast<double>(0.5f * context.height),
                                                               vp.scale, context.height, random)
                                                      : context.y;
  const double z = box_x ? in_box(context.z, hp.scale, context.width, random) : context.z;
  const FloatProvider& horizontal = effect.horizontal_velocity.base;
  const float bx = horizontal.sample(random);
  const float by = effect.vertical_velocity.base.sample(random);
  // A uniform horizontal base draws again for z; a constant one is the same value on both axes.
  const float bz = horizontal.uniform ? horizontal.sample(random) : bx;
  const float speed = effect.speed.sample(random);
  const auto horizontal_scale = static_cast<double>(effect.horizontal_velocity.movement_scale);
  const auto vertical_scale = static_cast<double>(effect.vertical_velocity.movement_scale);
  // Offsets are added unscaled, the horizontal one to both x and z. Each velocity is the drawn
  // base plus the context's velocity times the movement scale: base 0.1, scale -0.2 and velocity
  // 0.5 give 0.
  return TickParticleEvent{
      .particle = &effect.particle,
      .x = x + static_cast<double>(hp.offset),
      .y = y + static_cast<double>(vp.offset),
      .z = z + static_cast<double>(hp.offset),
      .velocity_x = static_cast<double>(bx) + context.velocity_x * horizontal_scale,
      .velocity_y = static_cast<double>(by) + vertical_scale * context.velocity_y,
      .velocity_z = static_cast<double>(bz) + horizontal_scale * context.velocity_z,
      .speed = speed,
  };
}

}  // namespace

namespace enchantment_json {

Result<TickEffects> parse_tick_effects(const GameResources& resources, const nlohmann::json& document) {
  TickEffects result;
  result.definition = LOAM_TRY(parse_definition(document));
  const nlohmann::json* list = LOAM_TRY(find_component(document, "tick", "duplicate tick effect component"));
  // Without a tick component the result still carries the definition, with no effects and no block
  // tags.
  if (list == nullptr) return result;
  if (!list->is_array()) return fail("tick effects are not a list");
  if (list->size() > TickEffects::kMaxEffects) return fail("too many tick effects");
  result.effects.reserve(list->size());
  for (const nlohmann::json& element : *list) result.effects.push_back(LOAM_TRY(parse_entry(element)));
  // Comes last because it gathers the tags from the requirements of all parsed entries.
  result.block_tags = LOAM_TRY(requirement_block_tags(resources, result.effects));
  return result;
}

}  // namespace enchantment_json

namespace tick_effects {

// The type is read first because it decides which members are checked. The kind's parser then gets
// the whole object and looks up its own members again.
Result<TickEffect> parse(const nlohmann::json& value) {
  const auto* members = LOAM_TRY(expect_object(value, "tick effect"));
  const nlohmann::json* type_value = LOAM_TRY(required(value, "type", "tick effect type missing"));
  const ResourceId type = LOAM_TRY(read_id(*type_value, "effect type"));
  if (type.ns != kDefaultNamespace) return fail("unsupported tick effect namespace");
  if (type.path == "play_sound") {
    LOAM_TRY(check_fields(*members, {"type", "sound", "volume", "pitch"}));
    return parse_play_sound(value);
  }
  if (type.path == "spawn_particles") {
    LOAM_TRY(check_fields(*members, {"type", "particle", "horizontal_position", "vertical_position",
                                     "horizontal_velocity", "vertical_velocity", "speed"}));
    return parse_spawn_particles(value);
  }
  return fail(fmt::format("unsupported tick effect {}", type.path));
}

// Both members are optional; an absent one leaves the default that ParticleVelocitySource gives
// it.
Result<ParticleVelocitySource> parse_velocity_source(const nlohmann::json& value) {
  const auto* members = LOAM_TRY(expect_object(value, "particle velocity source"));
  LOAM_TRY(check_fields(*members, {"movement_scale", "base"}));
  ParticleVelocitySource source;
  if (const nlohmann::json* scale = member(value, "movement_scale")) {
    source.movement_scale = LOAM_TRY(location_predicate::read_number(*scale));
  }
  if (const nlohmann::json* base = member(value, "base")) source.base = LOAM_TRY(FloatProvider::parse(*base));
  return source;
}

}  // namespace tick_effects

namespace enchantment_effects {

Result<std::vector<TickEvent>> evaluate_tick(const TickEffects& effects, EquipmentSlot slot, const TickContext& context,
                                             Lcg48Random& requirements_random, Lcg48Random& effects_random) {
  // Level 0 has to be refused here, since the sound index below is the level minus one in an
  // unsigned type.
  if (context.level == 0 || context.level > kMaxEnchantmentLevel) return fail("invalid enchantment level");
  std::vector<TickEvent> events;
  const auto& groups = effects.definition.slot_groups;
  // A slot that no group covers gives an empty list, not an error, and neither random source has
  // advanced by then. A definition without groups ends here as well.
  if (std::ranges::none_of(groups,
                           [&](const std::string& group) { return EquipmentSlotGroup::matches(slot, group); })) {
    return events;
  }
  // One allocation for the whole list: every effect appends at most one event.
  events.reserve(effects.effects.size());
  for (const ConditionalTickEffect& entry : effects.effects) {
    if (entry.requirements) {
      // Drawing from its own source, a requirement that fails leaves the effects' random sequence
      // untouched. An error ends the whole evaluation and discards the events gathered so far.
      const bool holds = LOAM_TRY(location_predicate::evaluate(*entry.requirements, context.location,
                                                               &effects.block_tags, requirements_random));
      if (!holds) continue;
    }
    const TickEffect& effect = entry.effect;
    if (effect.kind == Kind::PlaySound) {
      // A silent context skips the sound before volume and pitch are sampled, so later effects see
      // the random sequence without those draws.
      if (context.silent) continue;
      // Levels past the end of the list use its last sound: with three sounds, level 1 picks index
      // 0, level 3 index 2, and level 5 index 2 again.
      const std::size_t index = std::min<std::size_t>(context.level, effect.sounds.size()) - 1;
      const float volume = effect.volume.sample(effects_random);
      const float pitch = effect.pitch.sample(effects_random);
      events.emplace_back(TickSoundEvent{&effect.sounds[index], volume, pitch});
    } else {
      events.emplace_back(spawn_particle(effect, context, effects_random));
    }
  }
  return events;
}

}  // namespace enchantment_effects
}  // namespace loam
