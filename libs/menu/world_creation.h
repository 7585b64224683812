#pragma once

// The create-world screen's state: what the player typed and chose, the rules by which hardcore and
// the debug preset force the shown values, the preset cycling, and the "world-folder-proposal"
// worker that names the save folder the typed title would get.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/channel.h"
#include "core/error.h"
#include "gui/text_field.h"
#include "resources/resource_id.h"

namespace loam {

// The mode a new world is created in, in the order the button cycles through. Hardcore is a world
// setting beside the player's game mode, so this is not a `GameMode`.
enum class CreationMode : std::uint8_t { Survival = 0, Hardcore = 1, Creative = 2 };

struct WorldCreation {
  static constexpr std::size_t kFieldLimit = 32;
  static constexpr std::uint8_t kFollowGameMode = 2;
  static constexpr std::uint8_t kHard = 3;

  TextField name;
  TextField seed;
  ResourceId preset;
  std::uint64_t preset_index = 0;
  bool generate_structures = true;
  bool bonus_chest = false;
  CreationMode game_mode = CreationMode::Survival;
  std::uint8_t allow_commands = kFollowGameMode;
  std::uint8_t difficulty = 2;

  static WorldCreation make(std::string_view name);

  bool is_debug_preset() const;
  bool difficulty_locked() const;
  std::uint8_t effective_difficulty() const;
  bool effective_allow_commands() const;
  bool effective_structures() const;
  bool effective_bonus_chest() const;
  // Steps through the extended list when `extended`, else the normal one; an empty list does nothing.
  void cycle_preset(std::span<const ResourceId> normal, std::span<const ResourceId> extended_list, bool extended,
                    bool backwards);
  void find_preset_index(std::span<const ResourceId> normal);
};

struct FolderProposalRequest {
  std::uint64_t number = 0;
  std::string name;
};

// The worker's answer: the proposed folder name, or the error text with its whole context chain.
struct FolderProposalAnswer {
  std::uint64_t number = 0;
  bool failed = false;
  std::string text;
};

struct FolderAnswer {
  bool failed = false;
  std::string text;
  friend bool operator==(const FolderAnswer&, const FolderAnswer&) = default;
};

struct FolderProposal {
  Sender<FolderProposalRequest> requests;
  Receiver<FolderProposalAnswer> answers;
  std::optional<FolderAnswer> answer;
  std::optional<std::string> last_sent;
  std::uint64_t request_count = 0;
  bool waiting = false;

  // The answer for `name` when it is the name last sent and its answer has arrived.
  std::optional<FolderAnswer> answer_for(std::string_view name) const;
};

namespace world_creation {

inline constexpr std::string_view kWorkerStopped = "World folder worker stopped";
inline constexpr std::string_view kWorkerThreadName = "world-folder-proposal";

Result<FolderProposal> start_folder_proposal(std::filesystem::path saves_folder, std::string fallback_name);
void request_folder_proposal(FolderProposal& proposal, std::string_view name);
// Takes every answer that has arrived, without waiting; true when `answer` changed.
bool collect_folder_result(FolderProposal& proposal);
// The worker's loop: the newest queued request only, one answer each, until either side is gone.
void run_folder_proposal(Receiver<FolderProposalRequest> requests, Sender<FolderProposalAnswer> answers,
                         const std::filesystem::path& saves_folder, std::string_view fallback_name);

}  // namespace world_creation
}  // namespace loam
