#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "session/game/demo/session.h"

namespace loam {

// The demo's hurt, its reaction, its death record and its items' wear, on the bodies the saved world
// runs, with the demo's three randoms and its errors told on standard error. The callers decide the
// death: a hurt records none.
namespace demo_survival {

// The hurt of 1.0 with the break effects of armour it broke.
Result<DemoHurt> hurt_player(Session& session, std::string_view damage_type);
// Knockback, exhaustion, the hurt sound and the death sound of an applied hurt.
void hurt_feedback(Session& session, std::string_view damage_type, const DemoHurt& result);
// The break effects of each armour piece that `before` held and the inventory no longer does.
void play_armor_break_effects(Session& session, const PlayerInventory& before);
// Records a death once, at whatever health.
void record_death(Session& session, DeathCause cause);
// Wears the stack in a slot, a negative amount not at all, and plays its break effects when it broke.
void damage_item_in_slot(Session& session, ItemSlotKind kind, std::uint8_t index, std::int32_t amount);
// The break sound and particles of a stack that broke in the player's hands or armour.
void play_break_effects(Session& session, const ItemStack& stack);

}  // namespace demo_survival
}  // namespace loam
