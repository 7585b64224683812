/*
 * Loads what is needed to play a saved world or the demo world, on the calling thread or on a
 * worker thread. The start functions move their arguments into a shared job and give
 * start_preparation a body to run; the worker sends that body's one result into the channel whose
 * receiver the caller already holds. Failures take the same way as successes, because an error
 * also becomes a PreparationResult. A prepared session travels in a box with its own deleter,
 * which box_session fills and unbox_session empties.
 */
#include "app/driver/world_tasks.h"

#include <fmt/format.h>

#include <functional>
#include <string>
#include <system_error>
#include <utility>

#include "app/saved_world/session_loaders.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "gamedata/recipes/recipes.h"
#include "models/demo_atlas.h"
#include "platform/thread.h"
#include "resources/game_resources.h"

namespace loam::world_tasks {
namespace {

// Kept in the box's deleter by box_session, so dropping a box runs this delete.
void destroy_session(PreparedPlaySession* session) { delete session; }

// Shared by start_preparation and the worker's lambda. After a successful start only the worker
// touches it, after a failed one only the catch branch does, so it needs no lock.
struct PreparationTask {
  std::function<PreparationResult()> body;
  Sender<PreparationResult> sender;
};

Receiver<PreparationResult> start_preparation(std::function<PreparationResult()> body) {
  auto [sender, receiver] = unbounded_channel<PreparationResult>();
  // The thread body must be copyable and must survive a failed start, so the task lives behind a handle.
  auto task = std::make_shared<PreparationTask>(PreparationTask{std::move(body), std::move(sender)});
  try {
    platform::spawn_program_worker(std::string(kPreparationThreadName), [task] {
      PreparationResult result = task->body();
      // Frees what the body captured, the job and the services, before the result is sent, so the
      // worker no longer holds them when the receiver sees the result.
      task->body = nullptr;
      // A receiver that has gone only drops the result.
      (void)task->sender.send(std::move(result));
      // Lets go of the sending end now instead of when the last copy of the handle goes.
      task->sender = {};
    });
  } catch (const std::system_error& e) {
    (void)task->sender.send(Error::msg(fmt::format("cannot start {} thread: {}", kPreparationThreadName, e.what())));
    task->sender = {};
  }
  // The name comes from a structured binding, which a return statement does not move from by
  // itself, so the move is spelled out.
  return std::move(receiver);
}

// Each LOAM_TRY returns the first error, so the launch is put together only after every load has
// succeeded and is never half filled.
Result<DemoLaunch> load_demo_launch(const DemoJob& job) {
  const GameFolder folder{job.game_folder};
  demo_atlas::Image atlas = LOAM_TRY(resources::load_demo_atlas(folder, job.resource_packs));
  GameResources game_resources = LOAM_TRY(GameResources::open(folder));
  RecipeSet recipe_set = LOAM_TRY(recipes::load_all(game_resources));
  session_loaders::ToolTransformations tools = LOAM_TRY(session_loaders::load_tool_transformations(game_resources));
  // The loot loader takes the tool transformations as input, so they are loaded before it and
  // moved into the launch only afterwards.
  BlockLootTables loot = LOAM_TRY(session_loaders::load_block_interaction_loot(game_resources, tools));
  EnchantmentRegistry enchantments = LOAM_TRY(enchantment_json::load_all(game_resources));

  DemoLaunch launch;
  launch.atlas = std::move(atlas);
  launch.video = job.video;
  launch.recipes = Shared<RecipeSet>::make(std::move(recipe_set));
  launch.block_interaction_loot = Shared<BlockLootTables>::make(std::move(loot));
  launch.enchantments = Shared<EnchantmentRegistry>::make(std::move(enchantments));
  // The index is kept: demo_session reads entries 0, 1 and 2 as axe, shovel and hoe, so the
  // loader's order matters.
  for (std::size_t i = 0; i < tools.size(); ++i) launch.tool_transformers[i] = std::move(tools[i]);
  launch.gui_assets = job.gui_assets;
  return launch;
}

}  // namespace

PreparedSessionBox box_session(std::unique_ptr<PreparedPlaySession> session) {
  return PreparedSessionBox(session.release(), PreparedSessionDeleter{destroy_session});
}

// Releasing the box bypasses its deleter; from here on the returned pointer owns the session and
// deletes it.
std::unique_ptr<PreparedPlaySession> unbox_session(PreparedSessionBox box) {
  return std::unique_ptr<PreparedPlaySession>(box.release());
}

PreparationResult prepare_saved_world(SavedWorldJob job) {
  return prepare_saved_world(std::move(job), default_opening_services());
}

PreparationResult prepare_saved_world(SavedWorldJob job, const OpeningServices& services) {
  Result<std::unique_ptr<PreparedPlaySession>> session = start_play_session(
      job.world_folder, job.game_folder, job.resource_packs, job.options, std::move(job.gui_assets), services);
  if (!session) return PreparationResult(std::move(session).error());
  return PreparationResult(SavedWorldLaunch{box_session(std::move(*session))});
}

PreparationResult prepare_demo(DemoJob job) {
  Result<DemoLaunch> launch = load_demo_launch(job);
  if (!launch) return PreparationResult(std::move(launch).error());
  return PreparationResult(std::move(*launch));
}

// A job that is not a saved world has to be a demo job, since std::get throws on any other
// alternative. Saved worlds opened this way use the default opening services.
PreparationResult prepare(PreparationJob job) {
  if (auto* saved = std::get_if<SavedWorldJob>(&job)) return prepare_saved_world(std::move(*saved));
  return prepare_demo(std::move(std::get<DemoJob>(job)));
}

Receiver<PreparationResult> start_saved_world_preparation(std::filesystem::path world_folder,
                                                          std::filesystem::path game_folder,
                                                          std::vector<std::filesystem::path> packs,
                                                          PlaySessionRequest request,
                                                          std::optional<Shared<GuiAssets>> gui_assets) {
  return start_saved_world_preparation(std::move(world_folder), std::move(game_folder), std::move(packs),
                                       std::move(request), std::move(gui_assets), default_opening_services());
}

Receiver<PreparationResult> start_saved_world_preparation(
    std::filesystem::path world_folder, std::filesystem::path game_folder, std::vector<std::filesystem::path> packs,
    PlaySessionRequest request, std::optional<Shared<GuiAssets>> gui_assets, OpeningServices services) {
  // std::function needs a copyable callable, and the shared pointer makes the lambda copyable
  // whatever the job holds. The body moves the job out, so it can run only once.
  auto job = std::make_shared<SavedWorldJob>(SavedWorldJob{
      std::move(world_folder), std::move(game_folder), std::move(packs), std::move(request), std::move(gui_assets)});
  // The services are captured by value because the caller's copy may be gone while the worker
  // still opens the world.
  return start_preparation(
      [job, services = std::move(services)] { return prepare_saved_world(std::move(*job), services); });
}

Receiver<PreparationResult> start_demo_preparation(std::filesystem::path game_folder,
                                                   std::vector<std::filesystem::path> packs, VideoSettings video,
                                                   std::optional<Shared<GuiAssets>> gui_assets) {
  auto job = std::make_shared<DemoJob>(DemoJob{std::move(game_folder), std::move(packs), video, std::move(gui_assets)});
  return start_preparation([job] { return prepare_demo(std::move(*job)); });
}

}  // namespace loam::world_tasks
