#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "testing/zip_builder.h"

namespace loam::testing {

// Lower-case SHA-1 of a file's bytes, as the version document and the asset index write it.
std::string sha1_hex_of(std::span<const std::uint8_t> bytes);
std::string sha1_hex_of(std::string_view text);

// A synthetic Voxelmoor 26.3 installation: the version document, the client JAR with its "version.json"
// and chosen entries, and the asset index with SHA-1-named objects. By default everything is consistent;
// the setters break one thing at a time for failure tests.
//
//   GameFolderBuilder game;
//   game.client_entry("assets/voxelmoor/sounds.json", "{}").asset("voxelmoor/lang/en_us.json", "{}");
//   game.write(dir.path());
class GameFolderBuilder {
 public:
  // Out of line: compiled once rather than in every file that holds one.
  GameFolderBuilder();
  ~GameFolderBuilder();
  GameFolderBuilder(GameFolderBuilder&&) noexcept;
  GameFolderBuilder& operator=(GameFolderBuilder&&) noexcept;
  GameFolderBuilder(const GameFolderBuilder&);
  GameFolderBuilder& operator=(const GameFolderBuilder&);

  GameFolderBuilder& client_entry(std::string name, std::string_view contents, ZipMethod method = ZipMethod::Deflated);
  GameFolderBuilder& client_entry(std::string name, std::span<const std::uint8_t> contents,
                                  ZipMethod method = ZipMethod::Deflated);
  // An object of the asset index ("voxelmoor/sounds.json"), stored under its SHA-1.
  GameFolderBuilder& asset(std::string name, std::string_view contents);

  // The text of "version.json" inside the JAR; none leaves it out.
  GameFolderBuilder& version_json(std::optional<std::string> text);
  GameFolderBuilder& manifest_id(std::string id);
  // The checksum written into the version document instead of the JAR's own.
  GameFolderBuilder& manifest_sha1(std::string sha1);
  // The whole version document; "{jar_sha1}" and "{index_sha1}" are replaced by the real checksums.
  GameFolderBuilder& manifest_text(std::string text);
  // The JAR file's bytes instead of a built ZIP.
  GameFolderBuilder& jar_bytes(std::vector<std::uint8_t> bytes);
  GameFolderBuilder& asset_index_id(std::string id);
  // Leaves the asset index and its objects out (the version document still names it).
  GameFolderBuilder& without_asset_index();

  // Writes the installation below `root` and returns `root`.
  std::filesystem::path write(const std::filesystem::path& root) const;

  static std::string default_version_json();

 private:
  ZipBuilder jar_;
  std::optional<std::string> version_json_ = default_version_json();
  std::string manifest_id_ = "26.3";
  std::optional<std::string> manifest_sha1_;
  std::optional<std::string> manifest_text_;
  std::optional<std::vector<std::uint8_t>> jar_bytes_;
  std::string asset_index_id_ = "26";
  bool asset_index_ = true;
  std::map<std::string, std::string> assets_;
};

// The files of one resource or data pack, written as a folder or as a ZIP file:
//   PackBuilder().metadata(R"({"pack":{"description":""}})").file("data/voxelmoor/recipe/x.json", "{}")
//       .write_zip(dir / "world/datapacks/extra.zip");
class PackBuilder {
 public:
  PackBuilder& file(std::string entry, std::string_view contents);
  PackBuilder& file(std::string entry, std::span<const std::uint8_t> contents);
  // "pack.tdmeta" at the top of the pack.
  PackBuilder& metadata(std::string_view json);

  std::filesystem::path write_folder(const std::filesystem::path& folder) const;
  std::filesystem::path write_zip(const std::filesystem::path& file, ZipMethod method = ZipMethod::Deflated) const;

 private:
  std::map<std::string, std::vector<std::uint8_t>> files_;
};

}  // namespace loam::testing
