/*
 * Draws the menu as a canvas in GUI pixels and hands it, with the panorama's angle, to the GPU or
 * software renderer. A redraw advances the panorama and posts one frame. The overlay is painted in
 * layers: background, screen content, widgets, tooltip, notices. Software frames come back on a
 * later redraw and are shown if their size and generation still match the window's. The flags
 * needs_redraw (overlay out of date) and frame_wanted (a new frame is due) link the steps, and are
 * cleared after a post has succeeded, so a failed post leaves them standing.
 */
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "core/error.h"
#include "gui/text_component.h"
#include "gui/tooltip.h"
#include "menu/menu_app.h"
#include "menu/pack_list.h"
#include "platform/os_text.h"
#include "resources/client_archive.h"

namespace loam {
namespace {

// Colour words as the canvas takes them: red in bits 0-7 (0xAABBGGRR), the menu's constants verbatim.
constexpr std::uint32_t kPlainBackground = 0xFF202020;
// Text colours leave the top byte zero, while the fill colours carry their alpha there.
constexpr std::uint32_t kWhite = 0xFFFFFF;
// Alpha 0xD2 is 210 of 255, so the picture below still shows faintly through the band.
constexpr std::uint32_t kStatusBand = 0xD2000000;
// With red in the low byte this is red 255, green 130, blue 130: a light red.
constexpr std::uint32_t kStatusText = 0x8282FF;
// The height of one status line; on the title screen the same height is kept free at the foot for
// the version text, which starts at gh - 10.
constexpr std::int32_t kStatusBandHeight = 12;
// The title's logo ends here; the status band never rises over it.
constexpr std::int32_t kTitleLogoBottom = 84;
constexpr std::uint32_t kGreyText = 0xB4B4B4;
constexpr std::uint32_t kSecondLine = 0xA0A0A0;
// Red 255, green 220, blue 140: a warm yellow.
constexpr std::uint32_t kNoticeText = 0x8CDCFF;
// The distance from one list row to the next. Rows are painted 34 high, which leaves a gap of 2.
constexpr std::int32_t kRowHeight = 36;

// Widgets drawn by their own screen's painters, not as buttons.
bool painted_by_screen(std::uint64_t id) {
  // The ranges 28 to 32, 37 to 46 and 48 to 53 are the ones draw_screen_content turns into row
  // focus for the mouse, video and accessibility painters. An id missing here would get a plain
  // button over its row, because draw_overlay paints buttons after the screen content.
  return id <= 10 || id == 17 || id == 23 || (id >= 28 && id <= 32) || id == 35 || (id >= 37 && id <= 46) ||
         (id >= 48 && id <= 53) || id == 61 || id == 62;
}

// The right and bottom edges are outside: x 10 with width 20 covers 10 to 29. A widget of zero
// width or height contains no point. The tests compare offsets, so no sum of position and size is
// formed.
bool inside(const MenuWidget& widget, GuiPoint point) {
  return point.x >= widget.x && point.x - widget.x < widget.width && point.y >= widget.y &&
         point.y - widget.y < widget.height;
}

// Paints the world list from the scroll offset down, as many whole rows as the panel holds. World
// indices are absolute, so selected_world is compared with the scrolled index and not with the row
// number.
void draw_select_world(Canvas& canvas, const MenuModel& model, std::int32_t cx, std::int32_t gh) {
  const GuiAssets* a = model.assets();
  canvas.draw_centered_text(a, cx, 15, menu::label(a, "selectWorld.title", "Select World"), kWhite);
  const std::int32_t panel = std::max(gh - 112, 0);
  canvas.fill_rect({cx - 154, 32, 308, panel}, 0xA0000000);
  if (model.world_scan) canvas.draw_centered_text(a, cx, 44, "Loading worlds...", kWhite);
  // A rest too small for a row stays empty: with gh 240 the panel is 128 high and holds 128 / 36 =
  // 3 rows.
  const std::int32_t visible = panel / kRowHeight;
  for (std::int32_t i = 0; i < visible; ++i) {
    const std::uint64_t index = model.world_scroll + static_cast<std::uint64_t>(i);
    // Ends a short list and also covers a scroll offset beyond the end, before the entry is read.
    if (index >= model.worlds.size()) break;
    const WorldEntry& entry = model.worlds[index];
    const std::int32_t t = 32 + kRowHeight * i;
    if (model.selected_world == index) {
      // The grey box is one pixel larger on each side than the black one painted over it, which
      // leaves a one-pixel frame. The icon and text must come after both.
      canvas.fill_rect({cx - 152, t, 304, 34}, 0xFF787878);
      canvas.fill_rect({cx - 151, t + 1, 302, 32}, 0xFF000000);
    }
    if (entry.icon) {
      canvas.draw_image(*entry.icon, {cx - 150, t + 1, 32, 32}, 255);
    } else {
      canvas.fill_rect({cx - 150, t + 1, 32, 32}, 0xFF303030);
    }
    // The text starts at cx - 113, so 259 pixels end it at cx + 146, inside the selection frame
    // that ends at cx + 152.
    canvas.draw_text_shadowed(a, cx - 113, t + 5, menu::fit_label(a, entry.display_name, 259), kWhite);
    // The order of the cases matters: a world in use says so even when its data version is
    // missing, and the version is dereferenced only after the test that it exists.
    std::string second = entry.in_use          ? menu::label(a, "selectWorld.locked", "World is already in use.")
                         : !entry.data_version ? std::string("Unable to read world data")
                         : *entry.data_version == kWorldDataVersion
                             ? std::string("Voxelmoor 26.3")
                             : fmt::format("Data version: {}", *entry.data_version);
    canvas.draw_text_shadowed(a, cx - 113, t + 17, second, kSecondLine);
  }
  // While a scan runs the list may be empty because nothing has arrived yet, so the loading text
  // stands alone until the scan is over.
  if (model.worlds.empty() && !model.world_scan)
    canvas.draw_centered_text(a, cx, 45, "No saved worlds found", kGreyText);
  canvas.draw_centered_text(a, cx, gh - 88, "Experimental: changes are not saved", kNoticeText);
}

std::string pack_label(const std::filesystem::path& pack) { return os_text::display(pack.filename()); }

// The left column lists the available packs in stored order. The right column lists the selected
// packs from the last stored to the first, followed by a fixed row for the default resources. Each
// column has its own scroll offset.
void draw_pack_lists(Canvas& canvas, const MenuModel& model, GuiPoint pointer, std::int32_t cx, std::int32_t visible) {
  const GuiAssets* a = model.assets();
  const auto row_at = [&](std::int32_t x, std::int32_t i) { return PixelRect{x, 43 + kRowHeight * i, 148, 34}; };
  const auto hovered = [&](const PixelRect& r) {
    return pointer.x >= r.x && pointer.x - r.x < r.width && pointer.y >= r.y && pointer.y - r.y < r.height;
  };
  for (std::int32_t i = 0; i < visible; ++i) {
    const std::uint64_t index = model.available_pack_scroll + static_cast<std::uint64_t>(i);
    if (index >= model.available_packs.size()) break;
    const PixelRect r = row_at(cx - 153, i);
    pack_list::draw_row(canvas, a, r, pack_label(model.available_packs[index]), false, hovered(r), true);
  }
  const std::uint64_t count = model.selected_packs.size();
  for (std::int32_t i = 0; i < visible; ++i) {
    const std::uint64_t shown = model.selected_pack_scroll + static_cast<std::uint64_t>(i);
    if (shown >= count) break;
    // Turns the display row into the stored index: with 3 packs and no scroll the rows show 2, 1,
    // 0. The break above keeps the unsigned subtraction from wrapping. selected_pack holds a
    // stored index, so it is compared after this step.
    const std::uint64_t index = count - 1 - shown;
    const PixelRect r = row_at(cx + 5, i);
    pack_list::draw_row(canvas, a, r, pack_label(model.selected_packs[index]), model.selected_pack == index, hovered(r),
                        false);
  }
  // Counts the packs from the scroll offset to the end, which is also the row of the default
  // entry: 3 packs scrolled by 1 leave 2, so it goes to row 2 if at least 3 rows are visible. The
  // comparison avoids an unsigned wrap when the offset exceeds the count.
  const std::uint64_t left = count > model.selected_pack_scroll ? count - model.selected_pack_scroll : 0;
  if (left < static_cast<std::uint64_t>(std::max(visible, 0))) {
    // The default entry passes false for both selection and hover, so it does not react to the
    // pointer.
    pack_list::draw_row(canvas, a, row_at(cx + 5, static_cast<std::int32_t>(left)),
                        menu::label(a, "resourcePack.vanilla.name", "Default"), false, false, false);
  }
}

// The focused widget as a row painter's focus: id - first for ids first..last, else `none`.
template <typename T>
T focus_between(const std::optional<std::uint64_t>& focused, std::uint64_t first, std::uint64_t last, T none) {
  // The range test must come first: it keeps the subtraction from wrapping and the result small
  // enough for the narrow types used by the callers.
  if (!focused || *focused < first || *focused > last) return none;
  return static_cast<T>(*focused - first);
}

// Translates a focused widget id to the row kind the video painter expects. The two orders part at
// id 42, which is kind 9; ids 43 to 46 are kinds 5 to 8. kNone is returned as it is, since it is
// no index into the table. A new id in this range needs a table entry too.
std::uint8_t video_focus(const std::optional<std::uint64_t>& focused) {
  constexpr std::uint8_t kKindOfId[] = {0, 1, 2, 3, 4, 9, 5, 6, 7, 8};  // ids 37 to 46
  const auto index = focus_between<std::uint8_t>(focused, 37, 46, VideoOptionsScreen::kNone);
  return index == VideoOptionsScreen::kNone ? index : kKindOfId[index];
}

void draw_create_world_captions(Canvas& canvas, const MenuModel& model, std::int32_t cx, std::int32_t gh) {
  const GuiAssets* a = model.assets();
  // Both captions hang from this line. The lower limit of 110 acts on short canvases: gh 240 would
  // give 104, and the name caption then stays at y 40.
  const std::int32_t base = std::max((gh - 32) / 2, 110);
  if (model.create_world_tab == 1) {
    canvas.draw_text_shadowed(a, cx - 154, base - 40,
                              menu::label(a, "selectWorld.enterSeed", "Seed for the world generator"), kWhite);
  } else if (model.create_world_tab != 2) {
    canvas.draw_text_shadowed(a, cx - 104, base - 70, menu::label(a, "selectWorld.enterName", "World Name"), kWhite);
  }
  canvas.draw_centered_text(a, cx, gh - 42, "World creation is not available yet", kGreyText);
}

// Paints what belongs to the current screen besides its buttons and text fields, which
// draw_overlay adds on top. The assets may still be null here: plain text is drawn regardless,
// with built-in wording as the fallback, while painters that take the assets by reference are
// skipped.
void draw_screen_content(Canvas& canvas, const MenuApp& app, std::int32_t gw, std::int32_t gh) {
  const MenuModel& model = app.model;
  const GuiAssets* a = model.assets();
  const GuiPoint p = app.pointer_gui;
  const std::int32_t cx = gw / 2;
  const std::int32_t cy = gh / 2;
  const auto heading = [&](std::int32_t y, std::string_view key, std::string_view fallback) {
    canvas.draw_centered_text(a, cx, y, menu::label(a, key, fallback), kWhite);
  };
  switch (model.screen) {
    case MenuScreen::LoadingResources:
      canvas.draw_centered_text(a, cx, cy - 20, "Loading Voxelmoor resources...", kWhite);
      break;
    case MenuScreen::JoiningWorld: heading(cy - 10, "connect.joining", "Joining world..."); break;
    case MenuScreen::RecoveryPrompt:
      heading(cy - 36, "voxelmoor_loam.recovery.title", "Restore interrupted save?");
      heading(cy - 18, "voxelmoor_loam.recovery.message", "An interrupted save needs to be restored.");
      heading(cy - 6, "voxelmoor_loam.recovery.backup", "The original backup will be kept.");
      break;
    case MenuScreen::RecoveryWorking: heading(cy - 10, "voxelmoor_loam.recovery.working", "Restoring world..."); break;
    case MenuScreen::GameFolderMissing:
      canvas.draw_centered_text(a, cx, cy - 50, "Voxelmoor 26.3 was not found", kWhite);
      canvas.draw_centered_text(a, cx, cy - 36, "Choose your Voxelmoor game folder", kWhite);
      break;
    case MenuScreen::Title:
      if (a != nullptr) {
        // The logo fills y 20 to 84. The edition image covers y 64 to 80, over the logo's lower
        // part, so it must be drawn second.
        canvas.draw_image(a->title_logo, {cx - 128, 20, 256, kTitleLogoBottom - 20}, 255);
        canvas.draw_image(a->title_edition, {cx - 64, 64, 128, 16}, 255);
        canvas.draw_text_shadowed(a, 2, gh - 10, "Voxelmoor 26.3 (Nu-Delve 0.55.0)", kWhite);
      }
      break;
    case MenuScreen::SelectWorld: draw_select_world(canvas, model, cx, gh); break;
    case MenuScreen::CreateWorld: draw_create_world_captions(canvas, model, cx, gh); break;
    case MenuScreen::Options: heading(15, "options.title", "Options"); break;
    case MenuScreen::Language:
      if (a != nullptr && app.language_screen) {
        language_ui::draw(*app.language_screen, canvas, *a, app.focused == menu_widget::kLanguageSearch);
      }
      break;
    case MenuScreen::Font: heading(15, "options.font.title", "Font Settings"); break;
    case MenuScreen::Controls:
      heading(12, "controls.title", "Controls");
      if (a != nullptr) {
        controls_ui::draw_rows(canvas, *a);
        controls_ui::draw_sprint_row(app.sprint_slider, canvas, *a, model.video, p.x, p.y,
                                     app.focused == menu_widget::kSprintWindow);
      }
      break;
    case MenuScreen::Mouse:
      heading(12, "options.mouse_settings.title", "Mouse Settings");
      if (a != nullptr) {
        mouse_ui::draw_rows(app.mouse_slider, canvas, *a, model.video, p.x, p.y,
                            focus_between<std::uint8_t>(app.focused, 28, 32, MouseSliderState::kNone));
      }
      break;
    case MenuScreen::MusicAndSounds:
      heading(12, "options.sounds.title", "Music & Sound Options");
      if (a != nullptr) {
        // The sound sliders use their category number as widget id, so the focused id is passed on
        // without an offset; ids of other widgets become no focus.
        const std::optional<std::uint64_t> slider =
            app.focused && *app.focused < kSoundCategoryCount ? app.focused : std::nullopt;
        sound_ui::draw(app.sound_list, canvas, *a, model.volumes, p.x, p.y, slider);
      }
      break;
    case MenuScreen::Video:
      heading(12, "options.videoTitle", "Video Settings");
      if (a != nullptr)
        video_ui::draw_rows(app.video_screen, canvas, *a, model.video, p.x, p.y, video_focus(app.focused));
      break;
    case MenuScreen::Accessibility:
      heading(12, "options.accessibility.title", "Accessibility Settings");
      if (a != nullptr) {
        accessibility_ui::draw(app.accessibility_list, canvas, *a, model.video, p.x, p.y,
                               focus_between<std::uint8_t>(app.focused, 48, 53, AccessibilityListState::kNone));
      }
      break;
    case MenuScreen::ResourcePacks: {
      heading(15, "resourcePack.title", "Select Resource Packs");
      canvas.draw_centered_text(a, cx - 79, 32, menu::label(a, "pack.available.title", "Available"), kWhite);
      canvas.draw_centered_text(a, cx + 79, 32, menu::label(a, "pack.selected.title", "Selected"), kWhite);
      // Panel height and row count come from the same value: gh 240 gives 115, room for 3 rows of
      // 36.
      const std::int32_t h = std::max(gh - 125, 0);
      canvas.fill_rect({cx - 154, 43, 150, h}, 0x82000000);
      canvas.fill_rect({cx + 4, 43, 150, h}, 0x82000000);
      draw_pack_lists(canvas, model, p, cx, h / kRowHeight);
      break;
    }
  }
}

// The save folder the typed name would get, beside the pointer while it rests on the name field.
void draw_folder_tooltip(Canvas& canvas, const MenuModel& model, const std::vector<MenuWidget>& widgets,
                         GuiPoint pointer) {
  const GuiAssets* a = model.assets();
  // Tabs 1 and 2 are left out because the name caption, too, appears on the other tabs only.
  if (model.screen != MenuScreen::CreateWorld || model.create_world_tab == 1 || model.create_world_tab == 2 ||
      a == nullptr || !model.folder_proposal)
    return;
  // The answer is asked for by the text now in the field. With no answer for it, or a failed one,
  // no tooltip appears.
  const std::optional<FolderAnswer> answer = model.folder_proposal->answer_for(model.world_creation.name.text);
  if (!answer || answer->failed) return;
  const auto field =
      std::find_if(widgets.begin(), widgets.end(), [](const MenuWidget& w) { return w.id == menu_widget::kWorldName; });
  if (field == widgets.end() || !inside(*field, pointer)) return;
  const std::string templ = menu::label(a, "selectWorld.targetFolder", "Save folder: %s");
  // The template comes from the language data, so it is checked before formatting; one that does
  // not parse is shown unformatted.
  std::string text = text_component::parse_template(templ) ? text_component::format_args(templ, {answer->text}) : templ;
  const TooltipLine line{TextSpan{std::move(text), {}}};
  draw_tooltip_lines(canvas, *a, pointer.x, pointer.y, std::span(&line, 1));
}

// Where the status band goes and how many lines it holds: at the foot, or as near it as no widget
// is covered, never above `ceiling`; a message longer than every free stretch takes the tallest one,
// as low as it lies, and is shortened to it.
struct StatusBandPlace {
  // The y just below the band's last line; the band grows upwards from here. Zero lines means that
  // no stretch had room for one.
  std::int32_t bottom = 0;
  std::size_t lines = 0;
};

// Tries the possible bottoms from the lowest up and takes the first with room for all wanted
// lines. Example: foot 240, ceiling 0, two lines wanted, one button at y 210 with height 20. Below
// the button 10 pixels give 10 / 12 = 0 lines; at bottom 210 there is room for 17, so the result
// is bottom 210 with 2 lines.
StatusBandPlace place_status_band(const std::vector<MenuWidget>& widgets, std::int32_t ceiling, std::int32_t foot,
                                  std::size_t wanted) {
  // A stretch ends at the foot or at a widget's top edge and runs up to the nearest widget above.
  std::vector<std::int32_t> bottoms{foot};
  for (const MenuWidget& widget : widgets) {
    if (widget.y > ceiling && widget.y < foot) bottoms.push_back(widget.y);
  }
  std::sort(bottoms.begin(), bottoms.end(), std::greater<>());
  StatusBandPlace best;
  for (const std::int32_t bottom : bottoms) {
    std::int32_t top = ceiling;
    bool inside_widget = false;
    for (const MenuWidget& widget : widgets) {
      // Widgets without area cover nothing, and those starting at or below this bottom cannot
      // limit the stretch above it.
      if (widget.width <= 0 || widget.height <= 0 || widget.y >= bottom) continue;
      const std::int32_t widget_bottom = menu_draw::saturating_add(widget.y, widget.height);
      // This widget reaches across the candidate bottom, as a neighbour in the same row with a
      // different top edge can, so a band ending here would cover it.
      if (widget_bottom > bottom) inside_widget = true;
      top = std::max(top, widget_bottom);
    }
    if (inside_widget) continue;
    const auto room = static_cast<std::size_t>((bottom - top) / kStatusBandHeight);
    if (room >= wanted) return {bottom, wanted};
    // The strict comparison keeps the lower of two equally tall stretches, since lower ones are
    // tried first.
    if (room > best.lines) best = {bottom, room};
  }
  return best;
}

// Needs a status message to be set; draw_overlay tests that. The message is fitted twice: first
// without a line limit to learn how many lines it wants, then to the number of lines the chosen
// place offers.
void draw_status_band(Canvas& canvas, const MenuModel& model, const std::vector<MenuWidget>& widgets, std::int32_t gw,
                      std::int32_t gh) {
  const GuiAssets* a = model.assets();
  // The title screen's version text holds the foot line and its logo the top: the status goes between.
  const bool title_drawn = model.screen == MenuScreen::Title && a != nullptr;
  const std::int32_t foot = title_drawn ? gh - kStatusBandHeight : gh;
  const std::int32_t ceiling = title_drawn ? kTitleLogoBottom : 0;
  // The folder the game was looked for in is what the player must recognise on its screen.
  const std::string kept_folder = model.screen == MenuScreen::GameFolderMissing && model.status_folder
                                      ? os_text::display(*model.status_folder)
                                      : std::string();
  // Leaves 6 pixels free on each side of the centred text.
  const std::int32_t width = gw - 12;
  const std::size_t wanted = menu::fit_message(a, *model.status_message, width, SIZE_MAX, kept_folder).size();
  StatusBandPlace place = place_status_band(widgets, ceiling, foot, std::max<std::size_t>(wanted, 1));
  // A window too small for a line between its widgets still shows that something failed.
  if (place.lines == 0) place = {foot, 1};
  const std::vector<std::string> lines = menu::fit_message(a, *model.status_message, width, place.lines, kept_folder);
  const auto height = static_cast<std::int32_t>(place.lines) * kStatusBandHeight;
  const std::int32_t top = place.bottom - height;
  canvas.fill_rect({0, top, gw, height}, kStatusBand);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    canvas.draw_centered_text(a, gw / 2, top + static_cast<std::int32_t>(i) * kStatusBandHeight + 2, lines[i],
                              kStatusText);
  }
}

}  // namespace

// Builds the whole overlay from the current state without changing it. The order of the steps is
// the stacking order, so the status band comes last and lies over everything else. The canvas is
// in GUI pixels; the scale travels separately with the frame request.
Canvas MenuApp::draw_overlay() const {
  const auto [gw_u, gh_u] = gui_size();
  Canvas canvas(gw_u, gh_u);
  const auto gw = static_cast<std::int32_t>(gw_u);
  const auto gh = static_cast<std::int32_t>(gh_u);
  const std::int32_t cx = gw / 2;
  const GuiAssets* a = model.assets();

  if (a == nullptr) {
    canvas.fill_rect({0, 0, gw, gh}, kPlainBackground);
  } else if (model.screen != MenuScreen::Title) {
    canvas.tile_image(a->menu_background);
  }
  draw_screen_content(canvas, *this, gw, gh);

  // The layout is computed afresh, since cached_widgets() is not const and cannot be called from
  // here.
  const std::vector<MenuWidget> widgets = menu::layout_screen(model, geometry());
  for (const MenuWidget& widget : widgets) {
    const PixelRect rect{widget.x, widget.y, widget.width, widget.height};
    if (widget.id == menu_widget::kWorldName || widget.id == menu_widget::kSeed) {
      // Text fields are left out until the assets are there.
      if (a == nullptr) continue;
      const bool seed = widget.id == menu_widget::kSeed;
      const TextField& field = seed ? model.world_creation.seed : model.world_creation.name;
      field.draw(canvas, a, rect, focused == widget.id,
                 seed ? menu::label(a, "selectWorld.seedInfo", "Leave blank for a random seed") : std::string());
      continue;
    }
    if (widget.id == menu_widget::kFov) {
      options_ui::draw_fov_row(fov_slider, canvas, a, model.video.fov, pointer_gui.x, pointer_gui.y,
                               focused == menu_widget::kFov);
      continue;
    }
    if (painted_by_screen(widget.id)) continue;
    // The tab buttons have ids counted from 58, so tab 1 is id 59. The open tab is highlighted as
    // if the pointer lay on it.
    const bool tab = model.screen == MenuScreen::CreateWorld && widget.id == 58u + model.create_world_tab;
    const bool highlighted = widget.enabled && (inside(widget, pointer_gui) || focused == widget.id || tab);
    canvas.draw_button(a, rect, widget.enabled, highlighted, widget.label);
  }

  draw_folder_tooltip(canvas, model, widgets, pointer_gui);

  // The loading screen has its own text for this; the notice is for a load that runs while another
  // screen is open.
  if (model.asset_load && model.screen != MenuScreen::LoadingResources)
    canvas.draw_centered_text(a, cx, 4, "Loading resources...", kWhite);
  if (model.status_message) draw_status_band(canvas, model, widgets, gw, gh);
  return canvas;
}

// Needs a running renderer and an overlay, which redraw makes beforehand when it is out of date.
// The request carries the current generation, by which redraw later recognises whether the
// returned frame is still wanted.
Result<void> MenuApp::post_software_frame(float angle, bool blur) {
  if (!software_renderer) return loam::fail("Software menu renderer unavailable");
  if (!overlay) return loam::fail("Menu overlay unavailable");
  MenuFrameRequest request;
  request.width = window_size.width;
  request.height = window_size.height;
  request.generation = frame_generation;
  request.assets = model.gui_assets;
  request.overlay = *overlay;
  request.gui_scale = scale;
  request.panorama_angle = angle;
  request.menu_blur = model.video.menu_blur;
  request.panorama_still = model.video.panorama_speed == 0.0;
  request.blur_background = blur;
  LOAM_TRY(software_renderer->request_frame(std::move(request)));
  frame_wanted = false;
  frame_in_flight = true;
  return {};
}

namespace {

// Sizes the surface before asking for its pixels, so that the span belongs to the new size. The
// copy is limited to the smallest of the frame, the window area and the surface buffer, and each
// pixel loses its top byte.
Result<void> present(platform::SoftwareSurface* surface, const MenuFrame& frame, platform::PhysicalSize size) {
  if (surface == nullptr) return fail("Menu surface unavailable");
  LOAM_TRY(surface->resize(size.width, size.height));
  std::span<std::uint32_t> target = surface->pixels();
  const std::size_t count = std::min({frame.pixels.size(), std::size_t{size.width} * size.height, target.size()});
  std::transform(frame.pixels.begin(), frame.pixels.begin() + static_cast<std::ptrdiff_t>(count), target.begin(),
                 [](std::uint32_t pixel) { return pixel & 0x00FFFFFFu; });
  return surface->present();
}

}  // namespace

// Needs gpu_renderer to be set, as redraw checks. The window size is stored for the renderer
// thread before the job is posted. All queued screenshots go with this one job, unlike software
// drawing, which serves one per shown frame.
Result<void> MenuApp::post_gpu_frame(float angle, bool blur) {
  gpu_window_size->store(window_size.width, window_size.height);
  MenuRenderJob job;
  if (screenshot_writer) {
    for (std::filesystem::path& folder : screenshot_queue)
      job.screenshots.push_back({(*screenshot_writer)->writer.channels(), std::move(folder)});
  }
  // The folders have been moved out above, so their empty shells must not stay queued. Without a
  // writer the requests end here.
  screenshot_queue.clear();
  // The overlay is drawn and sent only when it has changed; a frame that merely turns the panorama
  // goes without one.
  const bool with_overlay = needs_redraw;
  if (with_overlay) job.overlay = draw_overlay();
  // Every job names the assets: a later job that takes over a pending job's overlay would otherwise
  // make the renderer swap in the fallback panorama.
  job.assets = model.gui_assets;
  // Read from the real clock and not from the replaceable `clock` member, so a test's own time
  // does not reach this field.
  job.posted_at = std::chrono::steady_clock::now();
  job.width = window_size.width;
  job.height = window_size.height;
  job.panorama_angle = angle;
  job.panorama_speed = static_cast<float>(model.video.panorama_speed);
  job.gui_scale = scale;
  job.blur_background = blur;
  job.vsync = model.video.vsync;
  job.menu_blur = model.video.menu_blur;
  LOAM_TRY(gpu::post_menu_render_job(*gpu_renderer->frame_slot, std::move(job), &gpu_renderer->errors));
  if (with_overlay) needs_redraw = false;
  frame_wanted = false;
  return {};
}

void MenuApp::serve_software_screenshot(const MenuFrame& frame) {
  if (screenshot_queue.empty()) return;
  std::filesystem::path folder = std::move(screenshot_queue.front());
  screenshot_queue.pop_front();
  if (!screenshot_writer) return;
  const gpu::ScreenshotChannels channels = (*screenshot_writer)->writer.channels();
  // A failed save is answered through the screenshot channels and does not end the menu. The
  // folder is moved only in that branch, after the save has used it.
  if (Result<void> saved = gpu::save_software_screenshot(channels, frame.pixels, frame.width, frame.height, folder);
      !saved) {
    gpu::reply_screenshot_error({channels, std::move(folder)}, std::move(saved.error()));
  }
  // One shown frame serves one request, so the rest need further frames: three queued requests
  // take three. Setting frame_wanted makes redraw post again instead of stopping after the
  // presentation.
  if (!screenshot_queue.empty()) {
    frame_wanted = true;
    if (window) (*window)->request_redraw();
  }
}

// Does one drawing step. With the software renderer it first collects a finished frame and shows
// it if it is current, then posts the next one if needed. A failed GPU post goes to gpu_failed,
// other failures to fail. A window without area draws nothing.
void MenuApp::redraw(platform::ActiveEventLoop& loop) {
  if (window_size.width == 0 || window_size.height == 0) return;
  if (software_renderer) {
    // The key keeps the assets alive only once it is the posted frame's.
    SoftwareFrameKey key{window_size.width,     window_size.height, model.assets(), std::nullopt, scale,
                         model.video.menu_blur, model.screen};
    // A changed size, scale, blur, screen or asset set raises the generation, so a frame still
    // being drawn from the old inputs is dropped when it returns. A changed overlay alone does
    // not: the older frame is still shown until its successor arrives.
    if (!software_frame_key || !software_frame_key->same_inputs(key)) {
      ++frame_generation;
      software_frame_key = std::move(key);
      // Holding the assets also keeps the pointer comparison valid: a new asset set cannot get the
      // address of the one in the key while that one is alive.
      software_frame_key->assets_ref = model.gui_assets;
    }
    Result<std::optional<MenuFrame>> taken = software_renderer->take_frame();
    if (!taken) return fail(loop, std::move(taken.error()));
    // Cleared even for a frame that is then discarded as outdated; otherwise the loop would keep
    // waking for a frame that has already come back.
    if (*taken) frame_in_flight = false;
    if (*taken && (*taken)->width == window_size.width && (*taken)->height == window_size.height &&
        (*taken)->generation == frame_generation) {
      if (Result<void> shown = present(software_surface.get(), **taken, window_size); !shown)
        return fail(loop, std::move(shown.error()));
      serve_software_screenshot(**taken);
    }
    // Stops here when the redraw was only meant to show a finished frame. The panorama time stays
    // untouched, so the next posted frame accounts for the whole gap.
    if (!needs_redraw && !frame_wanted) return;
  }

  const platform::Instant now = clock();
  // The elapsed time is multiplied by the speed that held during it; the current setting is taken
  // over afterwards and counts from now on. At speed 2, half a second adds 1 to the angle.
  panorama_angle += std::chrono::duration<double>(now - last_frame_time).count() * panorama_speed;
  last_frame_time = now;
  panorama_speed = model.video.panorama_speed;
  const bool blur = model.screen != MenuScreen::Title && model.gui_assets.has_value();

  if (gpu_renderer) {
    if (Result<void> posted = post_gpu_frame(static_cast<float>(panorama_angle), blur); !posted)
      return gpu_failed(loop, posted.error());
    return;
  }

  // Without a software renderer this branch is taken too, and post_software_frame then returns the
  // error that ends in fail.
  if (needs_redraw || !software_renderer) {
    overlay = Shared<Canvas>::make(draw_overlay());
    if (Result<void> posted = post_software_frame(static_cast<float>(panorama_angle), blur); !posted)
      return fail(loop, std::move(posted.error()));
    needs_redraw = false;
    return;
  }
  // Only a new frame is wanted here, so the existing overlay is sent again with the new angle.
  if (Result<void> posted = post_software_frame(static_cast<float>(panorama_angle), blur); !posted)
    return fail(loop, std::move(posted.error()));
}

}  // namespace loam
