#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/ascii.h"
#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "persistence/pending_marker.h"
#include "persistence/recovery.h"
#include "platform/stdio_file.h"

namespace {

namespace fs = std::filesystem;
using loam::recovery::FileOperations;

// The system's file operations without the flush to disk, which only makes a run wait on the disk: the
// harness asks what the recovery leaves in the folder, not whether it survives a power cut.
class QuickOperations final : public FileOperations {
 public:
  loam::Result<std::pair<loam::platform::File, fs::path>> create_temp_file(const fs::path& folder,
                                                                           std::string_view prefix) override {
    return system().create_temp_file(folder, prefix);
  }
  loam::Result<void> write_all(loam::platform::File& file, std::span<const std::uint8_t> bytes) override {
    return system().write_all(file, bytes);
  }
  loam::Result<void> flush_to_disk(loam::platform::File&) override { return {}; }
  loam::Result<void> rename_replace(const fs::path& from, const fs::path& to) override {
    return system().rename_replace(from, to);
  }
  loam::Result<void> rename_no_replace(const fs::path& from, const fs::path& to) override {
    return system().rename_no_replace(from, to);
  }
  loam::Result<void> remove_file(const fs::path& path) override { return system().remove_file(path); }

 private:
  static FileOperations& system() { return loam::recovery::system_file_operations(); }
};

// The quick operations, failing from the `stop_at`-th step on: a crash of the recovery at that step, as
// far as the folder can tell.
class StoppingOperations final : public FileOperations {
 public:
  explicit StoppingOperations(std::size_t stop_at) : stop_at_(stop_at) {}

  loam::Result<std::pair<loam::platform::File, fs::path>> create_temp_file(const fs::path& folder,
                                                                           std::string_view prefix) override {
    if (stop()) return loam::fail("stopped");
    return quick_.create_temp_file(folder, prefix);
  }
  loam::Result<void> write_all(loam::platform::File& file, std::span<const std::uint8_t> bytes) override {
    if (stop()) return loam::fail("stopped");
    return quick_.write_all(file, bytes);
  }
  loam::Result<void> flush_to_disk(loam::platform::File& file) override {
    if (stop()) return loam::fail("stopped");
    return quick_.flush_to_disk(file);
  }
  loam::Result<void> rename_replace(const fs::path& from, const fs::path& to) override {
    if (stop()) return loam::fail("stopped");
    return quick_.rename_replace(from, to);
  }
  loam::Result<void> rename_no_replace(const fs::path& from, const fs::path& to) override {
    if (stop()) return loam::fail("stopped");
    return quick_.rename_no_replace(from, to);
  }
  loam::Result<void> remove_file(const fs::path& path) override {
    if (stop()) return loam::fail("stopped");
    return quick_.remove_file(path);
  }

 private:
  bool stop() { return steps_++ >= stop_at_; }

  QuickOperations quick_;
  std::size_t stop_at_;
  std::size_t steps_ = 0;
};

// A name of the input that stays inside the world folder on every system.
bool plain_relative(std::string_view name) { return name.size() <= 200 && loam::is_plain_relative_path(name); }

struct WorldFile {
  std::string name;
  std::string contents;
};

// The world folder emptied and filled with the input's files. A file that cannot be placed (its folder is
// a file of the input) is left out, as a world the saver never wrote it into.
void fill(const fs::path& world, const std::vector<WorldFile>& files) {
  std::error_code ignored;
  fs::remove_all(world, ignored);
  fs::create_directories(world, ignored);
  for (const WorldFile& file : files) {
    const fs::path path = world / fs::path(file.name);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) continue;
    std::FILE* out = loam::platform::open_stdio(path, "wb");
    if (out == nullptr) continue;
    std::fwrite(file.contents.data(), 1, file.contents.size(), out);
    std::fclose(out);
  }
}

// Every regular file of the world with its contents, without the session lock and the temporary files
// an interrupted step may leave.
std::map<std::string, std::string> snapshot(const fs::path& world) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(world, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file()) continue;
    const std::string name = it->path().filename().string();
    if (name == "session.lock" || name.starts_with(loam::recovery::kRestorePrefix) ||
        name.starts_with(loam::recovery::kRecordPrefix)) {
      continue;
    }
    std::FILE* in = loam::platform::open_stdio(it->path(), "rb");
    std::string contents;
    if (in != nullptr) {
      char buffer[4096];
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) contents.append(buffer, got);
      std::fclose(in);
    }
    files.emplace(fs::relative(it->path(), world).generic_string(), std::move(contents));
  }
  return files;
}

bool marker_present(const fs::path& world) {
  std::error_code error;
  return fs::symlink_status(world / loam::recovery::kPendingMarkerName, error).type() != fs::file_type::not_found;
}

// The input's parts (cut at the seed separator) as the world's files; a part without a path line, or
// whose path leaves the world, is dropped.
std::vector<WorldFile> world_files(std::span<const std::uint8_t> input) {
  std::vector<WorldFile> files;
  for (const auto part : loam::fuzz::split(input, loam::fuzz::kPartSeparator, 32)) {
    const std::string text = loam::fuzz::text_of(part);
    const std::size_t newline = text.find('\n');
    if (newline == std::string::npos || !plain_relative(std::string_view(text).substr(0, newline))) continue;
    files.push_back({text.substr(0, newline), text.substr(newline + 1)});
  }
  return files;
}

// Past the set-up when the marker names a transaction folder the input holds a manifest for.
bool names_its_manifest(const std::vector<WorldFile>& files) {
  for (const WorldFile& marker : files) {
    if (marker.name != loam::recovery::kPendingMarkerName) continue;
    const std::string manifest = std::string(loam::recovery::kBackupsFolderName) + "/" + marker.contents + "/" +
                                 std::string(loam::recovery::kManifestName);
    for (const WorldFile& file : files) {
      if (file.name == manifest) return true;
    }
  }
  return false;
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR([](std::span<const std::uint8_t> input) { return names_its_manifest(world_files(input)); })

// The input's parts (cut at the seed separator) are the files of a world a save left unfinished, each its
// path inside the world on the first line and its contents below: the pending marker, the transaction's
// manifest, completion record and backups, and the world's own files. The world is recovered, then opened
// through the recovery as play start opens it. What the recovery does must hold up: once it succeeds the
// marker is gone and opening the world finds nothing pending; when it fails the marker stays, and so it
// does when the opening tries again and fails; and a recovery stopped at any step, then run again, leaves
// the world as one uninterrupted run does.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path root = [] {
    const fs::path made = loam::fuzz::scratch() / "recovery";
    fs::create_directories(made);
    return fs::canonical(made);
  }();
  static QuickOperations quick;
  loam::fuzz::begin_input();
  const std::vector<WorldFile> files = world_files(loam::fuzz::bytes(data, size));
  if (names_its_manifest(files)) loam::fuzz::reached_reader();

  const fs::path whole = root / "whole";
  fill(whole, files);
  const bool pending = marker_present(whole);
  const auto outcome = loam::recover_interrupted_save(whole, quick);
  if (!outcome) {
    if (pending && !marker_present(whole)) std::abort();
    const auto retried = loam::open_world_with_recovery(whole);
    if (!retried && pending && !marker_present(whole)) std::abort();
    return 0;
  }
  if (marker_present(whole)) std::abort();
  const auto again = loam::open_world_with_recovery(whole);
  if (!again || *again != loam::RecoveryOutcome::NothingPending) std::abort();
  if (*outcome == loam::RecoveryOutcome::NothingPending) return 0;

  // The same world recovered by a run that stops at one step (chosen by the input), then by a whole run.
  const fs::path stopped = root / "stopped";
  fill(stopped, files);
  StoppingOperations stopping(size % 16);
  (void)loam::recover_interrupted_save(stopped, stopping);
  const auto finished = loam::recover_interrupted_save(stopped, quick);
  if (!finished || marker_present(stopped) || snapshot(stopped) != snapshot(whole)) std::abort();
  return 0;
}
