/*
 * Builds sound, particle and position records and puts them into bounded queues. The push helpers
 * pack loose coordinates into one record, while the transfer functions drain producers' vectors
 * into a queue and leave them empty for reuse. Nothing here tests for a full queue; that is left
 * to BoundedQueue::push.
 */
#include "session/items/event_queues.h"

namespace loam::bounded_sound_queue {

// For sound names built at run time: the string is moved into the record, so the caller need not
// keep it.
void push_owned(BoundedQueue<SoundRecord>& queue, const std::array<double, 3>& position, std::string sound,
                float volume, float pitch) {
  queue.push(SoundRecord{SoundText::owned(std::move(sound)), volume, pitch, PositionedSoundCategory::Player,
                         position[0], position[1], position[2]});
}

// The record is built from a view here, so pass text that lives as long as the program, such as a
// literal.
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

// The game's own records go in ahead of the entities' ones, and each is tagged with its source,
// because the records themselves are merged into one queue.
void transfer_position_records(BoundedQueue<PositionSound>& queue, std::vector<PositionRecord>& own,
                               std::vector<PositionRecord>& entities) {
  for (const PositionRecord& record : own) queue.push({PositionSource::Game, record});
  for (const PositionRecord& record : entities) queue.push({PositionSource::Entities, record});
  own.clear();
  entities.clear();
}

void transfer_extinguish_records(BoundedQueue<ExtinguishRecord>& queue, std::vector<ExtinguishRecord>& own,
                                 std::vector<ExtinguishRecord>& entities) {
  for (const ExtinguishRecord& record : own) queue.push(record);
  for (const ExtinguishRecord& record : entities) queue.push(record);
  own.clear();
  entities.clear();
}

void transfer_sound_records(BoundedQueue<SoundRecord>& queue, std::vector<SoundRecord>& own) {
  // Records are moved, which spares copying owned sound names; the clear below then drops the
  // emptied ones.
  for (SoundRecord& record : own) queue.push(std::move(record));
  own.clear();
}

void queue_sound_triple(BoundedQueue<SoundRecord>& queue, const std::array<double, 3>& position,
                        std::span<const SoundTripleEntry, 3> entries) {
  for (const SoundTripleEntry& entry : entries) {
    // End stops the whole triple, while Absent skips one entry. Sound, Absent, sound queues two
    // records; sound, End, sound queues only the first.
    if (entry.kind == SoundTripleEntry::Kind::End) break;
    if (entry.kind == SoundTripleEntry::Kind::Absent) continue;
    bounded_sound_queue::push_static(queue, position, entry.sound, entry.volume, entry.pitch);
  }
}

}  // namespace loam
