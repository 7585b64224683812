/*
 * Builds the particle states and starts the background loaders: one thread each for plant sprites,
 * the six sprite sets, item models and equipment models. The threads are not joined, so their
 * bodies own or share what they use. Their sending ends go into the threads, while the receiving
 * ends go into the slots and caches returned to the caller. Nothing here waits for a sprite set,
 * so the slots start out empty.
 */
#include "render/particles/session_loaders.h"

#include <system_error>
#include <utility>

#include "core/clock_seed.h"
#include "core/error.h"
#include "platform/thread.h"
#include "render/items/item_model_loading.h"

namespace loam {

// Seeds the two generators one apart, so that positions and particle seeds do not both start from
// the same clock value.
ParticleListState ParticleListState::make(std::uint64_t t) {
  ParticleListState state;
  state.first_random = clock_seeded(t);
  state.second_random = clock_seeded(t + 1);
  return state;
}

namespace session_loaders {

void start_detached(std::string name, std::function<void()> body) {
  try {
    platform::spawn_program_worker(std::move(name), std::move(body));
  } catch (const std::system_error&) {
    fatal(kSpawnFailed);
  }
}

ParticleStates make_particle_states() {
  EventParticleRing event_ring = EventParticleRing::make(clock_seed());
  ParticleListState list_state = ParticleListState::make(clock_seed());
  BubbleParticles bubbles = BubbleParticles::make(clock_seed());
  AmbientBubbles bubble_columns = ParticleEmitterState::make(clock_seed());
  GaussianRandom burst_random{clock_seeded(clock_seed())};
  EntitySplashRandom splash_random = EntitySplashRandom::make(clock_seed());
  SurfaceParticles splashes = SurfaceParticles::make(clock_seed());
  SoulParticles souls = SoulParticles::make(clock_seed());
  // Aggregate initialisation goes by position, so this list must keep the order in which
  // ParticleStates declares its members.
  return ParticleStates{std::move(event_ring),     std::move(list_state),   std::move(bubbles),
                        std::move(bubble_columns), std::move(burst_random), std::move(splash_random),
                        std::move(splashes),       std::move(souls)};
}

}  // namespace session_loaders

EquipmentCache spawn_equipment_loader(Shared<TrimRegistry> trims, EquipmentLoad load) {
  auto [cache, ends] = EquipmentCache::make(std::move(trims));
  // The thread body must be copyable; the channel ends are not, so they travel behind one handle.
  auto held = std::make_shared<EquipmentLoaderEnds>(std::move(ends));
  session_loaders::start_detached({}, [held, load = std::move(load)] { equipment_cache::serve_requests(*held, load); });
  // A structured binding is not moved implicitly on return, so the move is spelled out to avoid
  // asking for a copy.
  return std::move(cache);
}

SessionLoaders start_session_loaders(LoaderStateHandle state, Shared<TrimRegistry> trims, EquipmentLoad load) {
  using particle_loaders::PlantOutcome;
  using particle_loaders::SpriteOutcome;

  // One channel per sprite set, with room for the single outcome it carries. The index is the only
  // link between a set and its receiver, so both arrays must keep the loader's order.
  std::array<Sender<SpriteOutcome>, 6> sprite_senders;
  std::array<Receiver<SpriteOutcome>, 6> sprite_receivers;
  for (std::size_t i = 0; i < sprite_senders.size(); ++i) {
    auto [sender, receiver] = make_channel<SpriteOutcome>(1);
    sprite_senders[i] = std::move(sender);
    sprite_receivers[i] = std::move(receiver);
  }
  auto [plant_sender, plant_receiver] = make_channel<PlantOutcome>(1);

  // The sender is moved in and then on to the loader, so none stays here to keep the channel
  // connected once the loader ends. The body can therefore do its work only once. It holds its own
  // `state` handle because the thread may outlive this call.
  session_loaders::start_detached(std::string(particle_loaders::kPlantThreadName),
                                  [state, sender = std::move(plant_sender)]() mutable {
                                    particle_loaders::plant_particle_loader_main(*state, std::move(sender));
                                  });
  session_loaders::start_detached(std::string(particle_loaders::kSpriteThreadName),
                                  [state, senders = std::move(sprite_senders)]() mutable {
                                    particle_loaders::particle_sprite_loader_main(*state, std::move(senders));
                                  });

  auto [item_models, item_ends] = ItemModels::create();
  auto held = std::make_shared<ItemModelLoaderEnds>(std::move(item_ends));
  session_loaders::start_detached({}, [state, held] { item_model_loader_main(*state, std::move(*held)); });
  // The results are discarded: the calls are made for the load requests they cause, with the
  // loader thread already started to serve them.
  for (std::string_view item : session_loaders::kPreloadedItems) {
    ItemModelKey key;
    key.item = std::string(item);
    (void)item_models.resolve(key);
  }

  EquipmentCache equipment = spawn_equipment_loader(std::move(trims), std::move(load));
  ParticleStates particles = session_loaders::make_particle_states();

  // The sprite sets in the loader's order: large smoke, bubble, bubble-column up, current down,
  // splash, soul.
  particles.bubbles.sprites.receiver = std::move(sprite_receivers[1]);
  // All the sprite receivers have one type, so a wrong index would compile and give one family the
  // sprites of another.
  particles.bubble_columns.up_sprites.receiver = std::move(sprite_receivers[2]);
  particles.bubble_columns.down_sprites.receiver = std::move(sprite_receivers[3]);
  particles.splashes.sprites.receiver = std::move(sprite_receivers[4]);
  particles.souls.sprites.receiver = std::move(sprite_receivers[5]);

  SessionLoaders loaders{std::move(particles), SpriteSlot{}, PlantSpriteSlot{}, std::move(item_models),
                         std::move(equipment)};
  // Set 0 belongs to a slot outside ParticleStates, so it is connected only now that `loaders`
  // exists.
  loaders.large_smoke.receiver = std::move(sprite_receivers[0]);
  loaders.plant_sprites.receiver = std::move(plant_receiver);
  return loaders;
}

}  // namespace loam
