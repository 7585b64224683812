/*
 * Puts the menu's `MenuModel` and `MenuApp` behind the handles that the driver works with. One
 * model lasts through all menu runs, while `new_run` makes a new app on it each time, so what the
 * driver sets between runs is there for the next one. After a run the driver takes the fatal error
 * first, then the launch, and closes the run. Both takes move the value out of the app.
 */
#include "app/driver/menu_model.h"

#include "app/driver/world_tasks.h"
#include "app/shell/settings_store.h"
#include "menu/menu_app.h"

namespace loam {
namespace {

class MenuRunImpl final : public MenuRun {
 public:
  MenuRunImpl(MenuModel& model, const MenuRunStart& start) : app_(model, start.waker, start.now) {
    // An empty clock leaves the app with the one it already has.
    if (start.clock) app_.clock = start.clock;
  }

  platform::ApplicationHandler& handler() override { return app_; }
  // The exchange leaves the app without an error, so a second call returns nothing.
  std::optional<Error> take_fatal_error() override { return std::exchange(app_.error, std::nullopt); }
  // With no launch held, the slot goes back without `kPresent`, which the driver takes as the menu
  // having been left. A held launch must carry a request, as it is read without a check.
  LaunchSlot take_launch_slot() override {
    LaunchSlot slot;
    std::optional<HeldLaunch> held = std::exchange(app_.launch_request, std::nullopt);
    if (!held) return slot;
    slot.presence = LaunchSlot::kPresent;
    // The screen the driver goes back to when the play run ends with an error.
    slot.return_screen = static_cast<std::uint8_t>(held->previous_screen);
    // Read before the request is moved out below. Whatever is not a demo counts as a saved world.
    slot.kind = std::holds_alternative<DemoLaunch>(held->request->kind) ? LaunchKind::Demo : LaunchKind::SavedWorld;
    slot.request = std::move(held->request);
    return slot;
  }
  void close() override { app_.close(); }

 private:
  MenuApp app_;
};

class MenuModelImpl final : public MenuModelHandle {
 public:
  explicit MenuModelImpl(MenuModelStart start) {
    model_.game_folder = std::move(start.folder.game_folder);
    model_.selected_packs = std::move(start.folder.resource_packs);
    packs_from_command_line_ = start.folder.packs_from_command_line;
    model_.language = std::move(start.language);
    model_.video = start.video;
    model_.volumes = start.volumes;
    model_.settings_saver = save_all_settings;
    model_.gpu_renderer_starter = menu::start_gpu_renderer;
    // The menu starts the "world-preparation" thread itself; the play applications' bodies run on it.
    model_.world_preparer = world_tasks::prepare;
    // A test may hold the preparation back to look at the joining screen first.
    if (start.before_world_preparation) {
      // The captures are made before the assignment, so the lambda holds the earlier preparer and
      // then takes its place. The hook runs before each job, on the thread that prepares it.
      model_.world_preparer = [hook = std::move(start.before_world_preparation),
                               prepare = std::move(model_.world_preparer)](PreparationJob job) {
        hook();
        return prepare(std::move(job));
      };
    }
  }

  // The reason tells the loader whether the packs came from the command line, which the
  // constructor kept for this call.
  void start_asset_load(std::filesystem::path game_folder, std::vector<std::filesystem::path> packs) override {
    AssetLoadReason reason = AssetLoadReason::start_up();
    reason.packs_from_command_line = packs_from_command_line_;
    menu::start_asset_load(model_, std::move(game_folder), std::move(packs), std::move(reason));
  }
  std::unique_ptr<MenuRun> new_run(const MenuRunStart& start) override {
    // The run is given `model_` by reference, so it must be gone before this object is.
    return std::make_unique<MenuRunImpl>(model_, start);
  }
  const VideoSettings& video() const override { return model_.video; }
  void set_video(const VideoSettings& video) override { model_.video = video; }
  bool hud_hidden() const override { return model_.hud_hidden; }
  void set_hud_hidden(bool hidden) override { model_.hud_hidden = hidden; }
  void set_volumes(const std::array<double, kSoundCategoryCount>& volumes) override { model_.volumes = volumes; }
  void set_language(std::optional<std::string> code) override { model_.language = std::move(code); }
  void set_ui_sound_volume(float volume) override {
    // Without audio the volume is dropped, not kept for later.
    if (model_.audio) model_.audio->cells[0]->store(volume);
  }
  void stop_audio() override { menu::stop_audio(model_); }
  // The number is cast without a check, so it must be a `MenuScreen` value, such as the one
  // `take_launch_slot` stored in `return_screen`.
  void set_screen(std::uint8_t screen) override { model_.screen = static_cast<MenuScreen>(screen); }
  void set_status_line(std::optional<std::string> text) override { model_.status_message = std::move(text); }
  // Gives a copy, with the folder and packs replaced by the model's present ones in their selected
  // order; the model's own handle stays as it was. Nothing is returned when the handle is there
  // but has no audio.
  std::optional<AudioHandle> audio_handle() const override {
    if (!model_.audio || !model_.audio->has_audio()) return std::nullopt;
    AudioHandle handle = *model_.audio;
    handle.game_folder = model_.game_folder;
    handle.packs.clear();
    for (const std::filesystem::path& pack : model_.selected_packs) handle.packs.push_back(SelectedPack{pack, 0});
    return handle;
  }
  std::optional<Shared<MenuScreenshotWriter>> screenshot_writer() const override { return model_.screenshot_writer; }
  void set_gui_assets(Shared<GuiAssets> assets) override { model_.gui_assets = std::move(assets); }

 private:
  MenuModel model_;
  bool packs_from_command_line_ = false;
};

}  // namespace

std::unique_ptr<MenuModelHandle> create_menu_model(MenuModelStart start) {
  return std::make_unique<MenuModelImpl>(std::move(start));
}

}  // namespace loam
