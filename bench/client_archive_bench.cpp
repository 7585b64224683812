// ClientArchive::open hashes the whole client JAR before parsing it; this measures that pass over a 30 MB
// archive next to the system's `sha1sum` of the same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "resources/client_archive.h"
#include "testing/game_folder.h"
#include "testing/temp_dir.h"

namespace {

// Builds one archive of pseudo-random bytes on first use, then times two readers of it: the
// in-process open and a `sha1sum` child process. Both ask for the installation before their timed
// loop starts, so writing the archive is not measured, and both report bytes against the same
// constant, so their rates compare directly.
constexpr std::size_t kArchiveBytes = 30 * 1000 * 1000;
constexpr std::size_t kEntryBytes = 256 * 1024;

const loam::testing::TempDir& installation() {
  static const loam::testing::TempDir* dir = [] {
    auto* made = new loam::testing::TempDir();
    loam::testing::GameFolderBuilder game;
    std::mt19937_64 random(26);
    std::vector<std::uint8_t> bytes(kEntryBytes);
    // The test looks at an entry's start offset, so the last entry is written whole: 115 entries
    // of 262,144 bytes, 30,146,560 in all.
    for (std::size_t i = 0; i * kEntryBytes < kArchiveBytes; ++i) {
      for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
      // Stored entries are not compressed, so the JAR on disk is as large as its contents.
      game.client_entry("assets/voxelmoor/blob" + std::to_string(i) + ".bin", bytes, loam::testing::ZipMethod::Stored);
    }
    game.write(made->path());
    return made;
  }();
  return *dir;
}

void BM_ClientArchiveOpen(benchmark::State& state) {
  const loam::GameFolder folder{installation().path()};
  for (auto _ : state) {
    auto archive = loam::ClientArchive::open(folder);
    if (!archive) state.SkipWithError(archive.error().to_string().c_str());
    benchmark::DoNotOptimize(archive);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArchiveBytes));
}
BENCHMARK(BM_ClientArchiveOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha1sumOfTheSameFile(benchmark::State& state) {
  const std::string command = "sha1sum '" + (installation() / "versions/26.3/26.3.jar").string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sha1sum failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArchiveBytes));
}
// Wall-clock time is needed because the hashing runs in a child process, whose work this process's
// CPU time leaves out.
BENCHMARK(BM_Sha1sumOfTheSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
