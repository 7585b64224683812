/*
 * Holds the non-template steps that the particle families share, a cache of animated atlas images
 * and a Gaussian draw. A slot is polled until its atlas arrives or is given up, and the sprite
 * count follows from that outcome. Frame images follow the game tick: a new animation state is
 * looked up among recent images first and built only when absent.
 */
#include "render/particles/particle_system.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/error.h"
#include "core/saturating.h"
#include "platform/fs.h"

namespace loam {

namespace particle_system {

// The first draw fills the high half and the second is added with its sign, so a negative second
// draw borrows one from the high half: draws of 1 and -1 give the seed 0x00000000FFFFFFFF.
Lcg48Random particle_random(Lcg48Random& seeds) {
  const auto a = static_cast<std::uint64_t>(static_cast<std::uint32_t>(seeds.next(32)));
  const auto b = static_cast<std::uint64_t>(static_cast<std::int64_t>(seeds.next(32)));
  return Lcg48Random((a << 32) + b);
}

std::int32_t checked_sprite_count(std::uint64_t count, std::string_view what) {
  if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) fatal(what);
  return static_cast<std::int32_t>(count);
}

// With `gives_up` unset, an error is printed and the slot stays open to later polls.
void poll_sprite_slot(SpriteSlot& slot, std::string_view message, bool gives_up) {
  if (slot.atlas || slot.given_up) return;
  auto received = slot.receiver.try_recv();
  if (received) {
    if (received->has_value()) {
      slot.atlas = std::move(**received);
    } else {
      platform::write_stderr_line(std::string(message) + received->error());
      if (gives_up) slot.given_up = true;
    }
    return;
  }
  if (received.error() == TryRecvError::Disconnected && gives_up) slot.given_up = true;
}

std::optional<std::uint64_t> update_sprite_count(const SpriteSlot& slot) {
  if (slot.atlas) return slot.sprite_count();
  if (slot.given_up) return 0;
  return std::nullopt;
}

void collide_particle(ParticleMotion& motion, const ParticleWorld& world, ParticleShapeCache& cache, bool& stopped,
                      bool* on_ground) {
  bool ground = on_ground ? *on_ground : false;
  particle_motion::collide(motion, world, cache, stopped, ground);
  if (on_ground) *on_ground = ground;
}

// An `r` of 0 gives five times `scale` and one near 1 gives about `scale`, so a scale of 8 yields
// 40 down to 8.
std::int32_t lifetime_draw(double scale, float r) {
  return saturating_cast<std::int32_t>(scale / (static_cast<double>(r) * 0.8 + 0.2));
}

}  // namespace particle_system

void ParticleSpriteCache::frame(sprites::ParticleAtlas& particles, std::uint64_t tick) {
  if (tick == particles.tick) return;
  particles.tick = tick;
  std::vector<FrameState> states = particles.atlas.frame_states(tick);
  if (states == particles.states) return;

  // A hit moves its entry to the back, so the front is the one unused for longest and the first to
  // be evicted. `cached_bytes` stays as it is because the entry only changes place.
  for (auto it = particles.cache.begin(); it != particles.cache.end(); ++it) {
    if (it->first != states) continue;
    auto entry = std::move(*it);
    particles.cache.erase(it);
    particles.image = entry.second;
    particles.states = entry.first;
    particles.cache.push_back(std::move(entry));
    return;
  }

  Atlas& atlas = particles.atlas;
  atlas.advance_animations(tick);
  const std::uint64_t bytes = std::uint64_t{atlas.width} * atlas.height * 4;
  if (atlas.pixels.size() < bytes) fatal("validated atlas dimensions");
  auto image = Shared<RgbaImage>::make(RgbaImage{
      atlas.width, atlas.height,
      std::vector<std::uint8_t>(atlas.pixels.begin(), atlas.pixels.begin() + static_cast<std::ptrdiff_t>(bytes))});
  particles.image = image;
  particles.states = states;

  // Evicts until one more entry and its bytes fit. At 4 bytes a pixel a 2048 by 2048 image fills
  // the budget alone; a larger one empties the cache and is shown without being stored.
  while (particles.cache.size() >= kParticleFrameCacheEntries ||
         (!particles.cache.empty() && particles.cached_bytes + bytes > particle_atlas_cache_budget)) {
    if (particles.cache.empty()) fatal("cache is nonempty");
    particles.cached_bytes -= particles.cache.front().second->pixels.size();
    particles.cache.pop_front();
  }
  if (bytes <= particle_atlas_cache_budget) {
    particles.cached_bytes += bytes;
    particles.cache.emplace_back(std::move(states), std::move(image));
  }
}

double GaussianRandom::next_gaussian() {
  if (has_cached) {
    has_cached = false;
    return cached;
  }
  double u = 0, v = 0, s = 0;
  // Redraws points outside the unit circle and the exact centre, where the logarithm has no finite
  // value. An accepted pair yields two results, so the next call draws nothing.
  do {
    u = 2 * random.next_double() - 1;
    v = 2 * random.next_double() - 1;
    s = u * u + v * v;
  } while (s >= 1 || s == 0);
  const double m = std::sqrt(-2 * std::log(s) / s);
  cached = v * m;
  has_cached = true;
  return u * m;
}

}  // namespace loam
