/*
 * Reads the stored settings and builds the in-game interface from them, then hands it the loaders'
 * receivers and a particle source. The loaders come by value and are taken apart member by member,
 * so nothing here can use them a second time.
 */
#include "app/play/play_gui_assembly.h"

#include <utility>

#include "app/shell/settings_store.h"
#include "hud/item_presenter.h"
#include "hud/survival_hud.h"
#include "render/particles/session_particles.h"

namespace loam {

GameGui assemble_game_gui(SessionLoaders loaders, Shared<GuiAssets> assets, std::optional<AudioHandle> audio,
                          std::optional<GrassTintLookup> grass_tint) {
  const Settings settings = load_settings();
  // Until the first snapshot arrives the HUD shows a fresh survival player.
  const HudValues first_values = survival_hud::hud_values(HealthAndFood{}, GameMode::Survival, false);

  GameGui gui = GameGui::make(std::move(assets), settings.sound, std::move(audio));
  gui.load_video_settings(settings.video);
  gui.savers = {save_video_settings, save_sound_settings, save_language_setting};
  gui.hud = first_values;
  gui.items = std::make_unique<ItemModelPresenter>(std::move(loaders.item_models));
  gui.equipment = std::move(loaders.equipment);
  // The three particle loaders are gathered on the heap first, because the particle source takes
  // ownership of them through a pointer, together with the grass tint lookup.
  auto particles = std::make_unique<SessionParticles>(
      SessionParticles{std::move(loaders.particles), std::move(loaders.large_smoke), std::move(loaders.plant_sprites)});
  gui.particles = std::make_unique<SessionParticleSource>(std::move(particles), std::move(grass_tint));
  return gui;
}

}  // namespace loam
