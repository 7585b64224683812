#include "session/items/event_queues.h"

namespace loam::bounded_sound_queue {

void push_owned(BoundedQueue<SoundRecord>& queue, const std::array<double, 3>& position, std::string sound,
                float volume, float pitch) {
  queue.push(SoundRecord{SoundText::owned(std::move(sound)), volume, pitch, PositionedSoundCategory::Player,
                         position[0], position[1], position[2]});
}

void push_static(BoundedQueue<SoundRecord>& queue, const std::array<double, 3>& position, std::string_view static_sound,
                 float volume, float pitch) {
  queue.push(SoundRecord{SoundText::fixed(static_sound), volume, pitch, PositionedSoundCategory::Player, position[0],
                         position[1], position[2]});
}

}  // namespace loam::bounded_sound_queue

namespace loam {

namespace particle_event_queue {

void push(BoundedQueue<ParticleBurst>& queue, Shared<ItemStack> stack, const std::array<double, 3>& position,
          const std::array<double, 3>& velocity, std::uint64_t stamp) {
  queue.push(ParticleBurst{std::move(stack), position[0], position[1], position[2], velocity[0], velocity[1],
                           velocity[2], stamp});
}

}  // namespace particle_event_queue

EventQueues::EventQueues() = default;
EventQueues::~EventQueues() = default;
EventQueues::EventQueues(EventQueues&&) noexcept = default;
EventQueues& EventQueues::operator=(EventQueues&&) noexcept = default;

}  // namespace loam
