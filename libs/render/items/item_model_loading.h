#pragma once

// Builds the model of one key on the item-model loader thread: the definition walked to a leaf, the
// leaf's model resolved and turned into tinted quads, with the atlas placements the glint needs.

#include "core/breakable_lock.h"
#include "core/error.h"
#include "models/item_model_loader.h"
#include "render/items/held_items.h"
#include "render/items/item_models.h"

namespace loam {

Result<ItemModel> load_item_models(ItemModelLoader& loader, const ItemModelKey& key);

// The item-model loader thread's body: one request at a time until the request channel closes or
// the cache stops taking results. A failed load, or a broken lock, is answered with no model.
void item_model_loader_main(BreakableLock<ItemModelLoader>& state, ItemModelLoaderEnds ends);

}  // namespace loam
