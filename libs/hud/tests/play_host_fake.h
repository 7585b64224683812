#pragma once

// A play window host that records what the routing asks of it, over a frame view the test edits,
// with a recording render target and a clipboard in memory.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hud/chat_submit.h"
#include "hud/key_state.h"
#include "hud/play_input.h"
#include "hud/tests/hud_fakes.h"

namespace loam::testing {

class MemoryClipboard final : public ChatClipboard {
 public:
  std::string text;
  std::vector<std::string> written;
  Result<std::string> read_text() override { return text; }
  Result<void> write_text(std::string_view written_text) override {
    written.emplace_back(written_text);
    text = std::string(written_text);
    return {};
  }
};

class RecordingVideo final : public PlayWindowVideo {
 public:
  std::vector<std::string> calls;
  bool has_renderer() const override { return true; }
  void restart_pacer(std::uint16_t max_fps) override { calls.push_back("pacer " + std::to_string(max_fps)); }
  void set_vsync(bool vsync) override { calls.push_back(vsync ? "vsync on" : "vsync off"); }
  void set_fov(std::uint16_t degrees) override { calls.push_back("fov " + std::to_string(degrees)); }
  void set_view_bobbing(bool enabled) override { calls.push_back(enabled ? "bobbing on" : "bobbing off"); }
};

class RecordingHost final : public PlayWindowHost {
 public:
  FrameView view;
  std::vector<PlayerInput> inputs;
  // Window calls and the records that stand for a step of play, in order: "capture", "release",
  // "ime on", "ime off", "fullscreen on", "end loop", and of the records "movement" (the first of
  // the three movement records), "inventory", "attack" and "stop breaking".
  std::vector<std::string> calls;
  bool captured = true;
  // The key state the routing drives, whose cursor follows this host's as a window's would.
  PlayInput* keys = nullptr;
  bool with_renderer = true;
  RecordingRenderTarget target;
  RecordingVideo video_calls;
  MemoryClipboard memory_clipboard;
  std::vector<VideoSettings> saved_video;
  std::uint32_t frames_rendered = 0;
  std::uint32_t input_times = 0;
  std::pair<std::uint32_t, std::uint32_t> size{1280, 720};

  void push_input(PlayerInput input) override;
  const FrameView& frame() const override { return view; }
  void set_fov_effect_scale(float scale) override { calls.push_back("fov effect " + std::to_string(scale)); }
  void set_sprint_window(std::uint8_t ticks) override { calls.push_back("sprint window " + std::to_string(ticks)); }
  void record_input_time() override { ++input_times; }
  bool cursor_captured() const override { return captured; }
  void capture_cursor() override;
  void release_cursor() override;
  void set_ime_allowed(bool allowed) override { calls.push_back(allowed ? "ime on" : "ime off"); }
  const platform::WindowHandle* window() const override { return nullptr; }
  void set_fullscreen(bool fullscreen) override { calls.push_back(fullscreen ? "fullscreen on" : "fullscreen off"); }
  void end_loop() override { calls.push_back("end loop"); }
  std::pair<std::uint32_t, std::uint32_t> window_size() const override { return size; }
  PlayWindowVideo& video() override { return video_calls; }
  Result<void> save_video_settings(const VideoSettings& video) override {
    saved_video.push_back(video);
    return {};
  }
  ChatClipboard& clipboard() override { return memory_clipboard; }
  GuiRenderTarget* renderer() override { return with_renderer ? &target : nullptr; }
  void resize_surface(std::uint32_t width, std::uint32_t height) override;
  Result<void> render_frame() override {
    ++frames_rendered;
    return {};
  }

  // The inputs of one kind pushed so far.
  std::vector<PlayerInput> of_kind(InputKind kind) const;
  bool called(std::string_view call) const;
  // The forward axis of every movement record so far.
  std::vector<float> forward_axes() const;
};

// Events as a window sends them.
platform::WindowEvent press(platform::KeyCode key, std::optional<std::string> text = std::nullopt, bool repeat = false);
platform::WindowEvent release(platform::KeyCode key);
platform::WindowEvent typed(std::string text);  // a key without a code that only brings text
platform::WindowEvent mouse(platform::MouseButton button, bool pressed);
platform::WindowEvent moved_to(double x, double y);
platform::WindowEvent wheel(double dx, double dy, bool in_lines = true);
platform::WindowEvent modifiers(bool shift, bool ctrl = false, bool alt = false);

}  // namespace loam::testing
