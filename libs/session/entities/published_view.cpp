/*
 * Turns the game's own records into small values of a view, namely the mining stage, underwater
 * fade, hand in use and held block, with functions that keep no state.
 */
#include "session/entities/published_view.h"

#include <algorithm>
#include <cmath>

#include "core/sine_table.h"

namespace loam {
PublishedView::PublishedView() = default;
PublishedView::~PublishedView() = default;
PublishedView::PublishedView(PublishedView&&) noexcept = default;
PublishedView& PublishedView::operator=(PublishedView&&) noexcept = default;
PublishedView::PublishedView(const PublishedView&) = default;
PublishedView& PublishedView::operator=(const PublishedView&) = default;

namespace published_view {

std::uint8_t mining_stage(float progress) {
  float scaled = progress * 10.0f;
  // Negated so that NaN, which fails every ordered comparison, also becomes 0. The cast to a byte
  // is defined only once both clamps have run.
  if (!(scaled >= 0.0f)) scaled = 0.0f;
  if (scaled > 255.0f) scaled = 255.0f;
  // Progress 0.57 gives stage 5, and a full 1.0 would give 10 but is held at 9.
  return std::min<std::uint8_t>(static_cast<std::uint8_t>(scaled), 9);
}

float underwater_fraction(bool eyes_in_water, std::int32_t counter) {
  if (!eyes_in_water) return 0.0f;
  if (counter > 599) return 1.0f;
  const float c = static_cast<float>(counter);
  // The fade is two ramps, 0.6 over the first 100 counts and 0.4 over the next 500. Counter 50
  // gives 0.3, and 350 gives 0.6 + 0.4 × 0.5 = 0.8.
  float fraction = 0.6f * std::min(1.0f, c / 100.0f);
  if (counter >= 100) fraction += 0.4f * std::min(1.0f, (c - 100.0f) / 500.0f);
  return fraction;
}

std::pair<HeldHand, std::int32_t> item_use_of(const ActiveItemUse& use) {
  if (!use.use) return {HeldHand::None, 0};
  switch (use.use->slot_kind) {
    case ItemSlotKind::Main: return {HeldHand::Main, use.use->remaining};
    case ItemSlotKind::Offhand: return {HeldHand::Off, use.use->remaining};
    default: return {HeldHand::None, 0};
  }
}

std::uint32_t held_block_kind(const PlayerInventory& inventory) {
  const ItemStack* stack = player_actions::main_hand_stack(inventory);
  if (!stack || stack->count == 0) return kNoHeldBlockKind;
  const std::optional<BlockKind> kind = BlockKind::from_name(stack->id);
  return kind ? kind->value : kNoHeldBlockKind;
}

}  // namespace published_view
}  // namespace loam
