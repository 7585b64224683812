/*
 * Hands the GUI frame copies of the live particle records and the sprites they are drawn with.
 * Sprites arrive through loader channels: a caller polls a set until its outcome is stored in the
 * slot, and the sprite getters come back empty before that. The particle getters flatten the
 * shared simulation state into view records, so a view holds the positions of the moment it was
 * built. Souls also flow the other way, with spawns inserted here and moved on by update_souls.
 */
#include "app/play/play_particle_source.h"

#include <variant>

#include "render/particles/session_particles.h"

namespace loam {
namespace {

// A new ParticleSet value needs its case here, because the callers dereference the result
// directly. Bubble columns keep two slots under one state, one for each direction.
const SpriteSlot* slot_of(const SessionParticles& p, ParticleSet set) {
  switch (set) {
    case ParticleSet::LargeSmoke: return &p.large_smoke;
    case ParticleSet::Bubble: return &p.states.bubbles.sprites;
    case ParticleSet::BubbleColumn: return &p.states.bubble_columns.up_sprites;
    case ParticleSet::CurrentDown: return &p.states.bubble_columns.down_sprites;
    case ParticleSet::Splash: return &p.states.splashes.sprites;
    case ParticleSet::Soul: return &p.states.souls.sprites;
  }
  return nullptr;
}

SpriteSlot* slot_of(SessionParticles& p, ParticleSet set) {
  // The cast to const picks the other overload; without it this function would call itself
  // forever. Taking const away again is defined because p came in as non-const.
  return const_cast<SpriteSlot*>(slot_of(static_cast<const SessionParticles&>(p), set));
}

// Two layers of outcome are unpacked: the channel may be empty or disconnected, and a received
// message may itself carry an error. The store callback runs only for a received value, which is
// moved out of the message.
template <typename Outcome, typename Store>
LoaderPoll poll_channel(Receiver<Outcome>& receiver, Store store) {
  auto received = receiver.try_recv();
  if (!received) {
    return {received.error() == TryRecvError::Disconnected ? LoaderPoll::Kind::Closed : LoaderPoll::Kind::Empty, {}};
  }
  if (!received->has_value()) return {LoaderPoll::Kind::Failed, received->error()};
  store(std::move(**received));
  return {LoaderPoll::Kind::Delivered, {}};
}

FramedParticleView framed(const ParticleMotion& motion, std::uint64_t frame, float size, bool current_down) {
  return {motion.previous_position, motion.position, frame, size, current_down};
}

}  // namespace

// The particles pointer must not be null, since the sprite and particle methods dereference it
// directly.
SessionParticleSource::SessionParticleSource(std::unique_ptr<SessionParticles> particles,
                                             std::optional<GrassTintLookup> tint)
    : particles_(std::move(particles)), tint_(std::move(tint)) {}

// Defined here because the header only forward-declares SessionParticles, and unique_ptr needs the
// complete type to delete it.
SessionParticleSource::~SessionParticleSource() = default;

bool SessionParticleSource::has_sprites(ParticleSet set) const { return slot_of(*particles_, set)->atlas.has_value(); }

LoaderPoll SessionParticleSource::poll_sprites(ParticleSet set) {
  SpriteSlot& slot = *slot_of(*particles_, set);
  // A stored atlas answers before the channel is touched, so polling again after delivery still
  // reports Delivered, whatever the used channel would say.
  if (slot.atlas) return {LoaderPoll::Kind::Delivered, {}};
  return poll_channel(slot.receiver, [&](sprites::ParticleAtlas atlas) { slot.atlas = std::move(atlas); });
}

bool SessionParticleSource::plant_sprites_loaded() const { return particles_->plant_sprites.sprites.has_value(); }

LoaderPoll SessionParticleSource::poll_plant_sprites() {
  PlantSpriteSlot& slot = particles_->plant_sprites;
  if (slot.sprites) return {LoaderPoll::Kind::Delivered, {}};
  return poll_channel(slot.receiver, [&](BlockParticleSprites sprites) { slot.sprites = std::move(sprites); });
}

std::optional<PlantSprite> SessionParticleSource::plant_sprite(std::uint8_t key) const {
  const std::optional<BlockParticleSprites>& sprites = particles_->plant_sprites.sprites;
  if (!sprites) return std::nullopt;
  const auto it = sprites->find(key);
  // A known key can still have an empty first half, which counts as no sprite.
  if (it == sprites->end() || !it->second.first) return std::nullopt;
  return PlantSprite{it->second.first->image, static_cast<std::uint8_t>(it->second.second ? 1 : 0)};
}

void SessionParticleSource::advance_frames(ParticleSet set, std::uint64_t game_time) {
  SpriteSlot& slot = *slot_of(*particles_, set);
  if (slot.atlas) ParticleSpriteCache::frame(*slot.atlas, game_time);
}

std::optional<ParticleSprites> SessionParticleSource::sprites(ParticleSet set) const {
  const SpriteSlot& slot = *slot_of(*particles_, set);
  if (!slot.atlas) return std::nullopt;
  return ParticleSprites{slot.atlas->image, slot.atlas->uvs};
}

std::vector<PlantParticleView> SessionParticleSource::plant_particles() const {
  std::vector<PlantParticleView> out;
  out.reserve(particles_->states.event_ring.live.size());
  for (const EventParticle& particle : particles_->states.event_ring.live) {
    PlantParticleView view;
    view.previous = particle.motion.previous_position;
    view.current = particle.motion.position;
    view.uv_offset = {particle.u, particle.v};
    view.size = particle.quad_size;
    // The source is read as either an item stack or a block source. A further variant alternative
    // would make std::get throw std::bad_variant_access, so it would need its own branch.
    if (const auto* stack = std::get_if<Shared<ItemStack>>(&particle.source)) {
      view.kind = kItemParticle;
      view.stack = *stack;
    } else {
      const auto& block = std::get<BlockParticleSource>(particle.source);
      view.kind = 1;
      view.plant_key = block.kind;
      view.block = block.block;
    }
    out.push_back(std::move(view));
  }
  return out;
}

std::vector<SmokeParticleView> SessionParticleSource::large_smoke_particles() const {
  std::vector<SmokeParticleView> out;
  for (const ExtinguishSmokeParticle& p : particles_->states.list_state.list) {
    out.push_back({p.motion.previous_position, p.motion.position, p.quad_size, p.shade, p.age, p.lifetime});
  }
  return out;
}

std::vector<FramedParticleView> SessionParticleSource::bubble_particles() const {
  std::vector<FramedParticleView> out;
  for (const auto& p : particles_->states.bubbles.system.live) {
    out.push_back(framed(p.motion, p.sprite_index, p.quad_size, false));
  }
  return out;
}

std::vector<FramedParticleView> SessionParticleSource::bubble_column_particles() const {
  std::vector<FramedParticleView> out;
  for (const BubbleColumnParticle& p : particles_->states.bubble_columns.live) {
    // Bubbles and splashes pass a fixed false here; a column particle carries its own flag, as its
    // set has separate up and down sprites.
    out.push_back(framed(p.motion, p.sprite_index, p.quad_size, p.current_down));
  }
  return out;
}

std::vector<FramedParticleView> SessionParticleSource::splash_particles() const {
  std::vector<FramedParticleView> out;
  for (const SplashParticle& p : particles_->states.splashes.system.live) {
    out.push_back(framed(p.motion, p.sprite_index, p.quad_size, false));
  }
  return out;
}

std::vector<SoulParticleView> SessionParticleSource::soul_particles() const {
  std::vector<SoulParticleView> out;
  for (const SoulParticle& p : particles_->states.souls.system.live) {
    out.push_back({p.motion.previous_position, p.motion.position, p.quad_size, p.age, p.lifetime});
  }
  return out;
}

std::optional<std::array<float, 3>> SessionParticleSource::grass_tint(IVec3 block, std::uint8_t biome_blend) {
  if (!tint_) return std::nullopt;
  return (*tint_)(block, biome_blend);
}

void SessionParticleSource::insert_soul_spawns(std::vector<SoulSpawn> spawns) {
  std::vector<ParticleSpawn> converted;
  converted.reserve(spawns.size());
  for (const SoulSpawn& spawn : spawns) {
    // The fields are filled by position: due tick, then x, y and z, then the velocity in the same
    // axis order.
    converted.push_back({spawn.due_tick, spawn.position[0], spawn.position[1], spawn.position[2], spawn.velocity[0],
                         spawn.velocity[1], spawn.velocity[2]});
  }
  particles_->states.souls.system.insert_soul_spawns(std::move(converted));
}

void SessionParticleSource::update_souls(std::uint64_t game_time, const FrameView& frame) {
  // Without a world the update is skipped, so the souls keep their state for this frame.
  if (frame.world == nullptr) return;
  particles_->states.souls.update(game_time, ParticleWorld{frame.world});
}

}  // namespace loam
