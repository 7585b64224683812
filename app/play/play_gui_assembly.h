#pragma once

// The last steps of starting a play window's background loaders: the settings read again, the HUD's
// first values and the in-game interface assembled over what the loaders started.

#include <memory>
#include <optional>

#include "app/play/play_particle_source.h"
#include "audio/audio_thread.h"
#include "hud/game_gui.h"
#include "render/particles/session_loaders.h"

namespace loam {

// The item models, equipment and particle states move into the GUI; every sprite slot starts empty
// with its receiver beside it.
GameGui assemble_game_gui(SessionLoaders loaders, Shared<GuiAssets> assets, std::optional<AudioHandle> audio,
                          std::optional<GrassTintLookup> grass_tint);

}  // namespace loam
