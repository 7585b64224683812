/*
 * Replaces the viewer's GUI and input ports with classes that log calls as text and answer with
 * values the test has set beforehand. A test fills the public fields, runs the frame code against
 * the fakes and compares the recorded strings, whose order within one fake is the order of the
 * calls. Queries answer from the fields and leave no line. The two fakes keep separate lists, so
 * the order between a GUI call and an input call is not recorded.
 */
#pragma once

// Fakes of the world viewer's ports, recording what the frame asked of them.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "render/world/renderer.h"
#include "render/world/viewer_ports.h"
#include "render/world/world_viewer.h"

namespace loam::render_testing {

class FakeGui final : public GameGuiPort {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> messages;  // posted screenshot outcomes
  bool keeps_cursor_free = false;
  bool prepares_items = false;
  // When set, build_game_gui returns this text as its error, after logging the call and without
  // marking items as prepared.
  std::optional<std::string> fail_with;
  std::optional<std::vector<RgbaImage>> breaking;
  std::optional<RgbaImage> orb;
  std::optional<std::vector<RgbaImage>> uploads;
  // program: how long ago each posted screenshot was written
  std::vector<std::chrono::nanoseconds> ages;

  Result<void> build_game_gui(Renderer& renderer, std::uint32_t width, std::uint32_t height, const GameView&, IVec3,
                              float, const Shared<BiomeColorMap>&) override {
    calls.push_back("build_game_gui " + std::to_string(width) + "x" + std::to_string(height));
    if (fail_with) return fail(*fail_with);
    if (prepares_items) renderer.gui_prepared_items = true;
    return {};
  }
  void post_screenshot_message(const Result<std::filesystem::path>& outcome, std::uint64_t tick,
                               std::chrono::nanoseconds elapsed) override {
    // Holds the path on success or the error text on failure, such as "shot.png @40" for tick 40.
    // One age is added with each message, so equal indices belong together.
    messages.push_back((outcome ? outcome->string() : outcome.error().to_string()) + " @" + std::to_string(tick));
    ages.push_back(elapsed);
  }
  void sync_death_screen(const GameView&) override { calls.push_back("sync_death_screen"); }
  void close_screen_and_clear_pointer() override { calls.push_back("close_screen"); }
  bool screen_keeps_cursor_free() const override { return keeps_cursor_free; }
  std::optional<std::vector<RgbaImage>> breaking_images() const override { return breaking; }
  std::optional<RgbaImage> orb_image() const override { return orb; }
  std::optional<GlintTexture> glint() const override { return std::nullopt; }
  // Unset uploads give an empty list, not an absent value as breaking and orb do.
  std::vector<RgbaImage> images_for_upload() const override { return uploads.value_or(std::vector<RgbaImage>{}); }
};

// Records what the frame reports to the input state, in order.
class FakeInput final : public ViewerInputPort {
 public:
  std::vector<std::string> calls;

  void sync_window_state() override { calls.push_back("sync"); }
  void set_cursor_captured(bool captured) override { calls.push_back(captured ? "capture" : "release"); }
  void clear_held_keys() override { calls.push_back("clear_held"); }
  void release_keys_for_screen() override { calls.push_back("release_keys_for_screen"); }
  void restore_keys() override { calls.push_back("restore_keys"); }
};

}  // namespace loam::render_testing
