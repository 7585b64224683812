#pragma once

// The built-in player skins, one chosen by the player's UUID.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/error.h"
#include "gui/gui_image.h"
#include "gui/gui_sprite.h"
#include "resources/game_resources.h"

namespace loam {

// One of the built-in player skins (read by `load_player_skins`): a square image whose side is a
// multiple of 64, and the arm model it is drawn with.
struct PlayerSkin {
  GuiImage image;
  bool slim = false;
};

namespace player_skin {

// The nine built-in skins; each exists in the folders "wide" and "slim". Their order decides which
// UUID wears which skin, and position 6 is the skin of a player without a UUID.
inline constexpr std::array<std::string_view, 9> kSkinNames = {"ash",   "birch", "cedar", "elm",   "fern",
                                                               "hazel", "moss",  "reed",  "sorrel"};
inline constexpr std::size_t kDefaultSkin = 6;
inline constexpr std::uint32_t kMaxSkinSide = 4096;
inline constexpr std::uint64_t kMaxSkinBytes = 64 * 1024 * 1024;

struct SkinChoice {
  bool slim = true;
  std::size_t index = kDefaultSkin;
};

// The skin of a UUID text (hyphens ignored, 32 hexadecimal digits); the default for none or a bad one.
SkinChoice choose_skin(std::optional<std::string_view> uuid);

}  // namespace player_skin

Result<PlayerSkin> load_player_skins(const GameResources& resources, std::optional<std::string_view> uuid);

}  // namespace loam
