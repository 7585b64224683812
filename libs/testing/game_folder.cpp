/*
 * Collects the files of a fake game installation or of a pack in memory through chained setters,
 * and touches the disk only in the write methods. An installation is written in dependency order:
 * the JAR, then the asset objects and their index, then the version document, which quotes the
 * checksums of the JAR and the index. The write methods are const, so one builder can be written
 * to several folders and changed in between.
 */
#include "testing/game_folder.h"

#include <nlohmann/json.hpp>

#include "core/digest.h"
#include "testing/temp_dir.h"

namespace loam::testing {

GameFolderBuilder::GameFolderBuilder() = default;
GameFolderBuilder::~GameFolderBuilder() = default;
GameFolderBuilder::GameFolderBuilder(GameFolderBuilder&&) noexcept = default;
GameFolderBuilder& GameFolderBuilder::operator=(GameFolderBuilder&&) noexcept = default;
GameFolderBuilder::GameFolderBuilder(const GameFolderBuilder&) = default;
GameFolderBuilder& GameFolderBuilder::operator=(const GameFolderBuilder&) = default;

namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Resumes after the inserted text, so a replacement that contains the search text is not expanded
// again: "a" to "aa" turns "aba" into "aabaa" and stops.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string sha1_hex_of(std::span<const std::uint8_t> bytes) { return to_hex(sha1(bytes)); }
std::string sha1_hex_of(std::string_view text) { return sha1_hex_of(as_bytes(text)); }

GameFolderBuilder& GameFolderBuilder::client_entry(std::string name, std::string_view contents, ZipMethod method) {
  jar_.add(std::move(name), contents, method);
  return *this;
}

GameFolderBuilder& GameFolderBuilder::client_entry(std::string name, std::span<const std::uint8_t> contents,
                                                   ZipMethod method) {
  jar_.add(std::move(name), contents, method);
  return *this;
}

GameFolderBuilder& GameFolderBuilder::asset(std::string name, std::string_view contents) {
  assets_[std::move(name)] = std::string(contents);
  return *this;
}

GameFolderBuilder& GameFolderBuilder::version_json(std::optional<std::string> text) {
  version_json_ = std::move(text);
  return *this;
}

GameFolderBuilder& GameFolderBuilder::manifest_id(std::string id) {
  manifest_id_ = std::move(id);
  return *this;
}

GameFolderBuilder& GameFolderBuilder::manifest_sha1(std::string sha1) {
  manifest_sha1_ = std::move(sha1);
  return *this;
}

GameFolderBuilder& GameFolderBuilder::manifest_text(std::string text) {
  manifest_text_ = std::move(text);
  return *this;
}

GameFolderBuilder& GameFolderBuilder::jar_bytes(std::vector<std::uint8_t> bytes) {
  jar_bytes_ = std::move(bytes);
  return *this;
}

GameFolderBuilder& GameFolderBuilder::asset_index_id(std::string id) {
  asset_index_id_ = std::move(id);
  return *this;
}

GameFolderBuilder& GameFolderBuilder::without_asset_index() {
  asset_index_ = false;
  return *this;
}

std::string GameFolderBuilder::default_version_json() { return R"({"id":"26.3","world_version":5023})"; }

std::filesystem::path GameFolderBuilder::write(const std::filesystem::path& root) const {
  const auto version_folder = root / "versions" / "26.3";
  const auto jar_path = version_folder / "26.3.jar";
  // Given bytes win over the built archive: client entries and the version.json text are then
  // ignored.
  if (jar_bytes_) {
    std::filesystem::create_directories(version_folder);
    write_file(jar_path, *jar_bytes_);
  } else {
    // Adding version.json to a copy leaves the builder's own archive unchanged, so a second write
    // does not add the entry twice.
    ZipBuilder jar = jar_;
    if (version_json_) jar.add("version.json", *version_json_);
    jar.write(jar_path);
  }
  // Hashing the file as written covers both branches, so replaced JAR bytes also match the version
  // document unless manifest_sha1 or manifest_text says otherwise.
  const std::string jar_sha1 = sha1_hex_of(read_file(jar_path));

  // An explicit object, since a default JSON value would be dumped as null when there are no
  // assets.
  nlohmann::json objects = nlohmann::json::object();
  for (const auto& [name, contents] : assets_) {
    const std::string hash = sha1_hex_of(contents);
    objects[name] = {{"hash", hash}, {"size", contents.size()}};
    // The folder is the first two digits of the hash. Assets with equal contents share one object
    // file, while the index keeps a record for each name.
    if (asset_index_) write_file(root / "assets" / "objects" / hash.substr(0, 2) / hash, contents);
  }
  const std::string index = nlohmann::json{{"objects", objects}}.dump();
  // Taken from the same string that is written, and also when the index is left out, because the
  // version document still quotes it.
  const std::string index_sha1 = sha1_hex_of(index);
  if (asset_index_) {
    std::filesystem::create_directories(root / "assets" / "indexes");
    write_file(root / "assets" / "indexes" / (asset_index_id_ + ".json"), index);
  }

  std::string manifest;
  // A custom document takes nothing from manifest_id or manifest_sha1; its placeholders get the
  // computed checksums.
  if (manifest_text_) {
    manifest = *manifest_text_;
    replace_all(manifest, "{jar_sha1}", jar_sha1);
    replace_all(manifest, "{index_sha1}", index_sha1);
  } else {
    manifest =
        nlohmann::json{
            {"id", manifest_id_},
            {"downloads", {{"client", {{"sha1", manifest_sha1_.value_or(jar_sha1)}, {"size", 1}}}}},
            {"assetIndex", {{"id", asset_index_id_}, {"sha1", index_sha1}}},
        }
            .dump();
  }
  write_file(version_folder / "26.3.json", manifest);
  return root;
}

PackBuilder& PackBuilder::file(std::string entry, std::string_view contents) {
  return file(std::move(entry), as_bytes(contents));
}

PackBuilder& PackBuilder::file(std::string entry, std::span<const std::uint8_t> contents) {
  // Copies the bytes, so the caller's buffer may go away; a second call with the same entry
  // replaces the first.
  files_[std::move(entry)] = {contents.begin(), contents.end()};
  return *this;
}

PackBuilder& PackBuilder::metadata(std::string_view json) { return file("pack.tdmeta", json); }

std::filesystem::path PackBuilder::write_folder(const std::filesystem::path& folder) const {
  std::filesystem::create_directories(folder);
  for (const auto& [entry, contents] : files_) {
    std::filesystem::create_directories((folder / entry).parent_path());
    write_file(folder / entry, contents);
  }
  return folder;
}

std::filesystem::path PackBuilder::write_zip(const std::filesystem::path& file, ZipMethod method) const {
  ZipBuilder zip;
  for (const auto& [entry, contents] : files_) zip.add(entry, contents, method);
  zip.write(file);
  return file;
}

}  // namespace loam::testing
