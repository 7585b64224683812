/*
 * Turns an optional UUID text into one of 18 built-in skins and loads its image. The choice
 * depends on the text alone, so a UUID gets the same skin each time; the loader builds an asset
 * path from it, then decodes and checks the image.
 */
#include "gui/player_skin.h"

#include <fmt/format.h>

#include <string>

namespace loam {

namespace player_skin {

SkinChoice choose_skin(std::optional<std::string_view> uuid) {
  if (!uuid) return {};
  std::string digits;
  for (char ch : *uuid) {
    if (ch == '-') continue;
    const bool hex = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    if (!hex || digits.size() == 32) return {};
    digits.push_back(ch);
  }
  // The four 8-digit words below need exactly 32 digits.
  if (digits.size() != 32) return {};
  std::uint32_t mixed = 0;
  for (std::size_t word = 0; word < 4; ++word)
    mixed ^= static_cast<std::uint32_t>(std::stoul(digits.substr(word * 8, 8), nullptr, 16));
  // The XOR is read as signed, so its remainder can be negative and is shifted into 0..17:
  // 0xFFFFFFFF is -1, which gives 17, the wide skin at index 8.
  const std::int32_t r = ((static_cast<std::int32_t>(mixed) % 18) + 18) % 18;
  return {r < 9, static_cast<std::size_t>(r % 9)};
}

}  // namespace player_skin

Result<PlayerSkin> load_player_skins(const GameResources& resources, std::optional<std::string_view> uuid) {
  const auto choice = player_skin::choose_skin(uuid);
  const std::string path = fmt::format("assets/voxelmoor/textures/entity/player/{}/{}.png",
                                       choice.slim ? "slim" : "wide", player_skin::kSkinNames[choice.index]);
  const auto bytes = LOAM_TRY(resources.read_asset(path));
  if (!bytes) return fail(fmt::format("missing player skin {}", path));
  GuiImage image = LOAM_TRY(with_context(decode_png_rgba(*bytes, player_skin::kMaxSkinSide, player_skin::kMaxSkinBytes),
                                         [&] { return fmt::format("invalid player skin {}", path); }));
  if (image.width != image.height || image.width < 64 || image.width % 64 != 0) {
    return fail(fmt::format("invalid player skin dimensions in {}", path));
  }
  return PlayerSkin{std::move(image), choice.slim};
}

}  // namespace loam
