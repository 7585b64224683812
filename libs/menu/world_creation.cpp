/*
 * Computes the values the create-world screen shows and runs both ends of the folder name worker.
 * The `effective_` functions derive their result from the stored choices and never write to them,
 * so a choice hidden by hardcore or the debug preset comes back when that is switched off. For
 * folder names, `request_folder_proposal` numbers and sends a name, `run_folder_proposal` answers
 * on its own thread under the same number, and `collect_folder_result` keeps the answer only if
 * that number is still the newest. The two threads share nothing but the two channels.
 */
#include "menu/world_creation.h"

#include <fmt/format.h>

#include <memory>
#include <system_error>

#include "persistence/world_creation.h"
#include "platform/thread.h"

namespace loam {
namespace {

constexpr std::string_view kDefaultPreset = "voxelmoor:normal";
constexpr std::string_view kDebugNamespace = "voxelmoor";
constexpr std::string_view kDebugPath = "debug_all_block_states";

}  // namespace

WorldCreation WorldCreation::make(std::string_view name) {
  WorldCreation creation;
  creation.name = TextField::make(name, kFieldLimit);
  creation.seed = TextField::make("", kFieldLimit);
  Result<ResourceId> preset = ResourceId::parse(kDefaultPreset);
  // The text is a constant of this program, so a parse failure is a programming error and not bad
  // input.
  if (!preset) fatal("built-in preset");
  creation.preset = std::move(*preset);
  return creation;
}

bool WorldCreation::is_debug_preset() const { return preset.ns == kDebugNamespace && preset.path == kDebugPath; }

// The debug preset outranks hardcore: with both chosen, the stored difficulty applies and can
// still be changed.
bool WorldCreation::difficulty_locked() const { return game_mode == CreationMode::Hardcore && !is_debug_preset(); }

std::uint8_t WorldCreation::effective_difficulty() const { return difficulty_locked() ? kHard : difficulty; }

// The order of the checks decides: debug allows commands even in hardcore, and hardcore refuses
// them even when `allow_commands` is 1. After that, 0 and 1 are the player's own choice, and any
// other value, such as `kFollowGameMode`, allows them in creative only.
bool WorldCreation::effective_allow_commands() const {
  if (is_debug_preset()) return true;
  if (game_mode == CreationMode::Hardcore) return false;
  if (allow_commands == 0 || allow_commands == 1) return allow_commands == 1;
  return game_mode == CreationMode::Creative;
}

bool WorldCreation::effective_structures() const { return !is_debug_preset() && generate_structures; }

bool WorldCreation::effective_bonus_chest() const {
  return !is_debug_preset() && game_mode != CreationMode::Hardcore && bonus_chest;
}

void WorldCreation::cycle_preset(std::span<const ResourceId> normal, std::span<const ResourceId> extended_list,
                                 bool extended, bool backwards) {
  const std::span<const ResourceId> list = extended ? extended_list : normal;
  if (list.empty()) return;
  const std::uint64_t n = list.size();
  // The index may stem from the other, longer list, so it is first brought into range: index 6 in
  // a list of 5 becomes 1, and a step forward gives 2.
  const std::uint64_t i = preset_index % n;
  // Adding n before subtracting keeps the unsigned value from wrapping. From 0 in a list of 5, a
  // step back gives (0 + 5 - 1) % 5 = 4.
  preset_index = backwards ? (i + n - 1) % n : (i + 1) % n;
  preset = list[preset_index];
}

// Points the index at the current preset, so that cycling goes on from there. If the list does not
// hold the preset, the index stays as it was.
void WorldCreation::find_preset_index(std::span<const ResourceId> normal) {
  for (std::size_t i = 0; i < normal.size(); ++i) {
    if (normal[i].ns == preset.ns && normal[i].path == preset.path) {
      preset_index = i;
      return;
    }
  }
}

std::optional<FolderAnswer> FolderProposal::answer_for(std::string_view name) const {
  if (!last_sent || *last_sent != name || !answer) return std::nullopt;
  return answer;
}

namespace world_creation {

Result<FolderProposal> start_folder_proposal(std::filesystem::path saves_folder, std::string fallback_name) {
  auto [request_sender, request_receiver] = unbounded_channel<FolderProposalRequest>();
  auto [answer_sender, answer_receiver] = unbounded_channel<FolderProposalAnswer>();
  struct WorkerInputs {
    Receiver<FolderProposalRequest> requests;
    Sender<FolderProposalAnswer> answers;
    std::filesystem::path saves;
    std::string fallback;
  };
  // The thread body must be copyable while the channel ends are not: they travel in one box that
  // only the worker opens.
  auto inputs = std::make_shared<WorkerInputs>(WorkerInputs{std::move(request_receiver), std::move(answer_sender),
                                                            std::move(saves_folder), std::move(fallback_name)});
  try {
    platform::spawn_program_worker(std::string(kWorkerThreadName), [inputs] {
      // Moving the contents out of the box lets the channel ends go away when the loop returns,
      // even if a copy of the lambda still keeps the box alive.
      WorkerInputs owned = std::move(*inputs);
      run_folder_proposal(std::move(owned.requests), std::move(owned.answers), owned.saves, owned.fallback);
    });
  } catch (const std::system_error& failure) {
    return fail(fmt::format("cannot start thread {}: {}", kWorkerThreadName, failure.what()));
  }
  // Reached only once the thread runs. The proposal owns the request sender, and dropping it is
  // what ends the worker's loop.
  FolderProposal proposal;
  proposal.requests = std::move(request_sender);
  proposal.answers = std::move(answer_receiver);
  return proposal;
}

void request_folder_proposal(FolderProposal& proposal, std::string_view name) {
  // An unchanged name is not sent again, whether its answer is pending, has arrived or was a
  // failure.
  if (proposal.last_sent && *proposal.last_sent == name) return;
  ++proposal.request_count;
  proposal.last_sent = std::string(name);
  // The old answer belongs to another name and must not show up under the new one.
  proposal.answer.reset();
  if (proposal.requests.send({proposal.request_count, std::string(name)})) {
    proposal.waiting = true;
  } else {
    proposal.waiting = false;
    // A failed send means the worker is gone, so the error is stored as the answer and nobody
    // waits for one that cannot come.
    proposal.answer = FolderAnswer{true, std::string(kWorkerStopped)};
  }
}

bool collect_folder_result(FolderProposal& proposal) {
  bool changed = false;
  while (true) {
    std::expected<FolderProposalAnswer, TryRecvError> received = proposal.answers.try_recv();
    if (!received) {
      // A lost worker matters only while an answer is outstanding; one that has already arrived is
      // kept.
      if (received.error() == TryRecvError::Disconnected && proposal.waiting) {
        proposal.waiting = false;
        proposal.answer = FolderAnswer{true, std::string(kWorkerStopped)};
        changed = true;
      }
      return changed;
    }
    // Answers to earlier names are dropped: with `request_count` at 3, answer 1 is skipped and the
    // screen goes on waiting for 3.
    if (received->number != proposal.request_count) continue;
    proposal.answer = FolderAnswer{received->failed, std::move(received->text)};
    proposal.waiting = false;
    changed = true;
  }
}

void run_folder_proposal(Receiver<FolderProposalRequest> requests, Sender<FolderProposalAnswer> answers,
                         const std::filesystem::path& saves_folder, std::string_view fallback_name) {
  // Sleeps until a name arrives. If requests 1, 2 and 3 are queued by then, a single answer
  // numbered 3 goes back.
  while (std::optional<FolderProposalRequest> request = requests.recv()) {
    // Only the newest name counts; older ones queued behind it are never looked at.
    while (std::expected<FolderProposalRequest, TryRecvError> newer = requests.try_recv()) request = std::move(*newer);
    Result<std::string> folder = saves::choose_folder(saves_folder, request->name, fallback_name);
    FolderProposalAnswer answer{request->number, !folder.has_value(),
                                folder ? std::move(*folder) : folder.error().to_string()};
    if (!answers.send(std::move(answer))) return;
  }
}

}  // namespace world_creation
}  // namespace loam
