#pragma once

// The saved worlds of the select-world screen, read off the window thread: the scan of the saves
// folder, the one folder picked in the chooser, and the reading of one world folder.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/channel.h"
#include "gui/gui_image.h"
#include "persistence/nbt_tag.h"

namespace loam {

// One saved world of the world list.
struct WorldEntry {
  std::optional<std::int64_t> last_played;
  std::filesystem::path folder;
  std::string display_name;
  std::optional<GuiImage> icon;
  // Present exactly when "level.dat" could be read.
  std::optional<std::int32_t> data_version;
  // Another program (or another copy of this one) holds the world's `session.lock`.
  bool in_use = false;
};

// The whole sorted list of a saves scan.
struct WorldListScanned {
  std::vector<WorldEntry> worlds;
};
// A picked folder: no entry when it holds no "level.dat".
struct WorldListChosen {
  std::optional<WorldEntry> world;
};
using WorldListMessage = std::variant<WorldListScanned, WorldListChosen>;

namespace world_list {

// A hostile or broken icon can take at most this much memory.
inline constexpr std::uint32_t kMaxIconSide = 512;
inline constexpr std::uint64_t kMaxIconBytes = 2 * 1024 * 1024;

// Lists "saves" of the game folder and sends one `WorldListScanned` message; a failed send is ignored.
void scan(const std::filesystem::path& game_folder, Sender<WorldListMessage> reply);
// Reads the picked folder and sends one `WorldListChosen` message; a failed send is ignored.
void read_chosen(std::filesystem::path folder, Sender<WorldListMessage> reply);
// Never fails: each part that is missing or unreadable only leaves its fields absent.
WorldEntry read_entry(std::filesystem::path folder);
// Newest first, a missing time as 0; equal times by folder name in UTF-16 code units.
void sort(std::vector<WorldEntry>& worlds);
// `LastPlayed` of any numeric tag as signed 64 bits; none for any other tag.
std::optional<std::int64_t> last_played_of(const NbtTag& tag);

}  // namespace world_list
}  // namespace loam
