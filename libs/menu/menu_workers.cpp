/*
 * Runs the menu's slow work on worker threads and brings the results back to the main thread. Each
 * start function gives its worker copies of what it needs and one end of a channel, and stores the
 * other end in a pending slot of the model or the application. MenuApp::poll_workers looks into
 * those slots before the event loop waits, without blocking, and applies what has arrived; a
 * channel closed without an answer counts as a failure. The workers started here do not touch the
 * model, so it needs no lock. The audio thread differs: it serves requests until stop_audio drops
 * their sender and waits for its end.
 */
#include "menu/menu_workers.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>

#include "menu/menu_screens.h"
#include "menu/resource_pack.h"
#include "platform/thread.h"

namespace loam {

namespace {

// The unnamed workers, joined at the program's end: a thread the system refuses to create stops the
// program.
template <typename F>
void spawn_unnamed(F&& body) {
  try {
    platform::spawn_program_worker({}, std::forward<F>(body));
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
}

}  // namespace

namespace menu {

// The shown list is emptied at once and filled again by apply_pack_list. Storing a new PendingScan
// drops the receiver of any scan still running, so an older result cannot overwrite a newer one.
// The game folder is kept beside the receiver so that take_scan can tell whether the result still
// fits the model.
void start_pack_scan(MenuModel& model) {
  auto [sender, receiver] = unbounded_channel<PackList>();
  spawn_unnamed([folder = model.game_folder, sender = std::move(sender)]() mutable {
    resource_pack::scan(folder, std::move(sender));
  });
  model.available_packs.clear();
  model.pack_scan = PendingScan<PackList>{std::move(receiver), model.game_folder};
}

void start_saves_scan(MenuModel& model) {
  auto [sender, receiver] = unbounded_channel<WorldListMessage>();
  spawn_unnamed([folder = model.game_folder, sender = std::move(sender)]() mutable {
    world_list::scan(folder, std::move(sender));
  });
  model.worlds.clear();
  // The selection is an index into the list just cleared, so it must go with it; kept, it would
  // point past the end or at a different world once the new list arrives.
  model.selected_world.reset();
  model.world_scroll = 0;
  model.world_scan = PendingScan<WorldListMessage>{std::move(receiver), model.game_folder};
}

// Shares the world_scan slot with start_saves_scan but leaves the current list and selection
// alone, since the answer is one world to add or select. If a full scan is still pending, its
// receiver is replaced here and its list is not applied.
void start_chosen_world(MenuModel& model, std::filesystem::path folder) {
  auto [sender, receiver] = unbounded_channel<WorldListMessage>();
  spawn_unnamed([folder = std::move(folder), sender = std::move(sender)]() mutable {
    world_list::read_chosen(std::move(folder), std::move(sender));
  });
  model.world_scan = PendingScan<WorldListMessage>{std::move(receiver), model.game_folder};
}

// The folder, packs and reason travel with the pending load instead of being written to the model,
// so a failed load leaves the model's values as they were. apply_loaded_assets commits them on
// success. A second call replaces the pending load, and the first one's result is then not read.
void start_asset_load(MenuModel& model, std::filesystem::path game_folder,
                      std::vector<std::filesystem::path> resource_packs, AssetLoadReason reason) {
  auto [sender, receiver] = unbounded_channel<Result<GuiAssets>>();
  AssetLoadRequest job;
  job.reply = std::move(sender);
  job.game_folder = game_folder;
  job.resource_packs = resource_packs;
  // A newly chosen language is not in the model yet, so it comes from the reason. With
  // model.language "en_us" and a chosen "de_de", the job loads "de_de", and the model changes only
  // once that load succeeds.
  job.language_code =
      reason.kind == AssetLoadReasonKind::LanguageChosen ? std::optional(reason.language_code) : model.language;
  if (reason.kind == AssetLoadReasonKind::FontOptionsChanged) {
    job.force_unicode_font = reason.force_unicode_font;
    job.japanese_glyph_variants = reason.japanese_glyph_variants;
  } else {
    job.force_unicode_font = model.video.force_unicode_font;
    job.japanese_glyph_variants = model.video.japanese_glyph_variants;
  }
  // The loader is copied into the worker, so replacing model.asset_loader afterwards does not
  // affect a load that has started.
  spawn_unnamed([loader = model.asset_loader, job = std::move(job)]() mutable { loader(std::move(job)); });
  model.status_message.reset();
  model.asset_load =
      PendingAssetLoad{std::move(receiver), std::move(game_folder), std::move(resource_packs), std::move(reason)};
}

}  // namespace menu
}  // namespace loam

#include <fmt/format.h>

#include "gui/frame_pacer.h"
#include "menu/menu_app.h"
#include "platform/thread.h"

namespace loam {
namespace {

// How often the loop looks for worker results when no frames are due. A result can wait about this
// long before it shows, unless another event wakes the loop sooner.
constexpr std::chrono::milliseconds kPendingWorkerPoll{50};

// The status line of a start-up load that succeeded only without its packs.
std::string packs_failed_text(const AssetLoadReason& reason) {
  // Packs named on the command line are not the saved ones; saying so would send the player to the
  // settings for a fault of the command.
  return std::string(reason.packs_from_command_line ? kCommandLinePacksFailed : kSavedPacksFailed) +
         reason.failure_text;
}

// "a.zip, b.zip": the packs' own names, as the pack list shows them.
std::string pack_names(const std::vector<std::filesystem::path>& packs) {
  std::string names;
  for (const std::filesystem::path& pack : packs) {
    if (!names.empty()) names += ", ";
    names += pack.filename().string();
  }
  return names;
}

}  // namespace

namespace menu {

std::chrono::nanoseconds frame_interval(const VideoSettings& video, platform::Instant now,
                                        platform::Instant last_input) {
  const std::uint16_t rate =
      frame_pacer::choose_rate(kMenuFrameRate, video.max_fps, video.inactivity_fps_limit, now - last_input);
  // A rate below 1 counts as 1 frame a second.
  return frame_pacer::interval_for_rate(std::max<std::uint16_t>(rate, 1)).value_or(std::chrono::seconds(1));
}

}  // namespace menu

namespace {

// A finished scan replaces the whole list, while a chosen folder only selects or adds one world.
// On either failure the list and the selection stay as they are and only the status line changes.
void apply_world_list(MenuModel& model, std::expected<WorldListMessage, TryRecvError> received) {
  if (!received) {
    model.status_message = "Could not read the world list.";
    return;
  }
  if (auto* scanned = std::get_if<WorldListScanned>(&*received)) {
    model.worlds = std::move(scanned->worlds);
    return;
  }
  std::optional<WorldEntry>& chosen = std::get<WorldListChosen>(*received).world;
  if (!chosen) {
    model.status_message = "The selected folder does not contain level.dat.";
    return;
  }
  // A world already listed is selected rather than added twice. With worlds A, B and C, choosing
  // B's folder selects index 1, while choosing an unlisted D appends it and selects index 3.
  for (std::size_t i = 0; i < model.worlds.size(); ++i) {
    if (menu::same_path(model.worlds[i].folder, chosen->folder)) {
      model.selected_world = i;
      return;
    }
  }
  model.worlds.push_back(std::move(*chosen));
  model.selected_world = model.worlds.size() - 1;
}

// Packs already selected are left out, so a pack shows in one of the two lists only. The scroll
// offsets are clamped even when the scan failed, because the lists may have become shorter since
// they were set.
void apply_pack_list(MenuModel& model, std::expected<PackList, TryRecvError> received) {
  if (!received) {
    model.status_message = "Could not read the resource pack list.";
  } else {
    model.available_packs.clear();
    for (std::filesystem::path& pack : *received) {
      const bool selected = std::any_of(model.selected_packs.begin(), model.selected_packs.end(),
                                        [&](const std::filesystem::path& s) { return menu::same_path(s, pack); });
      if (!selected) model.available_packs.push_back(std::move(pack));
    }
  }
  // The empty case is handled apart because size() - 1 would wrap to a huge unsigned value and the
  // clamp would do nothing. With 3 packs the last row is 2, so a scroll of 5 becomes 2.
  const std::uint64_t available_last = model.available_packs.empty() ? 0 : model.available_packs.size() - 1;
  model.available_pack_scroll = std::min(model.available_pack_scroll, available_last);
  // The selected list shows one row more: the built-in resources.
  model.selected_pack_scroll = std::min<std::uint64_t>(model.selected_pack_scroll, model.selected_packs.size());
}

// Takes a scan's message, or its closed channel, once; a result for another game folder is dropped.
template <typename T, typename Apply>
bool take_scan(MenuModel& model, std::optional<PendingScan<T>>& slot, Apply apply) {
  if (!slot) return false;
  std::expected<T, TryRecvError> received = slot->receiver.try_recv();
  // Empty means the worker is still busy, so the slot stays. A closed channel goes on to apply,
  // which reports it; without that the slot would stay pending for good.
  if (!received && received.error() == TryRecvError::Empty) return false;
  const bool current = menu::same_path(slot->game_folder, model.game_folder);
  // The slot is emptied whether or not the result is applied. The function returns true for a
  // dropped result too, since the pending state has changed.
  slot.reset();
  if (current) apply(model, std::move(received));
  return true;
}

}  // namespace

void MenuApp::about_to_wait(platform::ActiveEventLoop& loop) { poll_workers(loop); }

void MenuApp::poll_workers(platform::ActiveEventLoop& loop) {
  if (model.screen == MenuScreen::Video && video_ui::commit_delayed(video_screen, model.video, clock(), false)) {
    model.settings_dirty = true;
  }
  // Once a launch is held, the loop has been told to exit. Results that arrive after that are left
  // in their channels so that they cannot change the screen or the model under the launch.
  if (launch_request) return;
  if (screenshot_writer) menu::collect_screenshot_results(**screenshot_writer);
  if (gpu_renderer && window) menu::answer_surface_requests(gpu_renderer->surface_requests, *window);
  if (gpu_renderer) {
    std::expected<Error, TryRecvError> failure = gpu_renderer->errors.try_recv();
    // Testing the value first matters: error() may be read only when the expected holds no value.
    // Disconnected means that the renderer ended without sending a reason, so a general one is
    // made up below.
    if (failure || failure.error() == TryRecvError::Disconnected) {
      const Error cause = failure ? std::move(*failure) : Error::msg("menu renderer stopped unexpectedly");
      gpu_failed(loop, cause);
      if (error) return;
    }
  }
  redraw_finished_frame();

  bool took_result = false;
  if (file_chooser) {
    std::expected<FileChooserAnswer, TryRecvError> answer = file_chooser->try_recv();
    // The chooser is released on any answer or on a closed channel. An answer without a path
    // starts nothing and leaves the status line alone.
    if (answer || answer.error() == TryRecvError::Disconnected) {
      file_chooser.reset();
      if (!answer) {
        model.status_message = "Could not open the file chooser.";
      } else if (answer->path) {
        switch (answer->kind) {
          case menu_widget::kChooseGameFolder:
            menu::start_asset_load(model, std::move(*answer->path), {}, AssetLoadReason::game_folder_chosen());
            break;
          case menu_widget::kOpenWorldFolder: menu::start_chosen_world(model, std::move(*answer->path)); break;
          case menu_widget::kAddPackZip:
          case menu_widget::kAddPackFolder: menu::select_resource_pack(model, std::move(*answer->path)); break;
          default: break;
        }
      }
      invalidate_overlay();
    }
  }

  // Remembered because applying a load may change the font option, and the GUI metrics are updated
  // only if it did.
  const bool font_before = model.video.force_unicode_font;
  if (model.asset_load) {
    std::expected<Result<GuiAssets>, TryRecvError> received = model.asset_load->receiver.try_recv();
    if (received || received.error() == TryRecvError::Disconnected) {
      took_result = true;
      // The load is moved out and its slot cleared before the outcome is handled, because the
      // retry below fills the same slot through start_asset_load. Clearing it afterwards would
      // throw the retry's receiver away.
      PendingAssetLoad load = std::move(*model.asset_load);
      model.asset_load.reset();
      Result<GuiAssets> outcome =
          received ? std::move(*received) : Result<GuiAssets>(loam::fail("Resource loading stopped unexpectedly."));
      if (!outcome) {
        std::string text = outcome.error().to_string();
        // Only a start-up load that had packs is tried again, and the retry carries no packs and
        // another reason, so it can happen once at most. start_asset_load clears the status line,
        // so the error text travels in the reason until the retry ends. For a.zip and b.zip named
        // on the command line it reads "a.zip, b.zip: " and then the error.
        if (load.reason.kind == AssetLoadReasonKind::StartUp && !load.resource_packs.empty()) {
          // The load's error does not say which pack failed: the packs the command named lead it.
          if (load.reason.packs_from_command_line) text = fmt::format("{}: {}", pack_names(load.resource_packs), text);
          menu::start_asset_load(
              model, std::move(load.game_folder), {},
              AssetLoadReason::retry_without_packs(std::move(text), load.reason.packs_from_command_line));
        } else {
          // With an asset set already loaded, the failure only reaches the status line, and the
          // old set, folder and packs stay in use. Without one there is nothing to fall back on,
          // so the menu moves to the missing-folder screen.
          if (!model.gui_assets) {
            // The player has no menu to go on from: the whole reason goes to standard error too, the
            // packs' failure before it when the load without them failed as well.
            if (load.reason.kind == AssetLoadReasonKind::RetryWithoutPacks)
              menu::report_failure(Error::msg(packs_failed_text(load.reason)));
            menu::report_failure(outcome.error());
            model.screen = MenuScreen::GameFolderMissing;
            model.status_folder = std::move(load.game_folder);
          }
          model.status_message = std::move(text);
        }
      } else {
        apply_loaded_assets(std::move(load), std::move(*outcome));
      }
    }
  }
  // take_scan stands on the left of || so that it runs even when took_result is already true. The
  // other way round, short-circuiting would skip the scans in a pass that finished an asset load.
  took_result = take_scan(model, model.world_scan, apply_world_list) || took_result;
  took_result = take_scan(model, model.pack_scan, apply_pack_list) || took_result;
  if (took_result) {
    if (model.video.force_unicode_font != font_before) update_gui_metrics();
    invalidate_overlay();
  }

  // The current name is passed on every pass while this screen shows, so an edited name needs no
  // separate trigger. The overlay is redrawn only when a result was collected.
  if (model.screen == MenuScreen::CreateWorld && model.folder_proposal) {
    world_creation::request_folder_proposal(*model.folder_proposal, model.world_creation.name.text);
    if (world_creation::collect_folder_result(*model.folder_proposal)) invalidate_overlay();
  }

  if (world_preparation) {
    std::expected<PreparationResult, TryRecvError> received = world_preparation->receiver.try_recv();
    if (received || received.error() == TryRecvError::Disconnected) {
      // Emptying the slot first lets start_world_preparation run again after a failure; while it
      // is filled, that function returns without doing anything.
      PendingWorldPreparation pending = std::move(*world_preparation);
      world_preparation.reset();
      PreparationResult result =
          received ? std::move(*received) : PreparationResult(Error::msg("World loading stopped unexpectedly."));
      if (Error* failure = std::get_if<Error>(&result)) {
        // Only a saved world carries a folder. A demo launch has none, so its failure takes the
        // ordinary branch whatever its error kind. The screen the player came from is kept for the
        // end of a successful recovery.
        if (failure->is(ErrorKind::InterruptedWorldSave) && pending.world_folder) {
          pending_recovery = std::move(pending.world_folder);
          recovery_return_screen = pending.previous_screen;
          model.screen = MenuScreen::RecoveryPrompt;
          model.status_message.reset();
          focused = menu_widget::kDone;
        } else {
          model.screen = pending.previous_screen;
          menu::report_failure(*failure);
          model.status_message = menu::world_locked_message(model, *failure);
        }
        invalidate_overlay();
      } else {
        auto request = std::make_unique<LaunchRequest>();
        if (auto* saved = std::get_if<SavedWorldLaunch>(&result)) {
          request->kind = std::move(*saved);
        } else {
          request->kind = std::move(std::get<DemoLaunch>(result));
        }
        // The launch keeps the earlier screen as well, since model.screen is JoiningWorld by now.
        // The return skips the scheduling below, which would set up waits for a loop that is
        // ending.
        launch_request = HeldLaunch{std::move(request), pending.previous_screen};
        loop.exit();
        return;
      }
    }
  }

  if (world_recovery) {
    std::expected<Result<RecoveryOutcome>, TryRecvError> received = world_recovery->try_recv();
    if (received || received.error() == TryRecvError::Disconnected) {
      world_recovery.reset();
      Result<RecoveryOutcome> outcome =
          received ? std::move(*received) : Result<RecoveryOutcome>(loam::fail("World recovery stopped unexpectedly."));
      // Success forgets the folder and goes back to the screen from before the prompt. Failure
      // keeps pending_recovery, which start_world_recovery needs for another attempt.
      if (outcome) {
        model.screen = recovery_return_screen;
        pending_recovery.reset();
        model.status_message.reset();
      } else {
        // The world still awaits recovery: Restore tries again.
        model.screen = MenuScreen::RecoveryPrompt;
        menu::report_failure(outcome.error());
        model.status_message = menu::world_locked_message(model, outcome.error());
        focused = menu_widget::kDone;
      }
      invalidate_overlay();
    }
  }

  const platform::Instant now = clock();
  // Without live frames the loop sleeps until an event, unless some worker still owes a result.
  // Work collected in this function needs its slot in this condition; otherwise its result could
  // sit unread until the player moves the mouse or presses a key.
  if (!live()) {
    const bool pending = file_chooser || model.asset_load || model.world_scan || model.pack_scan || world_preparation ||
                         world_recovery || frame_in_flight || (model.folder_proposal && model.folder_proposal->waiting);
    loop.set_control_flow(pending ? platform::ControlFlow::wait_until(now + kPendingWorkerPoll)
                                  : platform::ControlFlow::wait());
    return;
  }
  // Other events can bring the loop here early. Asking for a redraw then would draw faster than
  // the chosen frame rate, so the wait for the same deadline is just renewed.
  if (now < frame_deadline) {
    loop.set_control_flow(platform::ControlFlow::wait_until(frame_deadline));
    return;
  }
  frame_deadline = frame_pacer::next_deadline(frame_deadline, now, menu::frame_interval(model.video, now, last_input));
  if (window) {
    frame_wanted = true;
    (*window)->request_redraw();
  }
  loop.set_control_flow(platform::ControlFlow::wait_until(frame_deadline));
}

// Commits a successful load to the model. Steps that can refuse the load come first, so an early
// return leaves the old assets, folder and packs in place. The rest follows in order of need: the
// audio preload, pack scan and settings save come after the new folder and packs are stored.
void MenuApp::apply_loaded_assets(PendingAssetLoad load, GuiAssets assets) {
  if (load.reason.kind == AssetLoadReasonKind::FontOptionsChanged) {
    // The new font options take effect only once they are saved; otherwise the old set stays.
    Settings settings = menu::settings_record(model);
    settings.voxelmoor_dir.reset();
    // The folder and packs come from the load because the model still holds the earlier ones here.
    // An empty folder is saved as no folder at all rather than as an empty path.
    if (!load.game_folder.empty()) settings.voxelmoor_dir = load.game_folder;
    settings.resource_packs = load.resource_packs;
    settings.video.force_unicode_font = load.reason.force_unicode_font;
    settings.video.japanese_glyph_variants = load.reason.japanese_glyph_variants;
    // Without a settings_saver the save counts as successful, so the new font options still take
    // effect for this run.
    Result<void> saved = model.settings_saver ? model.settings_saver(settings) : Result<void>{};
    if (!saved) {
      model.status_message = saved.error().to_string();
      return;
    }
    model.video.force_unicode_font = load.reason.force_unicode_font;
    model.video.japanese_glyph_variants = load.reason.japanese_glyph_variants;
    // The record just written was built from the whole model plus the new font options, so no
    // earlier edit is left to save.
    model.settings_dirty = false;
  }
  model.game_folder = std::move(load.game_folder);
  model.selected_packs = std::move(load.resource_packs);
  model.gui_assets = Shared<GuiAssets>::make(std::move(assets));
  menu::preload_audio(model);
  if (load.reason.kind == AssetLoadReasonKind::RetryWithoutPacks) {
    model.status_message = packs_failed_text(load.reason);
    menu::report_failure(Error::msg(*model.status_message));
  } else {
    model.status_message.reset();
  }
  // Only the two screens that wait for assets lead on to the title. A reload started elsewhere,
  // such as a language change, leaves the player on the current screen.
  if (model.screen == MenuScreen::LoadingResources || model.screen == MenuScreen::GameFolderMissing)
    model.screen = MenuScreen::Title;
  // A start-up load and its retry without packs fall to the default and save nothing here, so a
  // failed pack does not cause the retry's empty pack list to be written at this point. Font
  // options were saved above.
  switch (load.reason.kind) {
    case AssetLoadReasonKind::GameFolderChosen:
      // This load was started with no packs, so an index into the former selection would point at
      // nothing.
      model.selected_pack.reset();
      menu::start_pack_scan(model);
      menu::save_settings(model);
      break;
    case AssetLoadReasonKind::PackListChanged:
      model.selected_pack = load.reason.pack_selection;
      menu::start_pack_scan(model);
      menu::save_settings(model);
      break;
    case AssetLoadReasonKind::LanguageChosen:
      model.language = load.reason.language_code;
      menu::save_settings(model);
      break;
    default: break;
  }
}

}  // namespace loam

namespace loam::menu {

namespace {

// The named workers, joined at the program's end: a thread that cannot start is the caller's error,
// not the end of the program.
template <typename F>
Result<void> spawn_worker(std::string_view name, F body) {
  try {
    platform::spawn_program_worker(std::string(name), std::move(body));
  } catch (const std::system_error& e) {
    return fail(fmt::format("cannot start {} thread: {}", name, e.what()));
  }
  return {};
}

}  // namespace

Result<AudioHandle> start_audio_thread(Sender<std::monostate> on_end) {
  // The request queue has a fixed capacity, and the receiver moves into the thread. The handle
  // returned keeps the sender, which is what holds the service open.
  auto [sender, receiver] = bounded_channel<AudioRequest>(audio::kRequestCapacity);
  AudioHandle handle;
  handle.requests = std::move(sender);
  LOAM_TRY(spawn_worker(kAudioThreadName, [receiver = std::move(receiver), cells = handle.cells,
                                           listener = handle.listener, on_end = std::move(on_end)]() mutable {
    audio::run_audio_service(std::move(receiver), cells, listener);
    // Dropping `on_end` with this body tells the driver that the output is closed.
  }));
  return handle;
}

namespace {

// Starts the audio thread when none runs; a thread that cannot start leaves the menu silent until
// the next try.
bool ensure_audio(MenuModel& model) {
  if (model.audio) return true;
  auto [done_sender, done_receiver] = unbounded_channel<std::monostate>();
  Result<AudioHandle> started =
      model.audio_starter ? model.audio_starter(std::move(done_sender)) : loam::fail("no audio starter");
  // Nothing is stored on failure, so model.audio stays empty and the next call tries again. The
  // done receiver is kept only for a thread that did start; stop_audio would otherwise wait on a
  // channel that belongs to none.
  if (!started) return false;
  model.audio = std::move(*started);
  model.audio_thread_done = std::move(done_receiver);
  return true;
}

std::vector<SelectedPack> selected_packs(const MenuModel& model) {
  std::vector<SelectedPack> packs;
  for (const std::filesystem::path& path : model.selected_packs) packs.push_back(SelectedPack{path, 0});
  return packs;
}

}  // namespace

void restart_audio(MenuModel& model) {
  if (!model.gui_assets || !ensure_audio(model)) return;
  // The volume is stored before the click is requested, so that the click does not start with an
  // outdated level.
  model.audio->cells[0]->store(ui_volume(model));
  audio::send_ui_click(*model.audio, model.game_folder, selected_packs(model));
}

void preload_audio(MenuModel& model) {
  if (!ensure_audio(model)) return;
  model.audio->cells[0]->store(ui_volume(model));
  audio::try_send_request(
      *model.audio, AudioRequest{ResourceContext{model.game_folder, selected_packs(model)}, AudioRequest::Preload{}});
}

// The order matters: the handle goes first, then the wait. Waiting first would block the main
// thread for good, as the audio thread goes on serving while a sender exists. Calling this with no
// audio running does nothing, and a later click or preload can start a new thread.
void stop_audio(MenuModel& model) {
  model.audio.reset();
  if (model.audio_thread_done) {
    // Every sender is gone now, so the thread ends; its end closes this channel.
    (void)model.audio_thread_done->recv();
    model.audio_thread_done.reset();
  }
}

// A call while a preparation is pending succeeds without starting another. The model and the
// application change only after the thread has started, so an error returned from here leaves the
// current screen showing.
Result<void> start_world_preparation(MenuApp& app, std::uint8_t kind) {
  if (app.world_preparation) return {};
  MenuModel& model = app.model;
  PreparationJob job;
  std::optional<std::filesystem::path> world_folder;
  if (kind == kPrepareDemo) {
    job = DemoJob{model.game_folder, model.selected_packs, model.video, model.gui_assets};
  } else {
    // The index is checked against the list as well as for presence: with 3 worlds, index 3 is
    // refused just like no selection.
    if (!model.selected_world || *model.selected_world >= model.worlds.size()) return fail("Select a world first");
    world_folder = model.worlds[*model.selected_world].folder;
    PlaySessionRequest options;
    options.video = model.video;
    options.preload_radius = model.video.render_distance;
    options.first_flag = false;
    options.second_flag = true;
    job = SavedWorldJob{*world_folder, model.game_folder, model.selected_packs, std::move(options), model.gui_assets};
  }
  // Taken before the screen is overwritten, because a failed preparation returns here. Started
  // from SelectWorld, a failure goes back to SelectWorld rather than staying on JoiningWorld.
  const MenuScreen previous = model.screen;
  auto [sender, receiver] = unbounded_channel<PreparationResult>();
  LOAM_TRY(spawn_worker(kPreparationThreadName,
                        [preparer = model.world_preparer, job = std::move(job), sender = std::move(sender)]() mutable {
                          // Without a preparer the channel closes unanswered, which the menu reports.
                          if (preparer) (void)sender.send(preparer(std::move(job)));
                        }));
  model.status_message.reset();
  model.screen = MenuScreen::JoiningWorld;
  app.world_preparation = PendingWorldPreparation{std::move(receiver), std::move(world_folder), previous};
  app.invalidate_overlay();
  return {};
}

Result<void> start_world_recovery(MenuApp& app) {
  if (app.world_recovery) return {};
  if (!app.pending_recovery) return fail("Select a world first");
  auto [sender, receiver] = unbounded_channel<Result<RecoveryOutcome>>();
  // The worker gets a copy of the folder, so pending_recovery survives for another attempt if this
  // one fails. poll_workers clears it on success.
  LOAM_TRY(spawn_worker(kRecoveryThreadName, [folder = *app.pending_recovery, sender = std::move(sender)]() mutable {
    (void)sender.send(open_world_with_recovery(folder));
  }));
  app.model.status_message.reset();
  app.model.screen = MenuScreen::RecoveryWorking;
  app.world_recovery = std::move(receiver);
  app.focused.reset();
  app.invalidate_overlay();
  return {};
}

}  // namespace loam::menu
