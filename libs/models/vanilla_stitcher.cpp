/*
 * Turns sprite sizes into cell positions and an atlas size. mip_level finds the level the sizes
 * allow; stitch_atlas takes a level, pads and sorts the sprites, and places each through
 * place_in_slot, enlarging the atlas when no existing tree has room. All trees share one slot list
 * that only grows, so an index stays valid where a reference may not. A failure returns no partial
 * layout.
 */
#include "models/vanilla_stitcher.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <set>

namespace loam::vanilla_stitcher {

namespace {

constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();

// The largest power of two that divides n: 48 gives 16, an odd number 1, and 0 gives 0.
std::uint32_t lowest_set_bit(std::uint32_t n) { return n & (~n + 1); }

// 0 and 1 stay; anything else rounds up to a power of two. Computed in 64 bits so that the caller sees
// a result beyond 32 bits instead of a wrapped one.
std::uint64_t power_of_two_at_least(std::uint64_t n) { return n <= 1 ? n : std::bit_ceil(n); }

// Adds the border on both sides, then rounds up to the alignment: side 18 with border 4 and
// alignment 4 is 26, rounded to 28. The sum is taken in 64 bits so that an oversized result is
// seen rather than wrapped.
std::optional<std::uint32_t> padded(std::uint32_t side, std::uint32_t border, std::uint32_t alignment) {
  const std::uint64_t with_border = std::uint64_t{side} + 2 * std::uint64_t{border};
  const std::uint64_t rounded = (with_border + alignment - 1) / alignment * alignment;
  if (rounded > kMax32) return std::nullopt;
  return static_cast<std::uint32_t>(rounded);
}

// The children of a slot split around a holder of (pw, ph); the first is the holder's own.
std::vector<AtlasSlot> split(const AtlasSlot& slot, std::uint32_t pw, std::uint32_t ph) {
  const std::uint32_t x = slot.x, y = slot.y, w = slot.width, h = slot.height;
  // The slot must be at least as large as the holder, or these wrap, and larger on at least one
  // side; place_in_slot checks both before it splits.
  const std::uint32_t dw = w - pw, dh = h - ph;
  std::vector<AtlasSlot> children = {AtlasSlot{x, y, pw, ph}};
  if (dw > 0 && dh > 0) {
    // Decides which remainder gets the corner. A 64 by 64 slot with a 16 by 16 holder leaves 16 by
    // 48 below and 48 by 64 to the right; a slot 64 wide and 32 high leaves 48 by 16 to the right
    // and 64 by 16 below.
    if (std::max(dw, h) >= std::max(dh, w)) {
      children.push_back({x, y + ph, pw, dh});
      children.push_back({x + pw, y, dw, h});
    } else {
      children.push_back({x + pw, y, dw, ph});
      children.push_back({x, y + ph, w, dh});
    }
  } else if (dw == 0) {
    children.push_back({x, y + ph, pw, dh});
  } else {
    children.push_back({x + pw, y, dw, ph});
  }
  return children;
}

// Pushed in reverse, so that the first child is popped, and therefore tried, first.
void push_children(const std::vector<std::uint32_t>& children, std::vector<std::uint32_t>& stack) {
  stack.insert(stack.end(), children.rbegin(), children.rend());
}

}  // namespace

// The highest level, up to `requested`, whose power of two divides every side: sides 16 and 24
// with level 4 requested give 8, so level 3. Without sprites the requested level comes back.
Result<std::uint32_t> mip_level(std::span<const SpriteSize> sprites, std::uint32_t requested) {
  if (requested > kMaxMipLevel) return fail("unsupported mip level");
  std::uint32_t k = std::uint32_t{1} << requested;
  std::uint32_t smallest_side = std::numeric_limits<std::uint32_t>::max();
  for (const SpriteSize& sprite : sprites) {
    // A zero side would bring k to 0, and the subtraction at the end would then wrap and let the
    // requested level through.
    if (sprite.width == 0 || sprite.height == 0) return fail("empty sprite");
    smallest_side = std::min({smallest_side, sprite.width, sprite.height});
    k = std::min({k, lowest_set_bit(sprite.width), lowest_set_bit(sprite.height)});
  }
  k = std::min(k, smallest_side);
  return std::min<std::uint32_t>(std::bit_width(k) - 1, requested);
}

// `slots` is left unchanged when nothing fits, since a slot is split only once it is known to hold
// the sprite.
std::optional<SlotPosition> place_in_slot(std::vector<AtlasSlot>& slots, std::uint32_t start,
                                          std::uint32_t padded_width, std::uint32_t padded_height,
                                          std::vector<std::uint32_t>& stack) {
  stack.clear();
  stack.push_back(start);
  while (!stack.empty()) {
    const std::uint32_t index = stack.back();
    stack.pop_back();
    AtlasSlot& slot = slots[index];
    // Children never exceed their parent, so a slot that is too small rules out its whole subtree.
    // Only leaves are ever marked occupied.
    if (slot.occupied || slot.width < padded_width || slot.height < padded_height) continue;
    if (!slot.children.empty()) {
      push_children(slot.children, stack);
      continue;
    }
    if (slot.width == padded_width && slot.height == padded_height) {
      slot.occupied = true;
      return SlotPosition{slot.x, slot.y};
    }
    std::vector<AtlasSlot> children = split(slot, padded_width, padded_height);
    std::vector<std::uint32_t> indexes;
    for (AtlasSlot& child : children) {
      indexes.push_back(static_cast<std::uint32_t>(slots.size()));
      slots.push_back(std::move(child));
    }
    // `slot` may have moved with the list.
    slots[index].children = indexes;
    // The holder's own child is popped next and fits exactly, so a split always ends in a
    // placement.
    push_children(indexes, stack);
  }
  return std::nullopt;
}

Result<AtlasLayout> stitch_atlas(std::span<const SpriteSize> sprites, std::uint32_t max_width, std::uint32_t max_height,
                                 std::uint32_t mip_level, std::uint32_t border_scale) {
  if (mip_level > kMaxMipLevel) return fail("unsupported mip level");
  if (max_width == 0 || max_height == 0) return fail("invalid atlas limit");
  if (sprites.size() > kMaxStitchedSprites) return fail("too many atlas sprites");
  const std::uint32_t alignment = std::uint32_t{1} << mip_level;
  // Scales 0 and 1 both leave the border equal to the alignment, and each further step doubles it
  // up to the cap: mip level 2 with scale 3 gives alignment 4, shift 2, border 16.
  const std::uint32_t shift = std::min(border_scale == 0 ? 0 : border_scale - 1, kMaxBorderScaleShift);
  const std::uint32_t border = alignment << shift;

  std::vector<SpriteHolder> holders;
  holders.reserve(sprites.size());
  std::set<ResourceId> seen;
  for (const SpriteSize& sprite : sprites) {
    if (sprite.width == 0 || sprite.height == 0) return fail("empty sprite");
    // Without this check the emplace into the layout would silently keep only the first of two
    // equal identifiers.
    if (!seen.insert(sprite.id).second) return fail("duplicate sprite identifier");
    const auto width = padded(sprite.width, border, alignment), height = padded(sprite.height, border, alignment);
    if (!width || !height) return fail("sprite dimensions overflow");
    holders.push_back({sprite, *width, *height});
  }
  // Tallest first, then widest. Ties go to path and then ns, so sprites that differ in either are
  // ordered the same however the input lists them.
  std::ranges::stable_sort(holders, [](const SpriteHolder& a, const SpriteHolder& b) {
    if (a.padded_height != b.padded_height) return a.padded_height > b.padded_height;
    if (a.padded_width != b.padded_width) return a.padded_width > b.padded_width;
    if (a.sprite.id.path != b.sprite.id.path) return a.sprite.id.path < b.sprite.id.path;
    return a.sprite.id.ns < b.sprite.id.ns;
  });

  AtlasLayout layout;
  // Both are 0 or a power of two throughout, as they only ever take the rounded values k and l.
  std::uint32_t width = 0, height = 0;
  std::vector<AtlasSlot> slots;
  std::vector<std::uint32_t> top_level;
  std::vector<std::uint32_t> stack;
  for (const SpriteHolder& holder : holders) {
    const std::uint32_t pw = holder.padded_width, ph = holder.padded_height;
    std::optional<SlotPosition> position;
    // Older slots come first, so gaps are filled before the atlas grows.
    for (std::uint32_t slot : top_level) {
      position = place_in_slot(slots, slot, pw, ph, stack);
      if (position) break;
    }
    if (!position) {
      const std::uint64_t i = power_of_two_at_least(width), j = power_of_two_at_least(height);
      const std::uint64_t k = power_of_two_at_least(std::uint64_t{width} + pw);
      const std::uint64_t l = power_of_two_at_least(std::uint64_t{height} + ph);
      // Checked before the casts to 32 bits below, which would otherwise drop the high bits.
      if (k > kMax32) return fail("atlas width overflow");
      if (l > kMax32) return fail("atlas height overflow");
      bool grow_right = false;
      if (k > max_width) {
        if (l > max_height) return fail("sprites do not fit in the atlas");
      } else {
        const bool x_grows = i != k;
        const bool y_grows = l <= max_height && j != l;
        // When both directions are open, the atlas grows right unless it is already wider than
        // high: 64 by 64 becomes 128 by 64, and the next growth goes down.
        grow_right = x_grows != y_grows ? x_grows : i <= j;
      }
      const auto slot_index = static_cast<std::uint32_t>(slots.size());
      if (grow_right) {
        const auto new_width = static_cast<std::uint32_t>(k);
        // The new slot covers the whole added strip, from the old width on, so it is built before
        // `width` changes. The first slot also sets the height, as there is none yet to take over.
        slots.push_back({width, 0, new_width - width, height == 0 ? static_cast<std::uint32_t>(l) : height});
        width = new_width;
        if (height == 0) height = static_cast<std::uint32_t>(l);
      } else {
        const auto new_height = static_cast<std::uint32_t>(l);
        slots.push_back({0, height, width, new_height - height});
        height = new_height;
      }
      top_level.push_back(slot_index);
      position = place_in_slot(slots, slot_index, pw, ph, stack);
      // A strip added below is only as wide as the atlas, so a sprite wider than that ends here.
      if (!position) return fail("sprite cannot fit the expanded atlas");
    }
    // The position is that of the padded cell, while the size stays the sprite's own.
    layout.sprites.emplace(holder.sprite.id,
                           LayoutSprite{position->x, position->y, holder.sprite.width, holder.sprite.height, border});
  }
  layout.width = width;
  layout.height = height;
  return layout;
}

}  // namespace loam::vanilla_stitcher
