/*
 * Turns window events into player inputs, GUI calls and changes to the cursor, IME and movement on
 * the host. `route_window_event` hands keys and clicks to the screen that has them, broadly chat,
 * death screen, container, then menu, and what none of them takes reaches the game. The shared
 * routing state holds the modifiers, the wheel remainders and the window's copy of the video
 * settings, which `apply_video` brings in line with the GUI's copy. Death and container changes
 * come through the frame view and not as events, so `redraw` detects them by comparison with the
 * last redraw before it builds the GUI and renders.
 */
#include "hud/play_input.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <variant>

#include "core/power_of_ten.h"
#include "core/saturating.h"
#include "gui/chat_input.h"
#include "hud/chat_submit.h"
#include "hud/game_frame.h"
#include "hud/game_gui.h"
#include "hud/key_bindings.h"
#include "hud/key_state.h"
#include "platform/fs.h"

namespace loam {
namespace {

using platform::ElementState;
using platform::KeyCode;
using platform::MouseButton;
namespace event = platform::event;

// Keeps NaN and infinity out of the wheel accumulators: infinity minus its truncation is NaN, and
// a NaN remainder would spoil every later sum of the same sign.
double finite_or_zero(double value) { return std::isfinite(value) ? value : 0.0; }

// Negative zero counts as negative, every other zero as positive.
double sign_of(double value) { return std::signbit(value) ? -1.0 : 1.0; }

// Adds a delta to one accumulator and takes its whole steps out.
std::int32_t accumulate(double& accumulator, double delta) {
  // The remainder survives only while the direction holds. With 0.6 stored, a delta of 0.7 makes
  // 1.3: one step, about 0.3 kept. A following -0.5 drops that 0.3 and starts at -0.5, so a
  // reversal is not delayed by leftovers.
  const bool same_sign = sign_of(accumulator) == sign_of(delta);
  const double value = accumulator == 0.0 || same_sign ? accumulator + delta : delta;
  const std::int32_t steps = saturating_cast<std::int32_t>(value);
  // Subtracts the whole part of the value, not the step count. For a value beyond the 32-bit range
  // the excess is therefore dropped and does not come back as steps on later events.
  accumulator = value - std::trunc(value);
  return steps;
}

// Whether a container is open is read from the frame's inventory view, not from the GUI, so it can
// be answered without a GUI as well.
bool container_open(const FrameView& frame) {
  return container_layout::screen_mode(frame.inventory->screen) != container_layout::kNoScreen;
}

// The confirmation lives in the death screen's state, yet callers test it beside `menu_open`: once
// the death branch has been passed, it is treated as a menu.
bool quit_confirmation_shown(const GameGui& gui) { return gui.death_screen && gui.death_screen->confirm_quit; }

bool pressed_once(const event::KeyboardInput& key) { return key.state == ElementState::Pressed && !key.repeat; }

bool is_key(const event::KeyboardInput& key, KeyCode code) { return key.key && *key.key == code; }
// An unbound key yields an empty optional, which compares unequal to any binding.
bool is_bound(const event::KeyboardInput& key, KeyBinding binding) {
  return key.key && key_binding(*key.key) == binding;
}

// Any button but the right one maps to 0, so callers that start or end a slot drag filter with
// `slot_button` first; otherwise a middle click would pass for a left one.
std::uint8_t button_byte(MouseButton button) { return button == MouseButton::Right ? 1 : 0; }

bool slot_button(MouseButton button) { return button == MouseButton::Left || button == MouseButton::Right; }

PlayerInput drag_input(DragPhase phase, ContainerHit element, std::uint8_t button, bool shift) {
  return input::DragSlots{InputKind::DragSlots, phase,  element.kind,
                          element.index,        button, static_cast<std::uint8_t>(shift ? 1 : 0)};
}

void ime_area_at_chat(GameGui& gui, PlayWindowHost& host) { gui.text_field_ime_area(host.window()); }

// The logical letter of the clipboard shortcuts' physical keys.
std::string_view shortcut_letter(std::optional<KeyCode> key) {
  // An empty view means that the key is no clipboard shortcut; `chat_keys` then treats it as
  // ordinary chat input.
  if (!key) return {};
  switch (*key) {
    case KeyCode::KeyA: return "a";
    case KeyCode::KeyC: return "c";
    case KeyCode::KeyX: return "x";
    case KeyCode::KeyV: return "v";
    default: return {};
  }
}

// The way back into play when chat, menu or container closes, or focus returns. The toggles are
// restored before the movement is pushed; capturing the cursor is left to the caller.
void resume_movement(PlayInput& input, PlayWindowHost& host) {
  input.restore_toggles(host);
  input.push_movement(host);
}

// A missing saver counts as a successful save. Success is reported through the same call as
// failure, and `sound_dirty` is not changed here directly.
void save_sound(GameGui& gui) {
  if (!gui.sound_dirty) return;
  gui.set_sound_save_error(gui.savers.sound ? gui.savers.sound(gui.volumes) : Result<void>{});
}

// Without a GUI the window's copy is the only one, so it is flipped, applied and saved here; a
// failed save is written to stderr and the new mode stays in force.
void toggle_fullscreen(PlayInputState& state, GameGui* gui, PlayWindowHost& host) {
  if (gui == nullptr) {
    state.video.fullscreen = !state.video.fullscreen;
    host.set_fullscreen(state.video.fullscreen);
    if (const Result<void> saved = host.save_video_settings(state.video); !saved) {
      platform::write_stderr_line(fmt::format("{}{}", play_input::kVideoSaveFailed, saved.error().to_string()));
    }
    return;
  }
  // Only the GUI's copy is flipped. `apply_video` finds the difference from `state.video` and
  // switches the window; flipping both copies here would hide that difference and leave the window
  // as it was.
  gui->video.fullscreen = !gui->video.fullscreen;
  gui->video_dirty = true;
  gui->mark_overlay_stale();
  play_input::apply_video(state, gui, host);
  gui->save_video_settings_now();
}

// `chat_keys` undoes these host changes when the line closes: IME off, movement resumed, cursor
// captured. A new side effect here needs its counterpart there and in the death path of
// `transitions`.
void open_chat(PlayInput& input, GameGui& gui, PlayWindowHost& host, bool with_slash) {
  chat_input::open(gui.chat_line, with_slash);
  gui.mark_overlay_stale();
  input.release_movement_keys(host);
  host.release_cursor();
  host.set_ime_allowed(true);
  ime_area_at_chat(gui, host);
}

// Starts on the first page with no focused control, whatever page was shown before.
// `MenuAction::Resume` resets the same fields on the way out.
void open_game_menu(PlayInput& input, GameGui& gui, PlayWindowHost& host) {
  gui.menu_open = true;
  gui.page = option_pages::kGameMenuPage;
  gui.focused_control.reset();
  gui.sound_request_pending = false;
  gui.mark_overlay_stale();
  input.release_movement_keys(host);
  host.release_cursor();
  host.record_input_time();
}

// The search field counts as active only with its page shown, its control focused and no `reload`
// present; an empty focus compares unequal to the control id.
bool language_search_active(const GameGui& gui) {
  return gui.menu_open && gui.page == option_pages::kLanguagePage &&
         gui.focused_control == option_pages::kLanguageSearch && !gui.reload;
}

// Receives releases and repeats as well as presses. A clipboard shortcut is tried first, and only
// a key it does not take goes on to the chat line, so one key is not handled twice.
void chat_keys(GameGui& gui, PlayInput& input, PlayWindowHost& host, const event::KeyboardInput& key) {
  const PlayInputState& state = input.routing;
  const bool pressed = key.state == ElementState::Pressed;
  bool taken = false;
  if (const std::string_view letter = shortcut_letter(key.key); !letter.empty()) {
    taken = ChatInput::clipboard_shortcut(gui, letter, pressed, state.ctrl, state.shift, state.alt, host.clipboard());
  }
  if (!taken) {
    gui.chat_key_input(key.key, !pressed, key.text, state.ctrl, state.shift, state.alt, host.frame().tick);
  }
  // The exchange empties the pending command as it is taken, so it is pushed once and not again
  // with the next key.
  if (std::optional<ClientCommand> command = std::exchange(gui.pending_command, std::nullopt)) {
    host.push_input(command->to_input());
  }
  // Tested after the key was handled, because that key may have closed the chat. If the line is
  // still open, the IME area is refreshed instead, as the text may have changed.
  if (!gui.chat_line.open) {
    host.set_ime_allowed(false);
    resume_movement(input, host);
    host.capture_cursor();
  } else {
    ime_area_at_chat(gui, host);
  }
}

void container_keys(GameGui& gui, PlayInput& input, PlayWindowHost& host, const event::KeyboardInput& key) {
  const PlayInputState& state = input.routing;
  if (key.state != ElementState::Pressed) return;
  const bool escape = is_key(key, KeyCode::Escape);
  // Escape is offered to the recipe book first. If the book closes, the key is used up and the
  // container stays open; otherwise it falls through to the inventory toggle at the end.
  if (escape && !key.repeat) {
    if (std::optional<PlayerInput> closed = gui.close_narrow_recipe_book()) {
      host.push_input(std::move(*closed));
      return;
    }
  }
  const std::int32_t mode = container_layout::screen_mode(host.frame().inventory->screen);
  const bool search = gui.recipe_book.open && gui.recipe_book.search_focused &&
                      (mode == container_layout::kInventory || mode == container_layout::kCraftingTable);
  // A focused search field takes everything but Escape, so typing a digit or the inventory key's
  // letter neither swaps slots nor closes the screen. This precedes the repeat check, so holding
  // Backspace goes on deleting. Text typed with control held is ignored.
  if (search && !escape) {
    if (is_key(key, KeyCode::Backspace)) {
      RecipeBookSearch::delete_last_char(gui.recipe_book);
    } else if (key.text && !state.ctrl) {
      RecipeBookSearch::insert_text(gui.recipe_book, *key.text);
    }
    return;
  }
  if (key.repeat || !key.key) return;
  // A hotbar key is used up even with no element under the cursor. The last field is 1 for the
  // offhand and 0 for a hotbar slot.
  if (const auto target = hotbar_key_slot(*key.key)) {
    const ContainerHit hovered = ContainerScreen::hit_test(gui);
    if (!hovered.none()) {
      const bool offhand = target->first == ItemSlotKind::Offhand;
      host.push_input(input::NumberKeySwap{InputKind::NumberKeySwap, hovered.kind, hovered.index, target->second,
                                           static_cast<std::uint8_t>(offhand ? 1 : 0)});
    }
    return;
  }
  if (key_binding(*key.key) == KeyBinding::Drop) {
    const ContainerHit hovered = ContainerScreen::hit_test(gui);
    if (!hovered.none()) {
      host.push_input(input::DropFromSlot{InputKind::DropFromSlot, hovered.kind, hovered.index,
                                          static_cast<std::uint8_t>(state.ctrl ? 1 : 0)});
    }
    return;
  }
  if (escape || key_binding(*key.key) == KeyBinding::Inventory) input.toggle_inventory(host, &gui);
}

// The order of the checks is the priority of the screens; each branch that takes a key returns, so
// moving one changes who gets the key.
void route_key(PlayInput& input, GameGui* gui, PlayWindowHost& host, const event::KeyboardInput& key) {
  PlayInputState& state = input.routing;
  const bool pressed = key.state == ElementState::Pressed;
  // Tracked before any screen can take the key. If chat or a menu swallowed the release, the key
  // would still count as held and the next pause shortcut would fire without it.
  if (is_bound(key, KeyBinding::Debug)) state.f3_held = pressed;
  // Screenshot and fullscreen come before the screens and so work in all of them, even while
  // typing in chat. Repeats don't match here and pass on to the checks below.
  if (pressed_once(key) && is_bound(key, KeyBinding::Screenshot)) {
    if (gui != nullptr) gui->request_screenshot(host.renderer());
    return;
  }
  if (pressed_once(key) && is_bound(key, KeyBinding::Fullscreen)) {
    toggle_fullscreen(state, gui, host);
    return;
  }
  if (gui == nullptr) {
    input.game_key(host, false, key);
    return;
  }
  const FrameView& frame = host.frame();
  // Only presses go to the language search, and a key it declines goes on to the checks below,
  // where the menu can still use it.
  if (pressed && key.key && language_search_active(*gui) &&
      gui->language_search_key(*key.key, key.text, state.ctrl, state.shift, state.alt, host.window())) {
    if (host.window() != nullptr) gui->language_search_ime_area(*host.window());
    return;
  }
  if (gui->chat_line.open) {
    chat_keys(*gui, input, host, key);
    return;
  }
  const bool dead = frame.death.has_value();
  const bool container = container_open(frame);
  // Has to come before the ordinary routing, or the second key of the chord would reach the game.
  // Chat has already returned by this point, and the other screens are excluded in the condition.
  if (pressed_once(key) && is_bound(key, KeyBinding::PauseOnLostFocus) && state.f3_held && !dead && !gui->menu_open &&
      !quit_confirmation_shown(*gui) && !container) {
    gui->toggle_pause_on_focus_loss(!gui->video.pause_on_lost_focus, frame.tick);
    gui->save_video_settings_now();
    return;
  }
  if (dead) {
    // Synced before use, so a key that arrives after the death but before the next redraw meets a
    // current death screen; the pointer is still checked afterwards.
    gui->sync_death_screen(frame);
    if (pressed_once(key) && key.key && gui->death_screen) {
      const DeathAction action = death_ui::key(*gui->death_screen, *key.key, state.shift);
      if (action == DeathAction::Respawn) host.push_input(PlayerInput(InputKind::Respawn));
      if (action == DeathAction::Quit) play_input::handle_action(input, *gui, host, MenuAction::QuitToTitle);
    }
    return;
  }
  if (container) {
    container_keys(*gui, input, host, key);
    return;
  }
  if (gui->menu_open || quit_confirmation_shown(*gui)) {
    // A held arrow key keeps acting in the menu, while other keys act once per press.
    const bool arrow = is_key(key, KeyCode::ArrowLeft) || is_key(key, KeyCode::ArrowRight);
    if (pressed && key.key && (!key.repeat || arrow)) {
      play_input::handle_action(input, *gui, host, gui->screen_navigation_key(*key.key, state.shift));
    }
    return;
  }
  // Releases and repeats skip this block and reach `game_key`. A press that opens a screen
  // returns, so the game does not also act on it.
  if (pressed_once(key) && key.key) {
    if (*key.key == KeyCode::Escape) {
      open_game_menu(input, *gui, host);
      return;
    }
    const std::optional<KeyBinding> binding = key_binding(*key.key);
    if (binding == KeyBinding::Inventory) {
      input.toggle_inventory(host, gui);
      return;
    }
    if (binding == KeyBinding::Chat || binding == KeyBinding::Command) {
      open_chat(input, *gui, host, binding == KeyBinding::Command);
      return;
    }
    if (binding == KeyBinding::HideGui) {
      gui->hide_gui = !gui->hide_gui;
      gui->mark_overlay_stale();
      return;
    }
  }
  input.game_key(host, true, key);
}

void route_wheel(PlayInputState& state, GameGui* gui, PlayWindowHost& host, const event::MouseWheel& wheel) {
  const auto [h, v] = play_input::wheel_lines(wheel, gui != nullptr ? gui->video : state.video);
  if (gui != nullptr && gui->chat_line.open) {
    // Chat scrolling uses only the direction of the wheel; the distance is fixed, or one line with
    // shift held.
    const std::uint64_t lines = state.shift ? 1 : play_input::kChatWheelLines;
    std::uint64_t& scroll = gui->chat_line.chat_scroll;
    if (sign_of(v) > 0) {
      scroll = std::min(scroll + lines, play_input::kMaxChatScroll);
    } else {
      // The scroll is unsigned, so it is compared before subtracting: with 0 scrolled and 1 line
      // to go, a plain subtraction would wrap to a huge value.
      scroll = scroll > lines ? scroll - lines : 0;
    }
    gui->mark_overlay_stale();
    return;
  }
  if (gui != nullptr && (gui->menu_open || quit_confirmation_shown(*gui))) {
    gui->scroll_options_list(v);
    return;
  }
  const FrameView& frame = host.frame();
  // The wheel reaches the hotbar only in play. Returning here leaves both accumulators alone, so
  // scrolling over a container does not store up slot changes.
  if (!host.cursor_captured() || container_open(frame) || frame.death) return;
  if (std::optional<PlayerInput> step = mouse_wheel_steps(state.wheel_horizontal, state.wheel_vertical, h, v,
                                                          frame.game_mode, frame.inventory->selected_slot)) {
    host.push_input(std::move(*step));
  }
}

void button_pressed(PlayInput& input, GameGui* gui, PlayWindowHost& host, MouseButton button) {
  const PlayInputState& state = input.routing;
  const FrameView& frame = host.frame();
  if (gui != nullptr) {
    if (gui->chat_line.open) {
      if (button == MouseButton::Left) gui->finish_chat_click(state.shift, host.clipboard());
      ime_area_at_chat(*gui, host);
      return;
    }
    if (frame.death) {
      if (button != MouseButton::Left) return;
      gui->sync_death_screen(frame);
      const DeathAction action = gui->death_screen_button_at_cursor();
      if (action == DeathAction::Respawn) host.push_input(PlayerInput(InputKind::Respawn));
      if (action == DeathAction::Quit) play_input::handle_action(input, *gui, host, MenuAction::QuitToTitle);
      return;
    }
    if (container_open(frame)) {
      // `hover_latch` holds the button of the running drag, so a second button pressed meanwhile
      // is ignored and cannot start another.
      if (gui->hover_latch != GameGui::kNoSlotDrag || !slot_button(button)) return;
      const PlayerInventoryView inventory(*frame.inventory);
      const RecipeBookClick click = gui->recipe_book_click(button == MouseButton::Right, state.shift, inventory);
      // The recipe book gets the click first; only if it has no use for it does a slot drag start.
      if (click.kind == RecipeBookClick::Kind::None) {
        const ContainerHit element = gui->element_at_cursor();
        gui->hover_latch = button_byte(button);
        gui->hovered_slot = ContainerHit{};
        host.push_input(drag_input(DragPhase::Start, element, button_byte(button), state.shift));
      } else {
        for (PlayerInput& record : recipe_book_ui::player_inputs(click)) host.push_input(std::move(record));
      }
      return;
    }
    if (gui->menu_open || quit_confirmation_shown(*gui)) {
      if (button == MouseButton::Left) play_input::handle_action(input, *gui, host, gui->options_screen_click());
      return;
    }
  } else if (container_open(frame) || frame.death) {
    return;
  }
  // With the cursor free, as after focus was lost, the first click only captures it and does not
  // also hit or use something in the game.
  if (!host.cursor_captured()) {
    host.capture_cursor();
    return;
  }
  input.mouse_action(host, button, true);
}

void button_released(PlayInput& input, GameGui* gui, PlayWindowHost& host, MouseButton button) {
  const PlayInputState& state = input.routing;
  const FrameView& frame = host.frame();
  if (gui != nullptr) {
    if (gui->chat_line.open) {
      if (button == MouseButton::Left) gui->chat_line.dragging = false;
      return;
    }
    if (frame.death) return;
    if (gui->menu_open || quit_confirmation_shown(*gui)) {
      if (button == MouseButton::Left) gui->end_drag();
      return;
    }
    if (container_open(frame)) {
      // A release without a running drag is ignored, for example after `focus_lost` has already
      // cancelled it; otherwise a Release would follow a Cancel.
      if (!slot_button(button) || gui->hover_latch == GameGui::kNoSlotDrag) return;
      gui->hover_latch = GameGui::kNoSlotDrag;
      gui->hovered_slot = ContainerHit{};
      host.push_input(drag_input(DragPhase::Release, gui->element_at_cursor(), button_byte(button), state.shift));
      return;
    }
  } else if (frame.death) {
    return;
  }
  // Unlike a press, a release is passed on even when the cursor is not captured, so a button held
  // when the cursor was freed can still be let go.
  input.mouse_action(host, button, false);
}

void focus_lost(PlayInput& input, GameGui* gui, PlayWindowHost& host, platform::Instant now) {
  PlayInputState& state = input.routing;
  // Keeps the time of the first loss if the event comes twice; `focus_gained` clears it.
  if (!state.focus_lost_at) state.focus_lost_at = now;
  input.release_movement_keys(host);
  state.f3_held = false;
  // Keys let go while another window has the focus may not be reported here, so the held state is
  // dropped now. Modifiers return with the next `ModifiersChanged`.
  state.shift = state.ctrl = state.alt = false;
  input.push_movement(host);
  host.release_cursor();
  if (gui == nullptr) return;
  gui->chat_line.dragging = false;
  gui->hovered_slot = ContainerHit{};
  // A running slot drag is ended with a Cancel, so it is not left open waiting for a release that
  // may never arrive.
  if (gui->hover_latch != GameGui::kNoSlotDrag) {
    gui->hover_latch = GameGui::kNoSlotDrag;
    host.push_input(input::DragSlots{InputKind::DragSlots, DragPhase::Cancel, 0, 0, 0, 0});
  }
  gui->recipe_book.search_focused = false;
  ++gui->recipe_book.generation;
  gui->cancel_drag();
}

// Restores movement only when no container, menu or chat is open. The cursor is not captured here;
// the next click in `button_pressed` does that.
void focus_gained(PlayInput& input, GameGui* gui, PlayWindowHost& host) {
  input.routing.focus_lost_at.reset();
  if (container_open(host.frame())) return;
  if (gui != nullptr && (gui->menu_open || quit_confirmation_shown(*gui) || gui->chat_line.open)) return;
  resume_movement(input, host);
}

// The language search goes first, as in `route_key`. With neither it nor the chat active, IME
// events are dropped.
void route_ime(GameGui& gui, PlayWindowHost& host, const event::Ime& ime) {
  if (language_search_active(gui)) {
    gui.language_search_ime(ime);
    if (host.window() != nullptr) gui.language_search_ime_area(*host.window());
    return;
  }
  if (!gui.chat_line.open) return;
  switch (ime.kind) {
    case event::Ime::Kind::Preedit:
      gui.chat_line.preedit = ime.text;
      gui.mark_overlay_stale();
      break;
    case event::Ime::Kind::Commit:
      if (!ime.text.empty()) {
        gui.chat_line.insert_text(ime.text, chat_input::kChatLineLimit);
        gui.mark_overlay_stale();
      }
      break;
    // Unfinished composition text would otherwise stay on display after the IME has gone.
    case event::Ime::Kind::Disabled:
      gui.chat_line.preedit.clear();
      gui.mark_overlay_stale();
      break;
    case event::Ime::Kind::Enabled: break;
  }
  ime_area_at_chat(gui, host);
}

// Resets the line directly, without the key path of `chat_keys`, so no command is sent. The caller
// turns the IME off but does not resume movement, since the player is dead.
void close_chat_on_death(GameGui& gui) {
  TextField& line = gui.chat_line;
  line.open = false;
  line.dragging = false;
  line.opened_at.reset();
  line.last_click.reset();
  line.preedit.clear();
  line.chat_scroll = 0;
  gui.mark_overlay_stale();
}

// The player's death and the container screen as they changed since the last redraw.
void transitions(PlayInput& input, GameGui* gui, PlayWindowHost& host) {
  PlayInputState& state = input.routing;
  const FrameView& frame = host.frame();
  const bool dead = frame.death.has_value();
  const bool container = container_open(frame);
  const bool menu = gui != nullptr && (gui->menu_open || quit_confirmation_shown(*gui));
  // These branches compare with the flags of the last redraw, so they run once per change. Running
  // them every frame would free or capture the cursor over and over.
  if (dead && !state.was_dead) {
    if (gui != nullptr) close_chat_on_death(*gui);
    host.set_ime_allowed(false);
    input.release_movement_keys(host);
    host.release_cursor();
  } else if (!dead && state.was_dead && !container && !menu) {
    host.capture_cursor();
  }
  if (container && !state.container_was_open) {
    input.release_movement_keys(host);
    input.push_movement(host);
    host.release_cursor();
  } else if (!container && state.container_was_open && !dead && !menu) {
    resume_movement(input, host);
    host.capture_cursor();
  }
  // Stored last, because the tests above need the old values.
  state.was_dead = dead;
  state.container_was_open = container;
}

}  // namespace

namespace play_input {

// Pixel deltas are divided down to lines, then scaled by a power of ten whose exponent is the
// sensitivity over 100: a setting of 0 leaves them unchanged, 100 makes them ten times as large.
std::pair<double, double> wheel_lines(const event::MouseWheel& wheel, const VideoSettings& video) {
  const double divisor = wheel.in_lines ? 1.0 : kPixelsPerLine;
  double h = finite_or_zero(wheel.dx) / divisor;
  double v = finite_or_zero(wheel.dy) / divisor;
  const double factor = power_of_ten(static_cast<double>(video.mouse_wheel_sensitivity) / 100.0);
  // In discrete mode the size of the delta drops out: 0.3 and 3 lines both give exactly one factor
  // in their direction.
  if (video.discrete_mouse_scroll) {
    h = sign_of(h) * factor;
    v = sign_of(v) * factor;
  } else {
    h *= factor;
    v *= factor;
  }
  return {h, v};
}

void apply_video(PlayInputState& state, const GameGui* gui, PlayWindowHost& host) {
  if (gui == nullptr) return;
  // `apply_video_settings` overwrites `state.video`, so the old values are copied first; without
  // them the fullscreen, field-of-view effect and sprint comparisons below would find no
  // difference.
  const VideoSettings before = state.video;
  apply_video_settings(gui, state.video, host.video());
  if (before.fullscreen != state.video.fullscreen) host.set_fullscreen(state.video.fullscreen);
  if (before.fov_effect_scale != state.video.fov_effect_scale) {
    host.set_fov_effect_scale(static_cast<float>(state.video.fov_effect_scale));
  }
  if (before.sprint_window != state.video.sprint_window) host.set_sprint_window(state.video.sprint_window);
}

void handle_action(PlayInput& input, GameGui& gui, PlayWindowHost& host, MenuAction action) {
  PlayInputState& state = input.routing;
  // Runs for `None` too, since the GUI operation that returned the action may have changed a
  // setting without asking for a save.
  apply_video(state, &gui, host);
  switch (action) {
    case MenuAction::None: break;
    case MenuAction::Resume:
      gui.save_video_settings_now();
      save_sound(gui);
      gui.menu_open = false;
      gui.page = option_pages::kGameMenuPage;
      gui.focused_control.reset();
      gui.sound_request_pending = false;
      gui.mark_overlay_stale();
      resume_movement(input, host);
      host.record_input_time();
      host.capture_cursor();
      break;
    case MenuAction::QuitToTitle:
      // Pending settings are saved before the loop is told to end.
      gui.save_pending_settings();
      state.exit_requested = true;
      host.end_loop();
      break;
    case MenuAction::SaveVideo: gui.save_video_settings_now(); break;
    case MenuAction::SaveSound: save_sound(gui); break;
  }
  // The action or the click behind it may have changed page or focus, so the IME is updated last,
  // from the final state.
  gui.update_ime(host.window());
}

// The order matters: delayed slider values are committed before the video settings are applied,
// and `transitions` may close the chat before the GUI is built, so the frame shows the result of
// both.
Result<void> redraw(PlayInput& input, GameGui* gui, PlayWindowHost& host, platform::Instant now) {
  PlayInputState& state = input.routing;
  GuiRenderTarget* renderer = host.renderer();
  if (gui != nullptr) {
    gui->commit_delayed_sliders(now);
    apply_video(state, gui, host);
    if (renderer != nullptr) {
      for (const ScreenshotOutcome& outcome : renderer->take_screenshot_outcomes()) {
        gui->post_screenshot_message(outcome.outcome, host.frame().tick, outcome.elapsed);
      }
    }
  }
  transitions(input, gui, host);
  if (gui != nullptr) {
    const FrameView& frame = host.frame();
    gui->sync_death_screen(frame);
    if (renderer != nullptr) {
      const auto [width, height] = host.window_size();
      // An error here returns at once and no frame is rendered. Without a renderer the GUI is not
      // built, but `render_frame` is still called.
      LOAM_TRY(build_game_gui(*gui, *renderer, width, height, frame));
    }
  }
  return host.render_frame();
}

void about_to_wait(GameGui* gui) {
  if (gui != nullptr) gui->poll_language_reload();
}

}  // namespace play_input

// Both accumulators are advanced on each call, even though a hotbar change uses only one axis.
// Returns nothing until a whole step has gathered.
std::optional<PlayerInput> mouse_wheel_steps(double& horizontal, double& vertical, double h, double v,
                                             GameMode game_mode, std::uint8_t selected_slot) {
  const std::int32_t steps_h = accumulate(horizontal, finite_or_zero(h));
  const std::int32_t steps_v = accumulate(vertical, finite_or_zero(v));
  if (game_mode == GameMode::Spectator) {
    if (steps_h == 0 && steps_v == 0) return std::nullopt;
    return input::FlyingSpeed{InputKind::FlyingSpeed, steps_v};
  }
  // Vertical steps win; horizontal ones count, negated, only when there are none. The 64-bit type
  // matters because negating the lowest 32-bit value would overflow.
  const std::int64_t s = steps_v != 0 ? steps_v : -std::int64_t{steps_h};
  if (s == 0) return std::nullopt;
  // Wraps over nine slots. From slot 0 with s = 1, -1 % 9 is -1 in C++, and adding 9 gives slot 8;
  // from slot 8 with s = -1, 9 % 9 gives slot 0.
  const std::int64_t slot = ((std::int64_t{selected_slot} - s) % 9 + 9) % 9;
  return input::SelectHotbarSlot{InputKind::SelectHotbarSlot, static_cast<std::uint8_t>(slot)};
}

// Errors can come only from a redraw; the other events end in success, and a failed settings save
// is reported elsewhere.
Result<void> route_window_event(PlayInput& input, GameGui* gui, PlayWindowHost& host,
                                const platform::WindowEvent& event, platform::Instant now) {
  PlayInputState& state = input.routing;
  const bool input_event =
      std::holds_alternative<event::KeyboardInput>(event) || std::holds_alternative<event::CursorMoved>(event) ||
      std::holds_alternative<event::MouseWheel>(event) || std::holds_alternative<event::MouseInput>(event);
  if (input_event) host.record_input_time();
  if (const auto* resized = std::get_if<event::Resized>(&event)) {
    host.resize_surface(resized->size.width, resized->size.height);
    if (gui != nullptr) {
      gui->resize(resized->size.width, resized->size.height);
      if (gui->chat_line.open) ime_area_at_chat(*gui, host);
      if (host.window() != nullptr) gui->language_search_ime_area(*host.window());
    }
  } else if (std::holds_alternative<event::CloseRequested>(event)) {
    if (gui != nullptr) gui->save_pending_settings();
    state.exit_requested = true;
    host.end_loop();
  } else if (const auto* focus = std::get_if<event::Focused>(&event)) {
    if (focus->focused) {
      focus_gained(input, gui, host);
    } else {
      focus_lost(input, gui, host, now);
    }
  } else if (const auto* modifiers = std::get_if<event::ModifiersChanged>(&event)) {
    state.shift = (modifiers->state & platform::kModShift) != 0;
    state.ctrl = (modifiers->state & platform::kModControl) != 0;
    state.alt = (modifiers->state & platform::kModAlt) != 0;
  } else if (const auto* key = std::get_if<event::KeyboardInput>(&event)) {
    route_key(input, gui, host, *key);
  } else if (const auto* ime = std::get_if<event::Ime>(&event)) {
    if (gui != nullptr) route_ime(*gui, host, *ime);
  } else if (const auto* moved = std::get_if<event::CursorMoved>(&event)) {
    if (gui != nullptr) {
      gui->cursor_moved(moved->position.x, moved->position.y);
      // Extends a slot drag as the cursor moves; `hover_latch` doubles as the button byte that the
      // starting press stored.
      if (const std::optional<ContainerHit> hit = gui->update_hovered_slot()) {
        host.push_input(drag_input(DragPhase::AddSlot, *hit, gui->hover_latch, state.shift));
      }
      if (gui->chat_line.open) ime_area_at_chat(*gui, host);
      // Picks up at once any video setting that the cursor movement changed in the GUI's copy,
      // without waiting for the next redraw.
      play_input::apply_video(state, gui, host);
    }
  } else if (const auto* wheel = std::get_if<event::MouseWheel>(&event)) {
    route_wheel(state, gui, host, *wheel);
  } else if (const auto* button = std::get_if<event::MouseInput>(&event)) {
    if (button->state == ElementState::Pressed) {
      button_pressed(input, gui, host, button->button);
    } else {
      button_released(input, gui, host, button->button);
    }
  } else if (const auto* occluded = std::get_if<event::Occluded>(&event)) {
    state.occluded = occluded->occluded;
  } else if (std::holds_alternative<event::RedrawRequested>(event)) {
    return play_input::redraw(input, gui, host, now);
  }
  return {};
}

}  // namespace loam
