#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace loam {

// Where the sounds are heard from: world coordinates and the yaw in radians, whose right-hand direction
// is (cos yaw, 0, sin yaw).
struct ListenerPosition {
  double x = 0;
  double y = 0;
  double z = 0;
  float yaw = 0;
  friend bool operator==(const ListenerPosition&, const ListenerPosition&) = default;
};

// The listener shared between the one thread that writes it (the play window) and the audio output
// callback, which must never wait: a sequence lock whose counter is odd while a write is in progress.
// Every store releases and every load acquires, so a reader that sees a value of a write also sees the
// counter that write raised first. It is reached through shared read-only handles, so the cells are
// mutable: writing them is the point of sharing them.
struct ListenerState {
  mutable std::atomic<std::uint64_t> counter{0};
  mutable std::atomic<double> x{0};
  mutable std::atomic<double> y{0};
  mutable std::atomic<double> z{0};
  mutable std::atomic<float> yaw{0};

  // Counter + 1, the four values, counter + 1. One writer only.
  void store(const ListenerPosition& p) const {
    const std::uint64_t start = counter.load(std::memory_order_acquire);
    counter.store(start + 1, std::memory_order_release);
    x.store(p.x, std::memory_order_release);
    y.store(p.y, std::memory_order_release);
    z.store(p.z, std::memory_order_release);
    yaw.store(p.yaw, std::memory_order_release);
    counter.store(start + 2, std::memory_order_release);
  }

  // The values of the last finished write, or none while a write is in progress or one finished during
  // the read; the reader then keeps what it had.
  std::optional<ListenerPosition> try_load() const {
    const std::uint64_t before = counter.load(std::memory_order_acquire);
    if (before % 2 != 0) return std::nullopt;
    ListenerPosition p{x.load(std::memory_order_acquire), y.load(std::memory_order_acquire),
                       z.load(std::memory_order_acquire), yaw.load(std::memory_order_acquire)};
    if (counter.load(std::memory_order_acquire) != before) return std::nullopt;
    return p;
  }

  // The writer's own view of the last values it stored.
  ListenerPosition last_stored() const {
    return {x.load(std::memory_order_acquire), y.load(std::memory_order_acquire), z.load(std::memory_order_acquire),
            yaw.load(std::memory_order_acquire)};
  }
};

}  // namespace loam
