#include "hud/tests/play_host_fake.h"

#include <algorithm>

namespace loam::testing {

void RecordingHost::game_key(const platform::event::KeyboardInput& key) {
  calls.push_back(std::string(key.state == platform::ElementState::Pressed ? "key down " : "key up ") +
                  std::to_string(key.key ? static_cast<int>(*key.key) : -1));
}

void RecordingHost::mouse_action(platform::MouseButton button, bool pressed) {
  calls.push_back("mouse " + std::to_string(static_cast<int>(button)) + (pressed ? " down" : " up"));
}

void RecordingHost::capture_cursor() {
  captured = true;
  calls.push_back("capture");
}

void RecordingHost::release_cursor() {
  captured = false;
  calls.push_back("release");
}

void RecordingHost::resize_surface(std::uint32_t width, std::uint32_t height) {
  size = {width, height};
  calls.push_back("surface " + std::to_string(width) + "x" + std::to_string(height));
}

std::vector<PlayerInput> RecordingHost::of_kind(InputKind kind) const {
  std::vector<PlayerInput> found;
  for (const PlayerInput& input : inputs) {
    if (input.kind() == kind) found.push_back(input);
  }
  return found;
}

bool RecordingHost::called(std::string_view call) const { return std::ranges::find(calls, call) != calls.end(); }

platform::WindowEvent press(platform::KeyCode key, std::optional<std::string> text, bool repeat) {
  return platform::event::KeyboardInput{key, platform::ElementState::Pressed, repeat, std::move(text)};
}

platform::WindowEvent release(platform::KeyCode key) {
  return platform::event::KeyboardInput{key, platform::ElementState::Released, false, std::nullopt};
}

platform::WindowEvent typed(std::string text) {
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
  std::uint32_t state = 0;
  if (shift) state |= platform::kModShift;
  if (ctrl) state |= platform::kModControl;
  if (alt) state |= platform::kModAlt;
  return platform::event::ModifiersChanged{state};
}

}  // namespace loam::testing
