#pragma once

#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace loam::recovery {

// The file in a world folder that names the save transaction a crash interrupted.
inline constexpr std::string_view kPendingMarkerName = ".voxelmoor-loam-pending";
// The folder in a world folder that holds the transaction folders with their backups.
inline constexpr std::string_view kBackupsFolderName = ".voxelmoor-loam-backups";

inline constexpr std::string_view kInterruptedSaveMessage =
    "an interrupted Voxelmoor Loam save needs recovery before this world can be opened";

// Refuses a world folder holding the pending marker (any entry of that name, a link or a folder
// included) with the kind `InterruptedWorldSave`. The marker's content is left to the recovery.
Result<void> pending_check(const std::filesystem::path& world_folder);

}  // namespace loam::recovery
