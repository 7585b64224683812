/*
 * Holds the frame view's out-of-line special members and the inventory view's two lookups that
 * cope with absent data.
 */
#include "hud/frame_view.h"

namespace loam {

FrameView::FrameView() = default;
FrameView::~FrameView() = default;
FrameView::FrameView(FrameView&&) noexcept = default;
FrameView& FrameView::operator=(FrameView&&) noexcept = default;
FrameView::FrameView(const FrameView&) = default;
FrameView& FrameView::operator=(const FrameView&) = default;

const NbtTag* PlayerInventoryView::container_name() const {
  if (!inventory_.container || !inventory_.container->custom_name) return nullptr;
  return inventory_.container->custom_name->get();
}

const RecipeBook& PlayerInventoryView::recipe_book() const {
  // One shared empty book stands in when there is none, so the returned reference never points to
  // a temporary.
  static const RecipeBook kEmpty;
  return inventory_.recipe_book ? *inventory_.recipe_book : kEmpty;
}

}  // namespace loam
