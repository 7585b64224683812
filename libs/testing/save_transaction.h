#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loam::testing {

// The SHA-256 of `content` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view content);

// Builds the state a saver leaves in a world folder when it stops in the middle of a transaction:
// the world files as written so far, the transaction folder with its backups and manifest, and the
// pending marker. Each call writes its files at once; `finish` writes the manifest and the marker.
class SaveTransactionBuilder {
 public:
  SaveTransactionBuilder(std::filesystem::path world, std::string name = "transaction-1", std::uint32_t version = 14);

  // A world file the transaction rewrote from `before` to `after`; the world holds `now` (by
  // default `after`, as if the rewrite had happened).
  SaveTransactionBuilder& replaced(std::string target, std::string before, std::string after,
                                   std::optional<std::string> now = std::nullopt);
  // A world file the transaction created with `after`; the world holds `now` (none: not yet written).
  SaveTransactionBuilder& created(std::string target, std::string after, std::optional<std::string> now);
  // Gives the last file record a staging file, written to the world with `content` unless none.
  SaveTransactionBuilder& staged(std::string stage, std::optional<std::string> content);
  // A world file the transaction relied on, unchanged, with its backup.
  SaveTransactionBuilder& dependency(std::string target, std::string content);
  // An external chunk file the transaction deleted; the world holds `now` (none: deleted).
  SaveTransactionBuilder& deleted(std::string target, std::string content,
                                  std::optional<std::string> now = std::nullopt);
  SaveTransactionBuilder& absent_dependency(std::string path);
  SaveTransactionBuilder& absent_directory(std::string path);

  // The manifest text of what was added so far.
  std::string manifest_json() const;
  // Writes `manifest_json()` (or `manifest` when given) and the pending marker.
  void finish(std::optional<std::string> manifest = std::nullopt) const;

  const std::filesystem::path& world() const { return world_; }
  std::filesystem::path folder() const;
  std::filesystem::path marker() const;

 private:
  struct File {
    std::string target;
    std::optional<std::string> backup;
    std::optional<std::string> original;
    std::string replacement;
    std::optional<std::string> stage;
  };
  struct Dependency {
    std::string target;
    std::string backup;
    std::string original;
  };

  std::string add_backup(std::string_view content);

  std::filesystem::path world_;
  std::string name_;
  std::uint32_t version_;
  std::vector<File> files_;
  std::vector<Dependency> dependencies_;
  std::vector<Dependency> deletions_;
  std::vector<std::string> absent_dependencies_;
  std::vector<std::string> absent_directories_;
  int backups_ = 0;
};

}  // namespace loam::testing
