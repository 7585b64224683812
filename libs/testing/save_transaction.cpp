/*
 * Builder calls add records to lists in memory and write backups and world files as they go.
 * manifest_json turns the lists into JSON text, and finish stores that text beside the backups.
 * One counter numbers the backups, so the order of the calls decides which content gets which file
 * name. Calls chain by reference, and staged changes the file record added last, so it must follow
 * replaced or created.
 */
#include "testing/save_transaction.h"

#include <fmt/format.h>

#include <span>

#include "core/digest.h"
#include "testing/temp_dir.h"

namespace loam::testing {
namespace {

namespace fs = std::filesystem;

// Escapes just quotes and backslashes, so the text must hold no control characters such as line
// breaks if the JSON is to be valid.
std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + '"';
}

std::string optional_text(const std::optional<std::string>& text) { return text ? json_string(*text) : "null"; }

template <typename T, typename Format>
std::string json_list(const std::vector<T>& items, Format format) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += std::string(i ? ", " : "") + format(items[i]);
  return out + "]";
}

void put(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  write_file(path, content);
}

}  // namespace

std::string sha256_hex(std::string_view content) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  return to_hex(sha256(bytes));
}

SaveTransactionBuilder::SaveTransactionBuilder(fs::path world, std::string name, std::uint32_t version)
    : world_(std::move(world)), name_(std::move(name)), version_(version) {
  fs::create_directories(folder());
}

fs::path SaveTransactionBuilder::folder() const { return world_ / ".voxelmoor-loam-backups" / name_; }
fs::path SaveTransactionBuilder::marker() const { return world_ / ".voxelmoor-loam-pending"; }

// The counter goes up first, so the first backup is files/b1. The returned path is relative to
// folder(), and the manifest records it in that form.
std::string SaveTransactionBuilder::add_backup(std::string_view content) {
  std::string relative = fmt::format("files/b{}", ++backups_);
  put(folder() / relative, content);
  return relative;
}

SaveTransactionBuilder& SaveTransactionBuilder::replaced(std::string target, std::string before, std::string after,
                                                         std::optional<std::string> now) {
  put(world_ / target, now.value_or(after));
  files_.push_back({std::move(target), add_backup(before), sha256_hex(before), sha256_hex(after), std::nullopt});
  return *this;
}

SaveTransactionBuilder& SaveTransactionBuilder::created(std::string target, std::string after,
                                                        std::optional<std::string> now) {
  if (now) put(world_ / target, *now);
  // The empty backup and original become null in the manifest, as there is no earlier content.
  files_.push_back({std::move(target), std::nullopt, std::nullopt, sha256_hex(after), std::nullopt});
  return *this;
}

SaveTransactionBuilder& SaveTransactionBuilder::staged(std::string stage, std::optional<std::string> content) {
  if (content) put(world_ / stage, *content);
  // back() needs at least one record in files_; dependency and deleted calls in between do not
  // change which record is meant.
  files_.back().stage = std::move(stage);
  return *this;
}

SaveTransactionBuilder& SaveTransactionBuilder::dependency(std::string target, std::string content) {
  put(world_ / target, content);
  dependencies_.push_back({std::move(target), add_backup(content), sha256_hex(content)});
  return *this;
}

SaveTransactionBuilder& SaveTransactionBuilder::deleted(std::string target, std::string content,
                                                        std::optional<std::string> now) {
  if (now) put(world_ / target, *now);
  // Backup and digest come from content even when now holds other text, so the world can differ
  // from the record.
  deletions_.push_back({std::move(target), add_backup(content), sha256_hex(content)});
  return *this;
}

SaveTransactionBuilder& SaveTransactionBuilder::absent_dependency(std::string path) {
  absent_dependencies_.push_back(std::move(path));
  return *this;
}

SaveTransactionBuilder& SaveTransactionBuilder::absent_directory(std::string path) {
  absent_directories_.push_back(std::move(path));
  return *this;
}

std::string SaveTransactionBuilder::manifest_json() const {
  const auto file = [](const File& f) {
    // fmt reads doubled braces as literal ones; each {} slot takes text that is already quoted, or
    // a bare null.
    return fmt::format(R"({{"target": {}, "backup": {}, "original": {}, "replacement": {}, "stage": {}}})",
                       json_string(f.target), optional_text(f.backup), optional_text(f.original),
                       json_string(f.replacement), optional_text(f.stage));
  };
  const auto dependency = [](const Dependency& d) {
    return fmt::format(R"({{"target": {}, "backup": {}, "original": {}}})", json_string(d.target),
                       json_string(d.backup), json_string(d.original));
  };
  const auto text = [](const std::string& s) { return json_string(s); };
  // Deletions have the same three fields as dependencies, so they share that formatter. An empty
  // list comes out as [].
  return fmt::format(
      R"({{"version": {}, "files": {}, "dependencies": {}, "absent_dependencies": {}, "absent_directories": {}, "deletions": {}}})",
      version_, json_list(files_, file), json_list(dependencies_, dependency), json_list(absent_dependencies_, text),
      json_list(absent_directories_, text), json_list(deletions_, dependency));
}

void SaveTransactionBuilder::finish(std::optional<std::string> manifest) const {
  put(folder() / "transaction.json", manifest.value_or(manifest_json()));
  // The marker holds just the folder's name, such as transaction-1, not its path.
  put(marker(), name_);
}

}  // namespace loam::testing
