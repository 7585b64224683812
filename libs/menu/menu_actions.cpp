// What each menu widget does when it is activated: by press, or by the shortcuts that stand for one.

#include <algorithm>
#include <cmath>

#include "gui/gui_scale.h"
#include "menu/menu_app.h"
#include "platform/key_code.h"

namespace loam {
namespace {

namespace w = menu_widget;

constexpr double kSliderTrackLength = 142;
constexpr std::int32_t kSensitivityTrackFromCentre = -151;

// The option rows and sliders that keep the keyboard focus, and the widgets that set it themselves.
bool keeps_focus(std::uint64_t id) {
  return (id >= 23 && id <= 27) || id == 35 || (id >= 37 && id <= 46) || (id >= 48 && id <= 53) || id == 16 ||
         id == 17 || id == 61 || id == 62;
}

MenuScreen screen_after_done(MenuScreen screen) {
  switch (screen) {
    case MenuScreen::SelectWorld:
    case MenuScreen::Options: return MenuScreen::Title;
    case MenuScreen::CreateWorld: return MenuScreen::SelectWorld;
    case MenuScreen::Language:
    case MenuScreen::Controls:
    case MenuScreen::MusicAndSounds:
    case MenuScreen::Video:
    case MenuScreen::Accessibility:
    case MenuScreen::ResourcePacks: return MenuScreen::Options;
    case MenuScreen::Font: return MenuScreen::Language;
    case MenuScreen::Mouse: return MenuScreen::Controls;
    default: return screen;
  }
}

bool saves_on_done(MenuScreen screen) {
  return screen == MenuScreen::Options || screen == MenuScreen::Controls || screen == MenuScreen::Mouse ||
         screen == MenuScreen::MusicAndSounds || screen == MenuScreen::Video || screen == MenuScreen::Accessibility;
}

double slider_position(std::int32_t pointer_x, std::int32_t track_start) {
  return std::clamp(static_cast<double>(pointer_x - track_start) / kSliderTrackLength, 0.0, 1.0);
}

// Remove, Move Up and Move Down: the model takes the new list only once its asset load succeeds.
void change_pack_list(MenuModel& model, std::uint64_t id) {
  if (!model.selected_pack) return;
  const std::size_t i = *model.selected_pack;
  const std::size_t n = model.selected_packs.size();
  std::vector<std::filesystem::path> packs = model.selected_packs;
  AssetLoadReason reason;
  reason.kind = AssetLoadReasonKind::PackListChanged;
  if (id == w::kRemovePack && i < n) {
    packs.erase(packs.begin() + static_cast<std::ptrdiff_t>(i));
  } else if (id == w::kMovePackUp && i + 1 < n) {
    std::swap(packs[i], packs[i + 1]);
    reason.pack_selection = i + 1;
  } else if (id == w::kMovePackDown && i > 0 && i < n) {
    std::swap(packs[i], packs[i - 1]);
    reason.pack_selection = i - 1;
  } else {
    return;
  }
  menu::start_asset_load(model, model.game_folder, std::move(packs), std::move(reason));
}

void reload_font_options(MenuModel& model, bool force_unicode_font, bool japanese_glyph_variants) {
  AssetLoadReason reason;
  reason.kind = AssetLoadReasonKind::FontOptionsChanged;
  reason.force_unicode_font = force_unicode_font;
  reason.japanese_glyph_variants = japanese_glyph_variants;
  menu::start_asset_load(model, model.game_folder, model.selected_packs, std::move(reason));
}

void dirty_if(MenuModel& model, bool changed) {
  if (changed) model.settings_dirty = true;
}

template <typename T>
void invert(MenuModel& model, T& value) {
  value = !value;
  model.settings_dirty = true;
}

}  // namespace

namespace menu {

std::string default_world_name(const GuiAssets* assets) { return label(assets, "selectWorld.newWorld", "New World"); }

float ui_volume(const MenuModel& model) { return audio::cell_volume(model.volumes.back(), model.volumes.front()); }

}  // namespace menu

void MenuApp::toggle_fullscreen() {
  model.video.fullscreen = !model.video.fullscreen;
  model.settings_dirty = true;
  if (window) {
    (*window)->set_fullscreen(model.video.fullscreen ? platform::FullscreenMode::Borderless
                                                     : platform::FullscreenMode::None);
  }
}

void MenuApp::create_new_world() {
  const GuiAssets* assets = model.assets();
  const std::string name = menu::default_world_name(assets);
  model.world_creation = WorldCreation::make(name);
  if (assets != nullptr && assets->world_presets) model.world_creation.find_preset_index(assets->world_presets->normal);
  Result<FolderProposal> proposal = world_creation::start_folder_proposal(model.game_folder / "saves", name);
  if (!proposal) {
    model.folder_proposal.reset();
    model.status_message = "Cannot check the world folder: " + proposal.error().to_string();
  } else {
    world_creation::request_folder_proposal(*proposal, model.world_creation.name.text);
    model.folder_proposal = std::move(*proposal);
  }
  model.create_world_tab = 0;
  model.screen = MenuScreen::CreateWorld;
}

void MenuApp::apply_done() {
  if (model.screen == MenuScreen::Language) {
    const GuiAssets* assets = model.assets();
    if (language_screen && language_screen->selected_code && assets != nullptr &&
        *language_screen->selected_code != assets->language_code) {
      AssetLoadReason reason;
      reason.kind = AssetLoadReasonKind::LanguageChosen;
      reason.language_code = *language_screen->selected_code;
      menu::start_asset_load(model, model.game_folder, model.selected_packs, std::move(reason));
    }
    language_screen.reset();
  }
  if (model.screen == MenuScreen::Video) {
    dirty_if(model, video_ui::commit_delayed(video_screen, model.video, clock(), true));
  }
  if (saves_on_done(model.screen) && model.settings_dirty) menu::save_settings(model);
  video_ui::end_drag(video_screen, model.video);
  accessibility_list.dragged_control = AccessibilityListState::kNone;
  accessibility_list.scrollbar_dragging = false;
  if (fov_slider.dragging) {
    const std::uint16_t fov = model.video.fov;
    fov_slider.position = fov <= 30 ? 0.0 : fov >= 110 ? 1.0 : (fov + 0.5 - 30) / 81;
  }
  fov_slider.dragging = false;
  fov_slider.selected = false;
  sound_list.dragged_slider.reset();
  sound_list.scrollbar_dragging = false;
  mouse_slider.dragging.reset();

  if (model.screen == MenuScreen::RecoveryPrompt) {
    model.screen = recovery_return_screen;
    pending_recovery.reset();
    return;
  }
  if (model.screen == MenuScreen::CreateWorld) model.folder_proposal.reset();
  model.screen = screen_after_done(model.screen);
}

void MenuApp::apply_action(platform::ActiveEventLoop& loop, std::uint64_t id) {
  model.status_message.reset();
  if (focused && *focused != id && model.screen == MenuScreen::CreateWorld &&
      (*focused == w::kWorldName || *focused == w::kSeed)) {
    TextField& field = *focused == w::kWorldName ? model.world_creation.name : model.world_creation.seed;
    field.preedit.clear();
    field.dragging = false;
  }
  const bool done_on_font = id == w::kDone && model.screen == MenuScreen::Font;
  const auto [gw_u, gh_u] = gui_size();
  const auto gw = static_cast<std::int32_t>(gw_u);
  const auto gh = static_cast<std::int32_t>(gh_u);
  const std::int32_t cx = gw / 2;
  const std::int32_t px = pointer_gui.x;
  const bool shift = (modifiers & platform::kModShift) != 0;
  const bool alt = (modifiers & platform::kModAlt) != 0;
  WorldCreation& creation = model.world_creation;
  const auto world_start = [&](Result<void> started) {
    if (started) return;
    menu::report_failure(started.error());
    model.status_message = started.error().to_string();
  };

  if (id < kSoundCategoryCount) {
    dirty_if(model, sound_ui::begin_slider_drag(sound_list, gw, px, static_cast<std::uint8_t>(id), model.volumes));
    if (model.audio) model.audio->cells[0]->store(menu::ui_volume(model));
  } else {
    switch (id) {
      case w::kChooseGameFolder:
      case w::kOpenWorldFolder:
      case w::kAddPackZip:
      case w::kAddPackFolder: open_file_chooser(id); break;
      case w::kSingleplayer:
        menu::start_saves_scan(model);
        model.screen = MenuScreen::SelectWorld;
        break;
      case w::kOptions: model.screen = MenuScreen::Options; break;
      case 16:
        if (const GuiAssets* assets = model.assets()) {
          language_screen = LanguageScreen::make(*assets, gh);
          model.screen = MenuScreen::Language;
          focused = w::kLanguageSearch;
        }
        break;
      case w::kLanguageSearch: focused = w::kLanguageSearch; break;
      case 18: model.screen = MenuScreen::Font; break;
      case 19: reload_font_options(model, !model.video.force_unicode_font, model.video.japanese_glyph_variants); break;
      case 20: reload_font_options(model, model.video.force_unicode_font, !model.video.japanese_glyph_variants); break;
      case 21: model.screen = MenuScreen::Controls; break;
      case 22:
        mouse_slider.selected = false;
        mouse_slider.dragging.reset();
        model.screen = MenuScreen::Mouse;
        break;
      case w::kSprintWindow: dirty_if(model, controls_ui::begin_sprint_drag(sprint_slider, gw, px, model.video)); break;
      case 24: invert(model, model.video.toggle_sneak); break;
      case 25: invert(model, model.video.toggle_sprint); break;
      case 26: invert(model, model.video.toggle_attack); break;
      case 27: invert(model, model.video.toggle_use); break;
      case 28: {
        mouse_slider.selected = true;
        mouse_slider.dragging = MouseSlider::Sensitivity;
        const double position = slider_position(px, cx + kSensitivityTrackFromCentre);
        dirty_if(model, position != model.video.mouse_sensitivity);
        model.video.mouse_sensitivity = position;
        break;
      }
      case 29:
        dirty_if(model, mouse_ui::begin_slider_drag(mouse_slider, gw, px, MouseSlider::WheelSensitivity, model.video));
        break;
      case 30: invert(model, model.video.discrete_mouse_scroll); break;
      case 31: invert(model, model.video.invert_mouse_x); break;
      case 32: invert(model, model.video.invert_mouse_y); break;
      case 33:
        sound_list.dragged_slider.reset();
        sound_list.scrollbar_dragging = false;
        sound_list.scroll = 0;
        sound_list.armed = false;
        model.screen = MenuScreen::MusicAndSounds;
        focused.reset();
        break;
      case w::kFov: dirty_if(model, options_ui::begin_fov_drag(fov_slider, gw, px, model.video)); break;
      case 36:
        video_screen = VideoOptionsScreen::from_settings(model.video);
        model.screen = MenuScreen::Video;
        break;
      case 37: dirty_if(model, video_ui::begin_framerate_drag(video_screen, gw, px, model.video)); break;
      case 38: invert(model, model.video.vsync); break;
      case 39: toggle_fullscreen(); break;
      case 40:
        model.video.gui_scale = gui_scale::next_scale(window_size.width, window_size.height, model.video.gui_scale);
        model.settings_dirty = true;
        update_gui_metrics();
        break;
      case 41:
        model.video.inactivity_fps_limit = model.video.inactivity_fps_limit == InactivityFpsLimit::Afk
                                               ? InactivityFpsLimit::Minimized
                                               : InactivityFpsLimit::Afk;
        model.settings_dirty = true;
        break;
      case 42:
        model.video.attack_indicator =
            static_cast<AttackIndicator>((static_cast<std::uint8_t>(model.video.attack_indicator) + 1) % 3);
        model.settings_dirty = true;
        break;
      case 43:
      case 44:
      case 45:
      case 46: {
        const auto kind = static_cast<std::uint8_t>(id - 38);
        video_screen.dragging = kind;
        const bool changed = video_ui::drag_slider(video_screen, gw, px, kind, model.video);
        // Render distance and biome blend apply later, through their delayed commit.
        if (kind == 5 || kind == 8) dirty_if(model, changed);
        break;
      }
      case 47:
        accessibility_list.dragged_control = AccessibilityListState::kNone;
        accessibility_list.scrollbar_dragging = false;
        accessibility_list.scroll = 0;
        accessibility_list.armed = false;
        model.screen = MenuScreen::Accessibility;
        break;
      case 48: invert(model, model.video.view_bobbing); break;
      case 49:
      case 50:
      case 51:
      case 52:
      case 53:
        accessibility_list.dragged_control = static_cast<std::uint8_t>(id - 48);
        dirty_if(model,
                 accessibility_ui::drag_slider(accessibility_list, gw, gh, px, pointer_gui.y, model.video).second);
        break;
      case w::kQuit:
        launch_request.reset();
        loop.exit();
        break;
      case w::kPlaySelectedWorld: world_start(menu::start_world_preparation(*this, kPrepareSavedWorld)); break;
      case w::kRestore: world_start(menu::start_world_recovery(*this)); break;
      case w::kCreateNewWorld: create_new_world(); break;
      case w::kGameTab:
      case 59:
      case 60: model.create_world_tab = static_cast<std::uint8_t>(id - w::kGameTab); break;
      case w::kWorldName:
      case w::kSeed: focused = id; break;
      case 63:
        if (const GuiAssets* assets = model.assets(); assets != nullptr && assets->world_presets) {
          creation.cycle_preset(assets->world_presets->normal, assets->world_presets->extended, alt, shift);
        }
        break;
      case 64:
        // The debug preset has no game mode to choose: not even the closing steps run.
        if (creation.is_debug_preset()) return;
        creation.game_mode = static_cast<CreationMode>((static_cast<int>(creation.game_mode) + (shift ? 2 : 1)) % 3);
        break;
      case 65:
        if (!creation.difficulty_locked()) {
          creation.difficulty = shift ? static_cast<std::uint8_t>((creation.difficulty + 3) % 4)
                                      : static_cast<std::uint8_t>((creation.difficulty + 1) % 4);
        }
        break;
      case 66:
        if (!creation.difficulty_locked() && !creation.is_debug_preset()) {
          creation.allow_commands = creation.effective_allow_commands() ? 0 : 1;
        }
        break;
      case 67:
        if (!creation.is_debug_preset()) creation.generate_structures = !creation.generate_structures;
        break;
      case 68:
        if (!creation.difficulty_locked() && !creation.is_debug_preset()) creation.bonus_chest = !creation.bonus_chest;
        break;
      case w::kPlayDemoWorld: world_start(menu::start_world_preparation(*this, kPrepareDemo)); break;
      case w::kResourcePacks:
        menu::start_pack_scan(model);
        model.screen = MenuScreen::ResourcePacks;
        break;
      case w::kRemovePack:
      case w::kMovePackUp:
      case w::kMovePackDown: change_pack_list(model, id); break;
      case w::kDone: apply_done(); break;
      default:
        // Multiplayer, online play, the create button of the create-world screen and the features
        // that are not offered do nothing.
        break;
    }
  }

  if (!keeps_focus(id)) focused.reset();
  if (done_on_font) focused = w::kLanguageSearch;
  if (window) {
    const bool allowed =
        model.screen == MenuScreen::Language && focused
            ? *focused == w::kLanguageSearch
            : model.screen == MenuScreen::CreateWorld && focused && (*focused == w::kWorldName || *focused == w::kSeed);
    (*window)->set_ime_allowed(allowed);
  }
  invalidate_overlay();
}

}  // namespace loam
