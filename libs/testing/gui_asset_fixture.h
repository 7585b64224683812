#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testing/game_folder.h"

namespace loam::testing {

// Everything the GUI asset loader reads, at the smallest sizes it accepts: every GUI, HUD, container,
// block and entity image in the client archive (1 by 1 unless a minimum applies), the ASCII and
// non-Latin font sheets with "default.json", an English language file, the player skins, two trim
// documents, and as asset index objects the panorama, "unifont.json" with its archive, "pack.tdmeta"
// offering en_us and de_de, and the German language file. Tests replace or remove single files:
//
//   GuiAssetFixture fixture;
//   fixture.client_png("assets/voxelmoor/textures/font/ascii.png", 127, 128).remove_client(path);
//   const auto root = fixture.write(dir.path());
class GuiAssetFixture {
 public:
  GuiAssetFixture();

  GuiAssetFixture& client(std::string path, std::string_view contents);
  GuiAssetFixture& client(std::string path, std::span<const std::uint8_t> contents);
  // An opaque white PNG of the given size in the client archive.
  GuiAssetFixture& client_png(std::string path, std::uint32_t width, std::uint32_t height);
  GuiAssetFixture& remove_client(std::string_view path);
  GuiAssetFixture& asset(std::string name, std::string_view contents);
  GuiAssetFixture& asset(std::string name, std::span<const std::uint8_t> contents);
  GuiAssetFixture& remove_asset(std::string_view name);

  const std::map<std::string, std::vector<std::uint8_t>>& client_entries() const { return client_; }
  const std::map<std::string, std::string>& assets() const { return assets_; }

  // Adds the files to a game folder that a test has set up further.
  void add_to(GameFolderBuilder& game) const;
  // Writes a complete game folder below `root` and returns `root`.
  std::filesystem::path write(const std::filesystem::path& root) const;

 private:
  std::map<std::string, std::vector<std::uint8_t>> client_;
  std::map<std::string, std::string> assets_;
};

// The path of every image the loader reads from the client archive, with its smallest accepted size.
struct FixtureImage {
  std::string path;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};
std::vector<FixtureImage> gui_fixture_images();

// One unihex line: the code point in four or more hexadecimal digits, a colon and the 16 rows.
std::string unihex_line(std::uint32_t code, std::span<const std::uint32_t> rows, std::uint32_t width);
// About `bytes` of 16-pixel unihex lines for consecutive code points from U+0100, every glyph inked.
std::string unihex_text(std::size_t bytes);
// A unifont archive of the given entries (name to text).
std::vector<std::uint8_t> unifont_zip(const std::map<std::string, std::string>& entries);

}  // namespace loam::testing
