/*
 * Implements a play host that records what the code under test asks of it, and builds the window
 * events that tests feed in. Calls are kept as short strings, so a test can check their order
 * across inputs, cursor and surface, while the inputs themselves are kept whole for closer checks.
 */
#include "hud/tests/play_host_fake.h"

#include <algorithm>

namespace loam::testing {

void RecordingHost::push_input(PlayerInput input) {
  // Four kinds also enter the call log; the rest are found in inputs alone. The kind is read here,
  // before the input is moved away below.
  switch (input.kind()) {
    case InputKind::Movement: calls.push_back("movement"); break;
    case InputKind::ToggleInventory: calls.push_back("inventory"); break;
    case InputKind::Attack: calls.push_back("attack"); break;
    case InputKind::StopBreaking: calls.push_back("stop breaking"); break;
    default: break;
  }
  inputs.push_back(std::move(input));
}

void RecordingHost::capture_cursor() {
  captured = true;
  // The captured flag is mirrored into the key state when one is attached, so code that reads
  // either sees the same value. release_cursor does the reverse.
  if (keys != nullptr) keys->cursor.captured = true;
  calls.push_back("capture");
}

void RecordingHost::release_cursor() {
  captured = false;
  if (keys != nullptr) keys->cursor.captured = false;
  calls.push_back("release");
}

void RecordingHost::resize_surface(std::uint32_t width, std::uint32_t height) {
  size = {width, height};
  calls.push_back("surface " + std::to_string(width) + "x" + std::to_string(height));
}

std::vector<PlayerInput> RecordingHost::of_kind(InputKind kind) const {
  std::vector<PlayerInput> found;
  for (const PlayerInput& input : inputs) {
    // Copies the matches in the order they arrived, leaving the record untouched.
    if (input.kind() == kind) found.push_back(input);
  }
  return found;
}

bool RecordingHost::called(std::string_view call) const { return std::ranges::find(calls, call) != calls.end(); }

std::vector<float> RecordingHost::forward_axes() const {
  std::vector<float> axes;
  // of_kind has already picked out Movement records, so get cannot return null here.
  for (const PlayerInput& input : of_kind(InputKind::Movement)) axes.push_back(input.get<input::Movement>()->forward);
  return axes;
}

platform::WindowEvent press(platform::KeyCode key, std::optional<std::string> text, bool repeat) {
  return platform::event::KeyboardInput{key, platform::ElementState::Pressed, repeat, std::move(text)};
}

platform::WindowEvent release(platform::KeyCode key) {
  return platform::event::KeyboardInput{key, platform::ElementState::Released, false, std::nullopt};
}

platform::WindowEvent typed(std::string text) {
  // Carries text with no key code, so the receiver has nothing but the text to go by.
  return platform::event::KeyboardInput{std::nullopt, platform::ElementState::Pressed, false, std::move(text)};
}

platform::WindowEvent mouse(platform::MouseButton button, bool pressed) {
  return platform::event::MouseInput{pressed ? platform::ElementState::Pressed : platform::ElementState::Released,
                                     button};
}

platform::WindowEvent moved_to(double x, double y) { return platform::event::CursorMoved{{x, y}}; }

platform::WindowEvent wheel(double dx, double dy, bool in_lines) {
  return platform::event::MouseWheel{in_lines, dx, dy};
}

platform::WindowEvent modifiers(bool shift, bool ctrl, bool alt) {
  // The event carries the full set of held modifiers, not a change, so passing three times false
  // means that all are released.
  std::uint32_t state = 0;
  if (shift) state |= platform::kModShift;
  if (ctrl) state |= platform::kModControl;
  if (alt) state |= platform::kModAlt;
  return platform::event::ModifiersChanged{state};
}

}  // namespace loam::testing
