#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "session/game/actions/use_chain.h"
#include "session/game/state/loaded_game.h"
#include "session/items/item_defaults.h"
#include "testing/block_game_fixture.h"
#include "testing/view_aim.h"

namespace loam::testing {

inline BlockGameData placement_data() {
  BlockGameData data = BlockGameData::standard();
  for (const char* id :
       {"voxelmoor:chest", "voxelmoor:trapped_chest", "voxelmoor:stone_button", "voxelmoor:oak_button",
        "voxelmoor:stone_slab", "voxelmoor:stone_stairs", "voxelmoor:oak_fence", "voxelmoor:honey_block",
        "voxelmoor:redstone_lamp", "voxelmoor:redstone_block", "voxelmoor:short_grass", "voxelmoor:carrots",
        "voxelmoor:beetroots", "voxelmoor:potatoes", "voxelmoor:oak_fence_gate", "voxelmoor:melon"})
    data.known_block_ids.insert(id);
  return data;
}

// The placement data with `change` made to its tables.
inline BlockGameData placement_data(std::function<void(WorldTables&)> change) {
  BlockGameData data = placement_data();
  data.tables = std::move(change);
  return data;
}

// A game over the fixture world with the real block rules, the player out of the way at (8.5, 32,
// 8.5) looking north, and every chunk holding an empty block-entity list.
class PlaceFixture {
 public:
  explicit PlaceFixture(const std::function<void(WorldFixture&)>& build = {}, BlockGameData data = placement_data())
      : fx_(
            [&](WorldFixture& w) {
              for (std::int32_t x = -1; x <= 1; ++x) {
                for (std::int32_t z = -1; z <= 1; ++z) w.world().block_entities[ChunkPos{x, z}] = BlockEntityData{};
              }
              if (build) build(w);
            },
            std::move(data)) {
    LoadedGame& g = fx_.game();
    move_player({8.5, 32.0, 8.5});
    g.player.yaw = 0.0f;
    g.player.pitch = 0.0f;
  }

  LoadedGame& game() { return fx_.game(); }
  void move_player(const std::array<double, 3>& feet) {
    PlayerState& p = game().player;
    p.position = feet;
  }
  BlockGameFixture& blocks() { return fx_; }
  BlockState at(const IVec3& p) const { return fx_.state_at(p); }
  BlockStateId id(const BlockState& s) { return fx_.id(s); }

  // Puts `count` of `item` into the selected hotbar slot.
  void hold(std::string item, std::int32_t count = 10, NbtTag components = NbtCompound{}) {
    const std::uint32_t max = item_defaults::default_max_stack_size(item).value_or(64);
    PlayerInventory& inv = PlayerInventory::make_mut(game().inventory);
    inv.selected_slot = 0;
    inv.main[0] = ItemStack::make(std::move(item), count, max, std::move(components));
  }
  const ItemStack* held() { return game().inventory->slot(ItemSlotKind::Main, 0); }
  std::int32_t held_count() { return held() ? held()->count : 0; }

  // The use input on `block`'s face `face`, hit at the face's centre unless `point` is given: for
  // this use the view looks at that point from `distance` outside the face.
  void use_on(const IVec3& block, const IVec3& face, std::optional<std::array<double, 3>> point = std::nullopt,
              double distance = 0.75) {
    PlayerState& p = game().player;
    const std::array<float, 3> view = p.view_position;
    const float yaw = p.yaw, pitch = p.pitch;
    view_face_from(game(), point.value_or(face_centre(block, face)), face, distance);
    p.actions.use_cooldown = 0;
    use_chain::use(game());
    p.view_position = view;
    p.yaw = yaw;
    p.pitch = pitch;
  }
  static RayHit make_hit(const IVec3& block, const IVec3& face,
                         std::optional<std::array<double, 3>> point = std::nullopt) {
    RayHit hit;
    hit.block = block;
    hit.face = face;
    hit.kind = RayHitKind::CrossesFace;
    hit.point = point.value_or(std::array<double, 3>{block.x + 0.5 + face.x * 0.5, block.y + 0.5 + face.y * 0.5,
                                                     block.z + 0.5 + face.z * 0.5});
    return hit;
  }

 private:
  BlockGameFixture fx_;
};

}  // namespace loam::testing
