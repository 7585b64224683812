// The time from a click on "Quit Game" to the end of the real program, every thread joined, on a
// virtual display with the software Vulkan driver; beside it the same shell's timing of a sleeping
// child ended by a signal, which is what the measurement itself costs. Where the Windows build names its
// program, the same quits of the Windows program under Wine: about two seconds there, nearly all of them
// spent by Wine destroying the menu's window on a virtual display that has no window manager.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <numeric>

#include "app/tests/program_lifetime.h"
#include "testing/temp_dir.h"

namespace {

constexpr int kRuns = 10;

void report(benchmark::State& state, const std::vector<std::int64_t>& ms, std::string_view prefix) {
  if (ms.empty()) return;
  const double mean =
      static_cast<double>(std::accumulate(ms.begin(), ms.end(), std::int64_t{0})) / static_cast<double>(ms.size());
  state.counters[std::string(prefix) + "_mean_ms"] = mean;
  state.counters[std::string(prefix) + "_max_ms"] = static_cast<double>(*std::max_element(ms.begin(), ms.end()));
}

void BM_QuitGameToExit(benchmark::State& state) {
  if (const auto missing = loam::testing::missing_program_tools()) {
    state.SkipWithError(missing->c_str());
    return;
  }
  for (auto _ : state) {
    loam::testing::TempDir program_dir;
    const loam::testing::ProgramRuns program = loam::testing::run_program_script(
        program_dir, loam::testing::kQuitLoopScript, "RUNS=" + std::to_string(kRuns), 600, false);
    loam::testing::TempDir baseline_dir;
    const loam::testing::ProgramRuns baseline = loam::testing::run_program_script(
        baseline_dir, loam::testing::kQuitBaselineScript, "RUNS=" + std::to_string(kRuns), 120, false);
    if (program.exit_code != 0) {
      state.SkipWithError(program.log.c_str());
      return;
    }
    report(state, loam::testing::quit_milliseconds(program.times), "quit");
    report(state, loam::testing::quit_milliseconds(baseline.times), "baseline");
    // The Windows program under Wine, where the Windows build names it (LOAM_WINDOWS_PROGRAM, LOAM_WINE).
    if (std::getenv("LOAM_WINDOWS_PROGRAM") == nullptr) continue;
    loam::testing::TempDir wine_dir;
    const loam::Result<std::filesystem::path> launcher = loam::testing::write_wine_launcher(wine_dir);
    if (!launcher) {
      state.SkipWithError(launcher.error().to_string().c_str());
      return;
    }
    const loam::testing::ProgramRuns wine = loam::testing::run_program_script(
        wine_dir, loam::testing::kQuitLoopScript, "RUNS=" + std::to_string(kRuns), 900, false, *launcher);
    if (wine.exit_code != 0) {
      state.SkipWithError(wine.log.c_str());
      return;
    }
    report(state, loam::testing::quit_milliseconds(wine.times), "wine_quit");
  }
}
BENCHMARK(BM_QuitGameToExit)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
