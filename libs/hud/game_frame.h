#pragma once

// The per-frame entry of the in-game interface: brings the GUI state up to date with the game's
// newest snapshot, repaints the overlay when something visible changed and hands it to the renderer.

#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/error.h"
#include "hud/frame_view.h"

namespace loam {

struct GameGui;

// The first error of a renderer call ends the frame; what was done in `gui` stays done.
Result<void> build_game_gui(GameGui& gui, GuiRenderTarget& renderer, std::uint32_t width, std::uint32_t height,
                            const FrameView& frame);

namespace game_frame {

// This frame's compass context over the previous one (whose needle and spin states it keeps).
CompassContext compass_context(const FrameView& frame, const CompassContext& previous);
// Floats compare exactly, so a NaN always counts as a change.
bool compass_context_changed(const CompassContext& previous, const CompassContext& next);
bool inventory_holds_compass(const InventoryView& inventory);
// A compass model whose needle does not wobble: it must be painted again whenever time passes.
bool still_compass_document(const nlohmann::json& document);

}  // namespace game_frame
}  // namespace loam
