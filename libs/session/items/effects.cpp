/*
 * Keeps timed status effects running: merges a new effect into a slot, counts it down each tick
 * and lists what is active. A slot shows one effect, while weaker ones that last longer wait in a
 * chain behind it. The whole chain counts down together, so a waiting effect takes over with only
 * the time it has left. Chains are copied and freed in loops rather than by recursion, so their
 * length does not matter there.
 */
#include "session/items/effects.h"

namespace loam {

std::string_view effect_name(EffectSlotId id) { return kEffectSlotNames[static_cast<std::size_t>(id)]; }

}  // namespace loam

namespace loam {
namespace {

constexpr bool is_infinite(std::int32_t duration) { return duration == kInfiniteEffectDuration; }

// Whether an effect of duration x outlasts one of duration y.
constexpr bool lasts_longer(std::int32_t x, std::int32_t y) { return !is_infinite(y) && (is_infinite(x) || y < x); }

// Drops the incoming effect's own chain, which apply never merges.
StatusEffect without_chain(const StatusEffect& effect) {
  return StatusEffect{effect.duration, effect.amplifier, effect.flags, {}};
}

}  // namespace

HiddenEffect::HiddenEffect(StatusEffect effect) : ptr_(std::make_unique<StatusEffect>(std::move(effect))) {}

// Goes through clone because copying the StatusEffect directly would call this constructor again
// for each link.
HiddenEffect::HiddenEffect(const HiddenEffect& other) : ptr_(other.clone().ptr_.release()) {}

HiddenEffect& HiddenEffect::operator=(const HiddenEffect& other) {
  if (this != &other) *this = other.clone();
  return *this;
}

// tail points at the empty link to fill next, first the head and then the hidden link of the
// newest node, which keeps the order.
HiddenEffect HiddenEffect::clone() const {
  HiddenEffect head;
  HiddenEffect* tail = &head;
  for (const StatusEffect* node = ptr_.get(); node != nullptr; node = node->hidden.ptr_.get()) {
    tail->ptr_ = std::make_unique<StatusEffect>(StatusEffect{node->duration, node->amplifier, node->flags, {}});
    tail = &tail->ptr_->hidden;
  }
  return head;
}

// The old chain moves into a temporary, whose destructor frees it link by link.
void HiddenEffect::reset() { HiddenEffect().ptr_.swap(ptr_); }

HiddenEffect::~HiddenEffect() {
  // Unlink iteratively: a long chain released recursively could exhaust the stack.
  std::unique_ptr<StatusEffect> next = std::move(ptr_);
  while (next) next = std::move(next->hidden.ptr_);
}

// Compares contents, not pointers; a chain is unequal to a longer one that starts the same.
bool operator==(const HiddenEffect& a, const HiddenEffect& b) {
  if (!a.ptr_ || !b.ptr_) return !a.ptr_ && !b.ptr_;
  return *a.ptr_ == *b.ptr_;
}

bool EffectSlot::apply(StatusEffect& current, const StatusEffect& incoming) {
  bool changed = false;
  const std::int32_t d = current.duration;
  const std::int32_t n = incoming.duration;
  const bool longer = lasts_longer(n, d);
  bool weaker_or_shorter = false;
  // A stronger effect always takes over, and the old one is kept only if it would outlast it.
  // Amplifier 0 with 600 ticks, covered by amplifier 1 for 100, returns with 500 left.
  if (incoming.amplifier > current.amplifier) {
    if (!is_infinite(n) && lasts_longer(d, n)) {
      // The covered effect keeps its own chain behind it.
      current.hidden = HiddenEffect(std::move(current));
    }
    current.amplifier = incoming.amplifier;
    current.duration = n;
    current.flags[0] = incoming.flags[0];
    changed = true;
  } else if (longer && incoming.amplifier == current.amplifier) {
    current.duration = n;
    current.flags[0] = incoming.flags[0];
    changed = true;
  } else {
    weaker_or_shorter = true;
    // Only a weaker effect gets here with a longer duration, and it joins the chain. The return
    // value speaks for the visible effect, so a change further down is not reported.
    if (longer) {
      if (current.hidden) {
        apply(*current.hidden, incoming);
      } else {
        current.hidden = HiddenEffect(without_chain(incoming));
      }
    }
  }
  // A non-ambient effect clears the ambient flag even when it loses; an ambient one never sets it
  // this way.
  if (weaker_or_shorter && incoming.flags[0] == 0 && current.flags[0] != 0) {
    current.flags[0] = 0;
    changed = true;
  }
  for (std::size_t flag = 1; flag < 3; ++flag) {
    if (current.flags[flag] != incoming.flags[flag]) {
      current.flags[flag] = incoming.flags[flag];
      changed = true;
    }
  }
  return changed;
}

void EffectSlot::count_down(StatusEffect& effect) {
  for (StatusEffect* link = effect.hidden ? &*effect.hidden : nullptr; link != nullptr;
       link = link->hidden ? &*link->hidden : nullptr) {
    // Stopping at 0 matters, since one step further is -1, which means infinite.
    if (link->duration != 0 && !is_infinite(link->duration)) --link->duration;
  }
  if (effect.duration != 0 && !is_infinite(effect.duration)) --effect.duration;
}

void EffectSlot::tick() {
  if (!effect) return;
  if (effect->duration > 0 || is_infinite(effect->duration)) {
    count_down(*effect);
    if (effect->duration == 0 && effect->hidden) {
      // Moved to a local first, because it lives inside the effect being replaced.
      StatusEffect uncovered = std::move(*effect->hidden);
      effect = std::move(uncovered);
    }
    if (effect->duration > 0 || is_infinite(effect->duration)) return;
  }
  effect.reset();
}

// Covers these slots only; the breathing slots are not ticked here.
void ActiveEffects::tick() {
  for (EffectSlot& slot : slots) slot.tick();
}

ActiveEffectList ActiveEffects::active_list(const BreathingEffects& breathing) const {
  std::vector<ActiveEffectEntry> entries;
  auto add = [&](EffectSlotId id, const EffectSlot& slot) {
    if (!slot.effect) return;
    const StatusEffect& e = *slot.effect;
    entries.push_back(ActiveEffectEntry{effect_name(id), e.duration, e.amplifier, e.ambient(), e.show_icon()});
  };
  for (std::size_t i = 0; i < kActiveEffectSlots; ++i) add(static_cast<EffectSlotId>(i), slots[i]);
  for (std::size_t i = 0; i < kBreathingEffectSlots; ++i) {
    add(static_cast<EffectSlotId>(kActiveEffectSlots + i), breathing.slots[i]);
  }
  return ActiveEffectList::make(std::move(entries));
}

namespace status_effects {

bool due(const EffectSlot& slot, std::int32_t interval, std::uint8_t limit, std::int64_t ticks_alive) {
  if (!slot.effect) return false;
  const StatusEffect& e = *slot.effect;
  if (e.duration != kInfiniteEffectDuration && e.duration <= 0) return false;
  // Keeps the shift below 32 bits, where it is defined. With interval 50, amplifier 1 acts every
  // 25 ticks, so at durations 100 and 75 but not 99.
  const std::uint8_t amplifier = e.amplifier & 0x1F;
  if (amplifier > limit) return true;
  const std::int32_t every = interval >> amplifier;
  if (every <= 0) return true;
  // An infinite duration stays at -1 and would give no rhythm, so the age in ticks stands in for
  // it.
  const std::int64_t d = e.duration == kInfiniteEffectDuration ? ticks_alive : e.duration;
  return d % every == 0;
}

}  // namespace status_effects
}  // namespace loam
