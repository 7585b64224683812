#pragma once

// The demo window's whole renderer step: no streaming, no mesh worker, the world meshed again on the
// main thread whenever it changed, then the shared frame recording.

#include <optional>

#include "core/error.h"
#include "core/vector_math.h"
#include "gpu/screenshot.h"
#include "render/world/game_view.h"
#include "render/world/renderer.h"

namespace loam {

// One redraw of the demo window from `view`; `direction` is the player's look, passed to the frame
// recording unchanged.
Result<void> upload_snapshot_mesh(Renderer& renderer, const GameView& view, float partial, Vec3 direction);

// The oldest screenshot outcome not shown yet: first the failures the renderer queued itself, then
// what the writer has answered; none when nothing waits.
std::optional<gpu::ScreenshotResult> poll_pending_result(Renderer& renderer);

}  // namespace loam
