// Stands in for the menu module until it arrives; the menu module's `create_menu_model` replaces this
// file. Every run ends at once with a fatal error, so the program says what is missing.
#include "app/app_driver.h"

namespace loam {
namespace {

class PendingMenuRun final : public MenuRun, platform::ApplicationHandler {
 public:
  platform::ApplicationHandler& handler() override { return *this; }
  std::optional<Error> take_fatal_error() override { return std::exchange(error_, std::nullopt); }
  LaunchSlot take_launch_slot() override { return {}; }
  void close() override {}

  void resumed(platform::ActiveEventLoop& loop) override {
    error_ = Error::msg("The menu is not built yet");
    loop.exit();
  }
  void window_event(platform::ActiveEventLoop&, platform::WindowId, const platform::WindowEvent&) override {}

 private:
  std::optional<Error> error_;
};

class PendingMenuModel final : public MenuModelHandle {
 public:
  explicit PendingMenuModel(MenuModelStart start) : video_(start.video) {}
  void start_asset_load(std::filesystem::path, std::vector<std::filesystem::path>) override {}
  std::unique_ptr<MenuRun> new_run(const MenuRunStart&) override { return std::make_unique<PendingMenuRun>(); }
  const VideoSettings& video() const override { return video_; }
  void set_video(const VideoSettings& video) override { video_ = video; }
  bool hud_hidden() const override { return false; }
  void set_hud_hidden(bool) override {}
  void set_volumes(const std::array<double, kSoundCategoryCount>&) override {}
  void set_language(std::optional<std::string>) override {}
  void set_ui_sound_volume(float) override {}
  void set_screen(std::uint8_t) override {}
  void set_status_line(std::optional<std::string>) override {}

 private:
  VideoSettings video_;
};

}  // namespace

std::unique_ptr<MenuModelHandle> create_menu_model(MenuModelStart start) {
  return std::make_unique<PendingMenuModel>(std::move(start));
}

}  // namespace loam
