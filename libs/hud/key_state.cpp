/*
 * Turns keys, buttons and mouse motion into records pushed to the host, and decides when the next
 * frame is due. `PlayInput` holds the state between events: held keys, toggles, latches, the look
 * cache and a pending inventory request. That request blocks game keys and button presses until
 * `settle_redraw` sees a later snapshot or a change between alive and dead. Losing input goes
 * through `release_keys`, which remembers active toggles, and `rearm_toggles` brings them back.
 * Each input time is noted in `PlayPacing`, which picks the frame rate from it.
 */
#include "hud/key_state.h"

#include <algorithm>
#include <cmath>

#include "hud/container_layout.h"
#include "hud/game_gui.h"
#include "hud/key_bindings.h"

namespace loam {
namespace {

using platform::KeyCode;

// Needs a frame whose `inventory` is set.
bool container_open(const FrameView& frame) {
  return container_layout::screen_mode(frame.inventory->screen) != container_layout::kNoScreen;
}

std::uint8_t flag(bool value) { return value ? 1 : 0; }

// One key of the sneak or sprint pair. With the toggle a fresh press flips the state only when neither
// key of the pair was already down, so holding both and letting one go keeps it.
void pair_key(std::uint8_t& own, std::uint8_t other, std::uint8_t& state, bool toggle, bool pressed, bool repeat) {
  // Read before `own` is overwritten; afterwards a fresh press would always find its own key down
  // and the toggle would never flip. With the toggle on, left down turns the state to 1, right
  // down leaves it, and letting either go leaves it too.
  const bool pair_was_held = own != 0 || other != 0;
  own = flag(pressed);
  if (!toggle) {
    // Without the toggle the state follows the keys: it stays 1 until both are up.
    state = flag(own != 0 || other != 0);
  } else if (pressed && !repeat && !pair_was_held) {
    state = flag(state == 0);
  }
}

}  // namespace

void PlayPacing::start(std::uint16_t max_fps, platform::Instant now) {
  pacer.reset(max_fps, now);
  last_input = now;
}

void PlayPacing::record_input(const VideoSettings& video, platform::Instant now) {
  // The idle time has to be taken before `last_input` moves to `now`, or it would always be zero.
  const auto idle = now - last_input;
  last_input = now;
  if (video.inactivity_fps_limit != InactivityFpsLimit::Afk) return;
  const auto idle_ms = std::chrono::duration_cast<std::chrono::milliseconds>(idle).count();
  // Only an idle time above the first threshold counts, and a pacer already at the full rate is
  // left alone so that its schedule is not restarted.
  if (idle_ms > static_cast<std::int64_t>(frame_pacer::kFirstIdleMillis) && pacer.rate != video.max_fps) {
    pacer.reset(video.max_fps, now);
  }
}

PaceStep PlayPacing::step(const VideoSettings& video, bool visible, platform::Instant now) {
  const platform::Instant latest = now + kLongestWait;
  // An unseen window asks for no redraw but still wakes within 50 ms, so the loop goes on running.
  if (!visible) return {platform::ControlFlow::wait_until(latest), false};
  const std::uint16_t rate =
      frame_pacer::choose_rate(video.max_fps, video.max_fps, video.inactivity_fps_limit, now - last_input);
  // Reset only on a change; a reset at every wake-up would restart the schedule each time.
  if (rate != pacer.rate) pacer.reset(rate, now);
  // A pacer without an interval sets no limit: the loop polls and every step draws.
  if (!pacer.interval) return {platform::ControlFlow::poll(), true};
  const bool due = pacer.take_frame(now);
  // The wait is cut to 50 ms even when the frame is due later. With a deadline 200 ms away the
  // loop wakes after 50 ms, finds nothing due and waits again.
  return {platform::ControlFlow::wait_until(std::min(pacer.deadline, latest)), due};
}

namespace play_input {

std::pair<float, float> look_change(double dx, double dy, const VideoSettings& video) {
  if (video.invert_mouse_x) dx = -dx;
  if (video.invert_mouse_y) dy = -dy;
  // The cube makes the response finer at low settings. Sensitivity 0.5 gives f = 0.5 and k = 1, so
  // a motion of 100 turns the yaw by 15 degrees, about 0.262 radians; sensitivity 1 gives k =
  // 4.096.
  const double f = video.mouse_sensitivity * static_cast<double>(0.6f) + static_cast<double>(0.2f);
  const double k = f * f * f * 8.0;
  constexpr float kDegreesToRadians = 0.017453292f;
  const float yaw = static_cast<float>(dx * k) * 0.15f * kDegreesToRadians;
  // The sign is turned here: a positive `dy` lowers the pitch unless the vertical axis is
  // inverted.
  const float pitch = static_cast<float>(dy * k) * 0.15f * -kDegreesToRadians;
  return {yaw, pitch};
}

}  // namespace play_input

PlayInput PlayInput::make(PlayInputOptions options, const VideoSettings& video, platform::Instant now) {
  PlayInput input;
  input.options = options;
  input.routing.video = video;
  input.pacing.start(video.max_fps, now);
  return input;
}

void PlayInput::push_movement(PlayWindowHost& host) { push_movement_inputs(keys, host); }

void PlayInput::release_keys() {
  const VideoSettings& settings = video();
  keys.forward = keys.back = keys.left = keys.right = keys.jump = 0;
  // The memory is set before the state is cleared and is never reset here, so a second release in
  // a row does not lose a toggle remembered by the first.
  if (settings.toggle_sneak && keys.sneak != 0) sneak_restore = true;
  keys.left_shift = keys.right_shift = keys.sneak = 0;
  if (settings.toggle_sprint && keys.sprint != 0) sprint_restore = true;
  keys.left_control = keys.right_control = keys.sprint = 0;
}

void PlayInput::rearm_toggles() {
  // Takes the current setting rather than plain 1: if the toggle mode was switched off meanwhile,
  // sneaking does not come back with no key held.
  if (sneak_restore) keys.sneak = flag(video().toggle_sneak);
  if (sprint_restore) keys.sprint = flag(video().toggle_sprint);
  sneak_restore = sprint_restore = false;
}

void PlayInput::release_movement_keys(PlayWindowHost& host) {
  release_keys();
  // A dead player's keys are dropped without telling the game.
  if (!host.frame().death) push_movement(host);
}

void PlayInput::release_keys_for_screen(PlayWindowHost& host) {
  release_keys();
  push_movement(host);
}

void PlayInput::restore_toggles(PlayWindowHost& host) {
  rearm_toggles();
  push_movement(host);
}

void PlayInput::clear_for_death() {
  keys = {};
  sneak_restore = sprint_restore = false;
}

void PlayInput::game_key(PlayWindowHost& host, bool with_gui, const platform::event::KeyboardInput& key) {
  const FrameView& frame = host.frame();
  // Key releases are dropped here too, so whoever takes input away must release the held keys
  // itself, as `toggle_inventory` does.
  if (inventory_request || frame.death || container_open(frame) || !key.key) return;
  const KeyCode code = *key.key;
  const bool pressed = key.state == platform::ElementState::Pressed;
  const VideoSettings& settings = video();
  const std::optional<KeyBinding> binding = key_binding(code);

  if (code == KeyCode::Escape && pressed) {
    if (key.repeat) {
      if (options.escape_repeat_moves) push_movement(host);
    } else if (!with_gui) {
      host.release_cursor();
    }
    return;
  }
  // Repeats count here, so holding the key goes on dropping, while the offhand swap below takes
  // only the first press. With the cursor free both fall through and count as no movement.
  if (pressed && binding == KeyBinding::Drop && host.cursor_captured()) {
    host.push_input(input::DropSelected{.whole_stack = flag(routing.ctrl)});
    return;
  }
  if (pressed && binding == KeyBinding::SwapOffhand && host.cursor_captured() && !key.repeat) {
    host.push_input(PlayerInput(InputKind::SwapOffhand));
    return;
  }

  // Assumed for each bound key and taken back in the default case, so a new movement binding needs
  // its own case above that.
  bool movement = binding.has_value();
  if (binding) {
    switch (*binding) {
      case KeyBinding::Forward: keys.forward = flag(pressed); break;
      case KeyBinding::Back: keys.back = flag(pressed); break;
      case KeyBinding::Left: keys.left = flag(pressed); break;
      case KeyBinding::Right: keys.right = flag(pressed); break;
      case KeyBinding::Jump: keys.jump = flag(pressed); break;
      case KeyBinding::SneakLeft:
        pair_key(keys.left_shift, keys.right_shift, keys.sneak, settings.toggle_sneak, pressed, key.repeat);
        break;
      case KeyBinding::SneakRight:
        pair_key(keys.right_shift, keys.left_shift, keys.sneak, settings.toggle_sneak, pressed, key.repeat);
        break;
      case KeyBinding::SprintLeft:
        pair_key(keys.left_control, keys.right_control, keys.sprint, settings.toggle_sprint, pressed, key.repeat);
        break;
      case KeyBinding::SprintRight:
        pair_key(keys.right_control, keys.left_control, keys.sprint, settings.toggle_sprint, pressed, key.repeat);
        break;
      default: movement = false; break;
    }
  }
  bool chose_slot = false;
  if (!movement && pressed && !key.repeat) {
    if (const std::optional<std::uint8_t> slot = hotbar_slot_for_key(code)) {
      host.push_input(input::SelectHotbarSlot{.slot = *slot});
      chose_slot = true;
    }
  }
  if (movement || chose_slot || options.movement_after_every_key) push_movement(host);
}

void PlayInput::press_attack(PlayWindowHost& host) {
  const bool was_down = cursor.attack.held;
  cursor.attack.held = true;
  // In hold mode each press attacks. In toggle mode the first press latches the attack on; the
  // second latches it off and sends `Attack` followed at once by `StopBreaking`. `was_down` keeps
  // a repeated press without a release from flipping the latch.
  if (!video().toggle_attack) {
    cursor.attack.active = true;
  } else if (!was_down) {
    cursor.attack.active = !cursor.attack.active;
  }
  host.push_input(PlayerInput(InputKind::Attack));
  if (!cursor.attack.active) host.push_input(PlayerInput(InputKind::StopBreaking));
}

void PlayInput::use_button(PlayWindowHost& host, bool pressed) {
  const bool was_down = cursor.use.held;
  cursor.use.held = pressed;
  const auto start_use = [&] {
    host.push_input(input::UseButtonState{.held = 1});
    host.push_input(PlayerInput(InputKind::Use));
  };
  if (!video().toggle_use) {
    cursor.use.active = pressed;
    if (pressed) {
      start_use();
    } else {
      host.push_input(PlayerInput(InputKind::StopUsing));
    }
    return;
  }
  // In toggle mode the first press starts the use and its release sends nothing, since the latch
  // is on. The second press turns the latch off and sends `StopUsing`, and its release sends
  // `StopUsing` once more.
  if (pressed && !was_down) cursor.use.active = !cursor.use.active;
  if (pressed) {
    if (cursor.use.active) {
      start_use();
    } else {
      // If no hand is in use by now, the press that ends the latch still counts as one use.
      if (host.frame().using_hand == HeldHand::None) host.push_input(PlayerInput(InputKind::Use));
      host.push_input(PlayerInput(InputKind::StopUsing));
    }
  } else if (!cursor.use.active) {
    host.push_input(PlayerInput(InputKind::StopUsing));
  }
}

void PlayInput::mouse_action(PlayWindowHost& host, platform::MouseButton button, bool pressed) {
  if (!cursor.captured) return;
  const std::optional<KeyBinding> binding = button_binding(button);
  if (pressed) {
    // Only presses wait for the inventory request; releases pass, so a button let go meanwhile
    // still ends its action.
    if (inventory_request || !binding) return;
    switch (*binding) {
      case KeyBinding::PickBlock: host.push_input(PlayerInput(InputKind::PickBlock)); break;
      case KeyBinding::Use: use_button(host, true); break;
      case KeyBinding::Attack: press_attack(host); break;
      default: break;
    }
    return;
  }
  if (binding == KeyBinding::Use) {
    use_button(host, false);
  } else if (binding == KeyBinding::Attack) {
    cursor.attack.held = false;
    if (!video().toggle_attack) cursor.attack.active = false;
    if (!cursor.attack.active) host.push_input(PlayerInput(InputKind::StopBreaking));
  }
}

const LookCache& PlayInput::refresh_look(const FrameView& frame) {
  // Reloaded only when the tick changes, so that motions between two snapshots add up instead of
  // being overwritten by the older look.
  if (!look.valid || look.tick != frame.tick) look = LookCache{true, frame.tick, frame.yaw, frame.pitch};
  return look;
}

bool PlayInput::mouse_motion(PlayWindowHost& host, double dx, double dy, platform::Instant now) {
  if (!cursor.captured) return false;
  record_input(now);
  const auto [yaw, pitch] = play_input::look_change(dx, dy, video());
  // Must come before the change is added, or a stale cache would be replaced later and the motion
  // lost.
  refresh_look(host.frame());
  const bool finite = std::isfinite(yaw) && std::isfinite(pitch);
  // A NaN added to the cache would stay in it until the next tick, so such a change is kept out.
  if (finite) {
    look.yaw += yaw;
    look.pitch = std::clamp(look.pitch + pitch, -play_input::kPitchLimit, play_input::kPitchLimit);
  }
  // The game checks the changes itself; a broken one is still its to refuse.
  host.push_input(input::Look{.yaw_change = yaw, .pitch_change = pitch});
  return finite;
}

void PlayInput::toggle_inventory(PlayWindowHost& host, GameGui* gui) {
  if (inventory_request) return;
  // Set first, so a second call before the answer does nothing.
  inventory_request = host.frame().tick;
  if (gui != nullptr) {
    gui->hovered_slot = ContainerHit{};
    // A slot drag in progress is cancelled before the toggle is sent, so the game gets the two in
    // that order.
    if (gui->hover_latch != GameGui::kNoSlotDrag) {
      gui->hover_latch = GameGui::kNoSlotDrag;
      host.push_input(input::DragSlots{.phase = DragPhase::Cancel});
    }
  }
  host.push_input(PlayerInput(InputKind::ToggleInventory));
  release_movement_keys(host);
  host.release_cursor();
}

void PlayInput::settle_inventory_request(std::uint64_t snapshot_tick) {
  // A request made at tick 40 outlasts snapshots of tick 40 and is dropped at 41.
  if (inventory_request && snapshot_tick > *inventory_request) inventory_request.reset();
}

void PlayInput::settle_redraw(const FrameView& frame) {
  const bool dead = frame.death.has_value();
  // Acts only on the change between alive and dead, so keys are not cleared again at each redraw
  // while dead.
  if (dead != seen_dead) {
    seen_dead = dead;
    inventory_request.reset();
    if (dead) clear_for_death();
  }
  settle_inventory_request(frame.tick);
}

void PlayInput::set_cursor_captured(PlayWindowHost& host, bool captured) {
  // The qualified name is needed because this method hides the free function. The callback turns
  // the kind numbers it is handed into records for the host.
  loam::set_cursor_captured(cursor, captured,
                            [&](std::uint8_t kind) { host.push_input(PlayerInput(static_cast<InputKind>(kind))); });
}

}  // namespace loam
