/*
 * Covers what stands behind the create-world screen: the save-folder proposal, the WorldCreation
 * state and the widgets laid out from it. A proposal sends numbered requests over one channel and
 * takes answers over another, and the number decides whether an answer still counts. The tests
 * take either side of this exchange: they play the worker by hand, run its loop on their own
 * thread, or start the real one. The remaining tests change WorldCreation directly and compare its
 * values or the laid-out labels.
 */
#include "menu/world_creation.h"

#include <gtest/gtest.h>

#include <thread>

#include "menu/menu_screens.h"
#include "platform/stdio_file.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"

namespace loam {
namespace {

using namespace std::chrono_literals;

// Only for text known to be a valid id, since the parse result is dereferenced at once. Without a
// namespace the id falls under voxelmoor, so "normal" equals "voxelmoor:normal".
ResourceId world_creation_id(std::string_view text) { return *ResourceId::parse(text); }

// A proposal whose worker side the test plays itself.
struct FakeWorker {
  FolderProposal proposal;
  // The worker's ends of the two channels. Overwriting them with empty ones closes the channels,
  // which is how a test lets the worker go away.
  Receiver<FolderProposalRequest> requests;
  Sender<FolderProposalAnswer> answers;
};

// Wires the channels crosswise: the proposal gets the sender of requests and the receiver of
// answers, the test the opposite ends.
FakeWorker fake_worker() {
  auto [request_sender, request_receiver] = unbounded_channel<FolderProposalRequest>();
  auto [answer_sender, answer_receiver] = unbounded_channel<FolderProposalAnswer>();
  FakeWorker fake;
  fake.proposal.requests = std::move(request_sender);
  fake.proposal.answers = std::move(answer_receiver);
  fake.requests = std::move(request_receiver);
  fake.answers = std::move(answer_sender);
  return fake;
}

TEST(FolderProposal, OnlyTheAnswerToTheNewestRequestIsTaken) {
  FakeWorker fake = fake_worker();
  // "A" comes twice on purpose: the name alone could not tell request 1 from request 3, only the
  // number can.
  for (std::string_view name : {"A", "B", "A"}) {
    world_creation::request_folder_proposal(fake.proposal, name);
    world_creation::request_folder_proposal(fake.proposal, name);  // a wake-up without a change sends nothing
  }
  // Six calls, but only the three that changed the name were counted and sent.
  EXPECT_EQ(fake.proposal.request_count, 3u);
  EXPECT_TRUE(fake.proposal.waiting);
  std::vector<std::uint64_t> numbers;
  while (auto request = fake.requests.try_recv()) numbers.push_back(request->number);
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 2, 3}));

  // The newest answer arrives first and the outdated ones after it. Only number 3 matches the
  // request count, so the later arrivals must not replace "A (1)", not even number 1, which was
  // for the same name.
  ASSERT_TRUE(fake.answers.send({3, false, "A (1)"}));
  ASSERT_TRUE(fake.answers.send({1, false, "A"}));
  ASSERT_TRUE(fake.answers.send({2, false, "B"}));
  EXPECT_TRUE(world_creation::collect_folder_result(fake.proposal));
  EXPECT_EQ(fake.proposal.answer, (FolderAnswer{false, "A (1)"}));
  EXPECT_FALSE(fake.proposal.waiting);
  EXPECT_EQ(fake.proposal.answer_for("A"), (FolderAnswer{false, "A (1)"}));
  // An answer is given out only for the name last sent, so a field that has changed since then
  // shows no stale folder.
  EXPECT_EQ(fake.proposal.answer_for("B"), std::nullopt);
  // True is returned only when there is something new to show, and nothing has come in since.
  EXPECT_FALSE(world_creation::collect_folder_result(fake.proposal));
}

TEST(FolderProposal, AGoneWorkerIsReportedOnSendAndWhileWaiting) {
  FakeWorker fake = fake_worker();
  world_creation::request_folder_proposal(fake.proposal, "A");
  fake.answers = Sender<FolderProposalAnswer>();  // the worker ends without answering
  fake.requests = Receiver<FolderProposalRequest>();
  // The closed answer channel counts as a result while a request is open; otherwise the proposal
  // would wait forever.
  EXPECT_TRUE(world_creation::collect_folder_result(fake.proposal));
  EXPECT_EQ(fake.proposal.answer, (FolderAnswer{true, "World folder worker stopped"}));
  EXPECT_FALSE(fake.proposal.waiting);

  world_creation::request_folder_proposal(fake.proposal, "B");
  // Here the send itself fails, so the error is in place at once, without a call to
  // collect_folder_result.
  EXPECT_FALSE(fake.proposal.waiting);
  EXPECT_EQ(fake.proposal.answer_for("B"), (FolderAnswer{true, "World folder worker stopped"}));
}

TEST(FolderProposal, TheWorkerAnswersOnlyTheNewestOfQueuedRequests) {
  testing::TempDir saves;
  std::filesystem::create_directory(saves / "Taken");
  auto [request_sender, request_receiver] = unbounded_channel<FolderProposalRequest>();
  auto [answer_sender, answer_receiver] = unbounded_channel<FolderProposalAnswer>();
  ASSERT_TRUE(request_sender.send({1, "Older"}));
  ASSERT_TRUE(request_sender.send({2, "Taken"}));
  // Closes the request channel before the worker runs. It is called on this thread and returns
  // once the queue is drained and closed; with a live sender it would keep waiting for more.
  request_sender = Sender<FolderProposalRequest>();
  world_creation::run_folder_proposal(std::move(request_receiver), std::move(answer_sender), saves.path(), "New World");
  std::vector<FolderProposalAnswer> answers;
  while (auto answer = answer_receiver.try_recv()) answers.push_back(std::move(*answer));
  // Both requests were queued before the start, so number 1 is passed over without an answer.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].number, 2u);
  EXPECT_FALSE(answers[0].failed);
  // A folder of that name already exists in the saves, so another one has to be proposed.
  EXPECT_NE(answers[0].text, "Taken");

  // A saves path that is a file cannot be inspected: the error travels as text.
  auto [bad_sender, bad_receiver] = unbounded_channel<FolderProposalRequest>();
  auto [reply_sender, reply_receiver] = unbounded_channel<FolderProposalAnswer>();
  ASSERT_TRUE(bad_sender.send({1, "World"}));
  bad_sender = Sender<FolderProposalRequest>();
  {
    std::FILE* file = platform::open_stdio(saves / "file", "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  world_creation::run_folder_proposal(std::move(bad_receiver), std::move(reply_sender), saves / "file", "New World");
  // The worker has already returned, so its answer is in the channel and one try_recv is enough.
  const auto failed = reply_receiver.try_recv();
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->failed);
  EXPECT_FALSE(failed->text.empty());
}

TEST(FolderProposal, ABlankTitleIsProposedFromTheFallbackByTheNamedWorker) {
  testing::TempDir saves;
  Result<FolderProposal> started = world_creation::start_folder_proposal(saves.path(), "New World");
  ASSERT_TRUE(started) << started.error().to_string();
  FolderProposal proposal = std::move(*started);
  world_creation::request_folder_proposal(proposal, "   ");
  // This worker runs on a thread of its own, so the answer has to be polled for.
  testing::wait_until([&] { return world_creation::collect_folder_result(proposal); });
  // The answer is filed under the title as typed, the three spaces, and not under the fallback.
  // The saves folder is empty, so the fallback needs no suffix.
  EXPECT_EQ(proposal.answer_for("   "), (FolderAnswer{false, "New World"}));
}

TEST(WorldCreation, DefaultsAndTheNameField) {
  // The tab is dropped first, which leaves 8 letters and 40 marks; the cut to 32 characters then
  // keeps 24 of the marks.
  const WorldCreation creation = WorldCreation::make("New\tWorld" + std::string(40, '!'));
  EXPECT_EQ(creation.name.text, "NewWorld" + std::string(24, '!'));
  EXPECT_EQ(creation.seed.text, "");
  EXPECT_EQ(creation.preset, world_creation_id("voxelmoor:normal"));
  EXPECT_FALSE(creation.is_debug_preset());
  EXPECT_FALSE(creation.effective_allow_commands());  // follows survival
  WorldCreation creative = creation;
  creative.game_mode = CreationMode::Creative;
  EXPECT_TRUE(creative.effective_allow_commands());
  // A stored 0 is a choice of its own, different from no choice, and so wins over what Creative
  // would give.
  creative.allow_commands = 0;
  EXPECT_FALSE(creative.effective_allow_commands());  // once toggled it no longer follows
}

TEST(WorldCreation, CyclingWrapsBothWaysAndAnEmptyListLeavesThePreset) {
  const std::vector<ResourceId> normal{world_creation_id("normal"), world_creation_id("flat"),
                                       world_creation_id("large_biomes")};
  const std::vector<ResourceId> extended{world_creation_id("normal"), world_creation_id("flat"),
                                         world_creation_id("large_biomes"),
                                         world_creation_id("debug_all_block_states")};
  WorldCreation creation = WorldCreation::make("World");
  // The first flag picks the extended list, the second steps backwards. From index 0 a step back
  // wraps to 2, the last of the three; the step forward below wraps from 2 to 0 again.
  creation.cycle_preset(normal, extended, false, true);
  EXPECT_EQ(creation.preset, world_creation_id("large_biomes"));
  EXPECT_EQ(creation.preset_index, 2u);
  creation.cycle_preset(normal, extended, false, false);
  EXPECT_EQ(creation.preset, world_creation_id("normal"));
  // The same step back from index 0 in the extended list ends at 3, its last entry, which the
  // normal list does not have.
  creation.cycle_preset(normal, extended, true, true);
  EXPECT_EQ(creation.preset, world_creation_id("debug_all_block_states"));
  EXPECT_TRUE(creation.is_debug_preset());
  creation.cycle_preset(normal, extended, false, false);  // index 3 continues as (3 + 1) mod 3
  EXPECT_EQ(creation.preset, world_creation_id("flat"));
  // With no entries there is no length to wrap by, so both the preset and its index stay.
  creation.cycle_preset({}, {}, false, false);
  EXPECT_EQ(creation.preset, world_creation_id("flat"));
  EXPECT_EQ(creation.preset_index, 1u);

  creation.preset = world_creation_id("flat");
  creation.find_preset_index(normal);
  EXPECT_EQ(creation.preset_index, 1u);
  creation.preset = world_creation_id("other");
  creation.find_preset_index(normal);
  // An id that is not in the list leaves the index where it was instead of resetting it to 0.
  EXPECT_EQ(creation.preset_index, 1u);
}

// The create-world widgets of the current tab, by id.
const MenuWidget& world_creation_widget(const std::vector<MenuWidget>& widgets, std::uint64_t widget_id) {
  const auto found =
      std::find_if(widgets.begin(), widgets.end(), [&](const MenuWidget& w) { return w.id == widget_id; });
  EXPECT_NE(found, widgets.end()) << widget_id;
  return *found;
}

TEST(WorldCreation, DebugPresetAndHardcoreForceWhatTheScreenShows) {
  MenuModel model;
  model.screen = MenuScreen::CreateWorld;
  const MenuGeometry geometry{1280, 720, 3};
  model.world_creation.game_mode = CreationMode::Hardcore;
  // Hardcore only overrides what is shown. The stored 1 is left alone and comes back as "Easy"
  // below, once the debug preset lifts the override.
  model.world_creation.difficulty = 1;
  std::vector<MenuWidget> widgets = menu::layout_screen(model, geometry);
  EXPECT_EQ(world_creation_widget(widgets, 65).label, "Difficulty: Hard");
  EXPECT_FALSE(world_creation_widget(widgets, 65).enabled);
  EXPECT_EQ(world_creation_widget(widgets, 66).label, "Allow Cheats: OFF");
  EXPECT_FALSE(world_creation_widget(widgets, 66).enabled);
  EXPECT_EQ(world_creation_widget(widgets, 61).y, 110 - 58);  // yb = max(110, (240 - 32) / 2)

  // The game mode is still Hardcore, but the debug preset outranks it: the mode shows as
  // Spectator, the difficulty can be changed again and cheats are on.
  model.world_creation.preset = world_creation_id("debug_all_block_states");
  widgets = menu::layout_screen(model, geometry);
  EXPECT_EQ(world_creation_widget(widgets, 64).label, "Game Mode: Spectator");
  EXPECT_FALSE(world_creation_widget(widgets, 64).enabled);
  EXPECT_EQ(world_creation_widget(widgets, 65).label, "Difficulty: Easy");
  EXPECT_TRUE(world_creation_widget(widgets, 65).enabled);
  EXPECT_EQ(world_creation_widget(widgets, 66).label, "Allow Cheats: ON");

  model.create_world_tab = 1;
  widgets = menu::layout_screen(model, geometry);
  EXPECT_EQ(world_creation_widget(widgets, 67).label, "Generate Structures: OFF");
  EXPECT_FALSE(world_creation_widget(widgets, 67).enabled);
  EXPECT_FALSE(world_creation_widget(widgets, 68).enabled);
  // Without a language table the label falls back to the translation key, which is built from the
  // namespace and path of the preset's id.
  EXPECT_EQ(world_creation_widget(widgets, 63).label, "World Type: generator.voxelmoor.debug_all_block_states");
  EXPECT_FALSE(world_creation_widget(widgets, 63).enabled);  // no asset set, no preset lists
  EXPECT_FALSE(world_creation_widget(widgets, 69).enabled);
  EXPECT_TRUE(world_creation_widget(widgets, 78).enabled);

  GuiAssets assets;
  // One entry in each list is enough to enable the button, even though the current debug preset is
  // in neither of them.
  assets.world_presets = WorldPresets{{world_creation_id("normal")}, {world_creation_id("normal")}};
  model.gui_assets = Shared<GuiAssets>::make(std::move(assets));
  EXPECT_TRUE(world_creation_widget(menu::layout_screen(model, geometry), 63).enabled);
}

}  // namespace
}  // namespace loam
