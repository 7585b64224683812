/*
 * Gathers what the renderer needs for one frame beyond the world itself: particle billboards,
 * models for dropped items and falling blocks, the first-person hands and the glint settings.
 * prepare drives this, polling the sprite loaders first, then handing over billboards, item passes
 * and the hand record in turn. Particles come from gui.particles and models from gui.items; either
 * may be absent, and the work that depends on it is then skipped or left with empty models.
 * SoulParticleStep::step is a separate entry that feeds, loads and updates the soul particles
 * which billboards later reads.
 */
#include "hud/frame_extras.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

#include "core/error.h"
#include "core/saturating.h"
#include "hud/game_gui.h"
#include "platform/fs.h"
#include "session/items/component_patch.h"
#include "session/items/consumables.h"

namespace loam {
namespace frame_extras {
namespace {

// Indexed by the numeric value of a falling block's kind, so the order here must match that enum.
constexpr std::array<std::string_view, 3> kFallingBlockItems = {"voxelmoor:sand", "voxelmoor:red_sand",
                                                                "voxelmoor:gravel"};

// Writes a line for a failed poll only; other poll results pass silently.
void report_failure(const LoaderPoll& poll, std::string_view prefix) {
  if (poll.kind == LoaderPoll::Kind::Failed) platform::write_stderr_line(fmt::format("{}{}", prefix, poll.error));
}

// Picks a quarter-by-quarter piece of the texture, with the offset counted in quarters. Offset {2,
// 1} gives {0.5, 0.25, 0.75, 0.5}; offsets from 0 to 3 keep the piece inside the texture.
std::array<float, 4> quarter_uv(const std::array<float, 2>& offset) {
  const float u = offset[0] / 4.0f;
  const float v = offset[1] / 4.0f;
  return {u, v, u + 0.25f, v + 0.25f};
}

using TintCache = std::map<std::tuple<std::int32_t, std::int32_t, std::int32_t>, std::array<float, 3>>;

// The fixed tints are settled before the source is asked. A looked-up tint is cached by block
// position, so several particles from one block cost one lookup. The blend setting is not part of
// the key, which holds because the cache lives for a single add_plants call with one setting. A
// lookup without a result is not cached, so the next particle of that block asks again.
std::array<float, 3> plant_tint(ParticleSource& source, const FrameView& frame, const PlantParticleView& record,
                                std::uint8_t biome_blend, TintCache& cache) {
  if (record.plant_key > 1) return kFixedPlantTint;
  if (frame.demo) return kFixedGrassTint;
  const auto key = std::make_tuple(record.block.x, record.block.y, record.block.z);
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  const std::optional<std::array<float, 3>> tint = source.grass_tint(record.block, biome_blend);
  if (!tint) return kFixedGrassTint;
  cache.emplace(key, *tint);
  return *tint;
}

// Fills the fields common to the particle kinds; the caller still sets uv, size, flag and, where
// needed, tint. Light is sampled at the current position, not at the one interpolated for the
// frame.
ParticleBillboard placed(const Shared<RgbaImage>& texture, const std::array<double, 3>& previous,
                         const std::array<double, 3>& current, const FrameView& frame) {
  ParticleBillboard billboard;
  billboard.texture = texture;
  billboard.previous = previous;
  billboard.current = current;
  billboard.light = billboard_light(frame, current);
  return billboard;
}

void add_plants(std::vector<ParticleBillboard>& out, GameGui& gui, ParticleSource& source, const FrameView& frame) {
  TintCache cache;
  for (const PlantParticleView& record : source.plant_particles()) {
    ParticleBillboard billboard;
    // Item particles take their picture from the stack's model, so they can appear before the
    // plant sprites have loaded. The other records wait for those sprites and are the only ones
    // given a plant tint.
    if (record.kind == kItemParticle) {
      if (!record.stack || !gui.items) continue;
      const std::optional<Shared<ItemModel>> model = gui.items->stack_model(**record.stack, 0);
      if (!model || !(**model).particle) continue;
      billboard = placed((*(**model).particle)->image, record.previous, record.current, frame);
      billboard.flag = 0;
    } else {
      if (!source.plant_sprites_loaded()) continue;
      const std::optional<PlantSprite> sprite = source.plant_sprite(record.plant_key);
      if (!sprite) continue;
      billboard = placed(sprite->texture, record.previous, record.current, frame);
      billboard.flag = sprite->flag;
      billboard.tint = plant_tint(source, frame, record, gui.video.biome_blend, cache);
    }
    billboard.uv = quarter_uv(record.uv_offset);
    billboard.size = record.size;
    out.push_back(std::move(billboard));
  }
}

void add_smoke(std::vector<ParticleBillboard>& out, ParticleSource& source, const FrameView& frame) {
  if (!source.has_sprites(ParticleSet::LargeSmoke)) return;
  const std::vector<SmokeParticleView> list = source.large_smoke_particles();
  // The animation moves on only while smoke exists, and the sprites are read after that step.
  if (!list.empty()) source.advance_frames(ParticleSet::LargeSmoke, frame.game_time);
  const std::optional<ParticleSprites> sprites = source.sprites(ParticleSet::LargeSmoke);
  if (!sprites) return;
  for (const SmokeParticleView& record : list) {
    // The index is computed before the empty check, so a zero lifetime is fatal even without
    // frames. That also keeps zero out of the division below.
    const std::uint64_t index = aged_frame(sprites->frames.size(), record.age, record.lifetime);
    if (sprites->frames.empty()) continue;
    ParticleBillboard billboard = placed(sprites->texture, record.previous, record.current, frame);
    billboard.uv = sprites->frames[index];
    // Smoke grows from nothing to full size over the first 1/32 of its lifetime. With lifetime 20,
    // age 0 and partial tick 0.25, the factor is 0.25 / 20 * 32 = 0.4; it reaches 1 at 0.625
    // ticks.
    const float growth =
        std::clamp((static_cast<float>(record.age) + frame.partial_tick) / static_cast<float>(record.lifetime) * 32.0f,
                   0.0f, 1.0f);
    billboard.size = record.size * growth;
    billboard.tint = {record.grey, record.grey, record.grey};
    billboard.flag = 1;
    out.push_back(std::move(billboard));
  }
}

// Each record carries its own frame number and picks one of two sprite sets. A missing set or a
// frame past its end skips that record alone, so the others still draw.
void add_framed(std::vector<ParticleBillboard>& out, const std::vector<FramedParticleView>& list,
                const std::optional<ParticleSprites>& plain, const std::optional<ParticleSprites>& down,
                const FrameView& frame) {
  for (const FramedParticleView& record : list) {
    const std::optional<ParticleSprites>& sprites = record.current_down ? down : plain;
    if (!sprites || record.frame >= sprites->frames.size()) continue;
    ParticleBillboard billboard = placed(sprites->texture, record.previous, record.current, frame);
    billboard.uv = sprites->frames[record.frame];
    billboard.size = record.size;
    billboard.flag = 1;
    out.push_back(std::move(billboard));
  }
}

// Bubbles and splashes: one set, refreshed when anything uses it.
void add_single_set(std::vector<ParticleBillboard>& out, ParticleSource& source, ParticleSet set,
                    const std::vector<FramedParticleView>& list, const FrameView& frame) {
  if (!source.has_sprites(set)) return;
  if (!list.empty()) source.advance_frames(set, frame.game_time);
  const std::optional<ParticleSprites> sprites = source.sprites(set);
  // Passing the same set twice makes a record's current_down flag irrelevant here.
  add_framed(out, list, sprites, sprites, frame);
}

void add_columns(std::vector<ParticleBillboard>& out, ParticleSource& source, const FrameView& frame) {
  const std::vector<FramedParticleView> list = source.bubble_column_particles();
  if (list.empty()) return;
  // Both sets advance whenever the list has a particle, whichever set it uses. There is no early
  // return for an unloaded set, so one that is still missing does not hold back particles of the
  // other.
  for (const ParticleSet set : {ParticleSet::BubbleColumn, ParticleSet::CurrentDown}) {
    if (source.has_sprites(set)) source.advance_frames(set, frame.game_time);
  }
  add_framed(out, list, source.sprites(ParticleSet::BubbleColumn), source.sprites(ParticleSet::CurrentDown), frame);
}

// Reads the souls without polling their loader or updating them; SoulParticleStep::step does both.
// Until the sprites are there, nothing is added.
void add_souls(std::vector<ParticleBillboard>& out, ParticleSource& source, const FrameView& frame) {
  if (!source.has_sprites(ParticleSet::Soul)) return;
  const std::optional<ParticleSprites> sprites = source.sprites(ParticleSet::Soul);
  if (!sprites) return;
  for (const SoulParticleView& record : source.soul_particles()) {
    const std::uint64_t index = aged_frame(sprites->frames.size(), record.age, record.lifetime);
    if (sprites->frames.empty()) continue;
    ParticleBillboard billboard = placed(sprites->texture, record.previous, record.current, frame);
    billboard.uv = sprites->frames[index];
    billboard.size = record.size;
    billboard.flag = 0;
    out.push_back(std::move(billboard));
  }
}

// Each loader is polled once per prepare until its sprites are present. Soul sprites are left out
// because SoulParticleStep::step polls them.
void poll_loaders(ParticleSource& source) {
  if (!source.has_sprites(ParticleSet::LargeSmoke)) {
    report_failure(source.poll_sprites(ParticleSet::LargeSmoke), kLargeSmokeFailed);
  }
  if (!source.plant_sprites_loaded()) report_failure(source.poll_plant_sprites(), kPlantSpritesFailed);
}

ItemStack plain_stack(std::string_view id) {
  ItemStack stack;
  stack.id = std::string(id);
  stack.components = NbtCompound{};
  return stack;
}

// Inverts the interpolated equip amount, so a fully raised value of 1 gives 0. From 0.4 to 0.8 at
// partial tick 0.5 the amount is 0.6 and the result 0.4. The partial tick is clamped so the result
// stays between the two ticks' values.
float equip_value(const HandEquip& equip, float partial_tick) {
  const float t = std::clamp(partial_tick, 0.0f, 1.0f);
  return 1.0f - (equip.previous + t * (equip.current - equip.previous));
}

// A hand's stack counts as a consumable only while it is still the stack its prototype describes.
std::optional<ConsumableSummary> consumable_in(const ItemStack* stack) {
  if (stack == nullptr) return std::nullopt;
  const PatchCheck prototype = item_prototype(stack->id, stack->components);
  // A stack without a maximum size, one whose components the prototype check rejects, or one whose
  // maximum differs from the prototype's is treated as no consumable.
  if (!stack->max_stack_size || !prototype.accepted || *stack->max_stack_size != prototype.max_stack_size) {
    return std::nullopt;
  }
  return items::consumable_of_stack(*stack);
}

// The animation none, and the missing interact animation, swing nothing; a whack swings, the others thrust.
SwingKind swing_kind(SwingAnimation animation) {
  if (animation == SwingAnimation::None || animation == SwingAnimation::NoInteract) return SwingKind::None;
  return animation == SwingAnimation::Whack ? SwingKind::Swing : SwingKind::Thrust;
}

}  // namespace

// Packs block light in the low four bits and sky light above it: block 7 and sky 15 give 7 + 15 *
// 16 = 247. Missing block light counts as 0, while missing sky light adds kMissingSkyLight
// instead. Without a world both are missing. Flooring puts -0.5 in block -1, where a plain cast
// would give 0.
std::uint32_t billboard_light(const FrameView& frame, const std::array<double, 3>& position) {
  if (frame.demo) return kNoLightData;
  const std::int32_t x = saturating_floor<std::int32_t>(position[0]);
  const std::int32_t y = saturating_floor<std::int32_t>(position[1]);
  const std::int32_t z = saturating_floor<std::int32_t>(position[2]);
  std::optional<std::uint8_t> block;
  std::optional<std::uint8_t> sky;
  if (frame.world != nullptr) {
    block = frame.world->light_at(x, y, z, 0);
    sky = frame.world->light_at(x, y, z, 1);
  }
  return std::uint32_t{block.value_or(0)} + (sky ? std::uint32_t{*sky} * 16 : kMissingSkyLight);
}

// Spreads the frames over the lifetime, reaching the last one when age equals lifetime. With 8
// frames and lifetime 20, age 10 gives 7 * 10 / 20 = 3, and age 40 gives 14, held at 7. A negative
// age with a positive lifetime becomes a huge unsigned number and also ends at the last frame. The
// result is a valid index unless there are no frames, when it is 0, so callers must check for
// that.
std::uint64_t aged_frame(std::uint64_t frame_count, std::int32_t age, std::int32_t lifetime) {
  if (lifetime == 0) fatal("particle lifetime is zero");
  if (frame_count == 0) return 0;
  const std::uint64_t last = frame_count - 1;
  const auto wide_age = static_cast<std::uint64_t>(static_cast<std::int64_t>(age));
  const auto wide_lifetime = static_cast<std::uint64_t>(static_cast<std::int64_t>(lifetime));
  return std::min(last, last * wide_age / wide_lifetime);
}

// The groups are appended in a fixed order, plants first and souls last, and the list is built
// anew on each call.
std::vector<ParticleBillboard> billboards(GameGui& gui, ParticleSource& source, const FrameView& frame) {
  std::vector<ParticleBillboard> out;
  add_plants(out, gui, source, frame);
  add_smoke(out, source, frame);
  add_single_set(out, source, ParticleSet::Bubble, source.bubble_particles(), frame);
  add_columns(out, source, frame);
  add_single_set(out, source, ParticleSet::Splash, source.splash_particles(), frame);
  add_souls(out, source, frame);
  return out;
}

// Needs a non-null frame.inventory, though either hand's slot may be null. Models stay empty when
// gui.items is absent, so main_hand_has_stack is set from the slot itself and still tells an empty
// hand from one without a model.
FirstPersonRecord first_person(GameGui& gui, const FrameView& frame) {
  const PlayerInventory& inventory = *frame.inventory;
  const ItemStack* main = inventory.slot(ItemSlotKind::Main, inventory.selected_slot);
  const ItemStack* off = inventory.slot(ItemSlotKind::Offhand, 0);
  FirstPersonRecord record;
  if (gui.assets && gui.assets->player_skin) record.skin = gui.assets->player_skin;
  if (gui.items) {
    if (main != nullptr) record.main_hand = gui.items->stack_model(*main, 0);
    if (off != nullptr) record.off_hand = gui.items->stack_model(*off, 0);
  }
  record.main_equip = equip_value(frame.hands.main_hand, frame.partial_tick);
  record.off_equip = equip_value(frame.hands.offhand, frame.partial_tick);
  record.swing_progress =
      TickLerp::wrapped_value_at({frame.hands.previous_swing, frame.hands.current_swing}, frame.partial_tick);
  // consume_time is written only for a consumable, so readers should check use_kind first. A using
  // hand other than None or Main is read as the off hand.
  if (frame.using_hand == HeldHand::None) {
    record.use_kind = HandUse::None;
  } else if (const std::optional<ConsumableSummary> consumable =
                 consumable_in(frame.using_hand == HeldHand::Main ? main : off)) {
    record.use_kind = HandUse::Consumable;
    record.consume_time = consumable->consume_ticks;
  } else {
    record.use_kind = HandUse::Other;
  }
  record.use_value = frame.use_value;
  record.partial_tick = frame.partial_tick;
  record.using_hand = frame.using_hand;
  record.main_hand_left = gui.assets && gui.assets->left_handed;
  record.main_hand_has_stack = main != nullptr;
  // The hands are hidden for spectators and while the frame carries a death.
  record.hands_shown = frame.game_mode != GameMode::Spectator && !frame.death;
  record.swinging_hand = frame.hands.swinging_hand;
  // Without a swinging hand the animation type is ignored.
  record.swing_kind =
      frame.hands.swinging_hand == HeldHand::None ? SwingKind::None : swing_kind(frame.hands.animation_type);
  return record;
}

Result<void> prepare(GameGui& gui, GuiRenderTarget& renderer, const FrameView& frame) {
  if (gui.particles) {
    poll_loaders(*gui.particles);
    renderer.set_particle_billboards(billboards(gui, *gui.particles, frame), frame.render_origin, frame.partial_tick);
  }

  // Both lists are dereferenced even when gui.items is absent, so the frame must supply them,
  // empty if need be.
  const std::vector<DroppedItemView>& items = *frame.item_entities;
  const std::vector<FallingBlockView>& blocks = *frame.falling_blocks;
  // These run parallel to the item and block lists, matched by index. They are sized up front so
  // the lengths agree even when no model is resolved; an empty entry means there is no model.
  std::vector<std::optional<Shared<ItemModel>>> item_models(items.size());
  std::vector<std::optional<Shared<ItemModel>>> block_models(blocks.size());
  if (gui.items) {
    for (std::size_t i = 0; i < items.size(); ++i) item_models[i] = gui.items->item_entity_model(items[i]);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const auto kind = static_cast<std::size_t>(blocks[i].kind);
      // A kind beyond the table keeps an empty model instead of reading past its end.
      if (kind < kFallingBlockItems.size()) {
        block_models[i] = gui.items->resolve(plain_stack(kFallingBlockItems[kind]));
      }
    }
  }
  // A failure here returns at once, so the hand record and glint uniform are not updated for this
  // frame, although the billboards already are.
  LOAM_TRY(renderer.prepare_item_passes(
      ItemPassInput{items, item_models, blocks, block_models, frame.render_origin, frame.partial_tick}));

  // The held stacks' models are asked for so that the per-stack cache keeps them warm.
  if (gui.items) {
    const PlayerInventory& inventory = *frame.inventory;
    for (const ItemStack* stack :
         {inventory.slot(ItemSlotKind::Main, inventory.selected_slot), inventory.slot(ItemSlotKind::Offhand, 0)}) {
      if (stack != nullptr) (void)gui.items->stack_model(*stack, 0);
    }
  }
  renderer.prepare_first_person(first_person(gui, frame));
  renderer.update_glint_uniform(gui.video.glint_speed, static_cast<float>(gui.video.glint_strength));
  return {};
}

}  // namespace frame_extras

// New spawns are handed over before the sprites are checked, so those arriving during loading are
// not lost. Without a particle source they are dropped.
void SoulParticleStep::step(GameGui& gui, const FrameView& frame, std::vector<SoulSpawn> spawns) {
  if (!gui.particles) return;
  ParticleSource& source = *gui.particles;
  source.insert_soul_spawns(std::move(spawns));
  // soul_sprites_failed is a latch: once the loader has failed or closed it is not polled again
  // here, so the failure is written once. A closed loader sets it without a message.
  if (!source.has_sprites(ParticleSet::Soul) && !gui.soul_sprites_failed) {
    const LoaderPoll poll = source.poll_sprites(ParticleSet::Soul);
    if (poll.kind == LoaderPoll::Kind::Failed) {
      platform::write_stderr_line(fmt::format("{}{}", frame_extras::kSoulSpritesFailed, poll.error));
      gui.soul_sprites_failed = true;
    } else if (poll.kind == LoaderPoll::Kind::Closed) {
      gui.soul_sprites_failed = true;
    }
  }
  // Updates wait until loading has ended either way, and start in the same step that settles it.
  // After a failure they still run, although add_souls has no sprites to draw with.
  if (source.has_sprites(ParticleSet::Soul) || gui.soul_sprites_failed) source.update_souls(frame.game_time, frame);
}

}  // namespace loam
