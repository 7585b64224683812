#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "platform/os_text.h"

namespace loam {

// The command line: the game folder and the resource packs to use, paths kept exactly as passed.
struct LaunchOptions {
  std::optional<std::filesystem::path> game_folder;  // "--voxelmoor-dir", at most once
  // "--resource-pack", repeatable, in command-line order; absent unless given, so never empty.
  std::optional<std::vector<std::filesystem::path>> resource_packs;

  // `arguments` come without the program path. The first bad argument ends the parsing.
  static Result<LaunchOptions> parse(std::span<const os_text::OsString> arguments);
};

}  // namespace loam
