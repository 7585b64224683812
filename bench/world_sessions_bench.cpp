// The memory the title keeps after worlds were played: the real program on a virtual display with the
// software Vulkan driver plays the meadow five times in one process, each time a few seconds and back
// through the game menu's Quit to Title, and the resident size is read at the title before the first
// world and after each. What a world held must go back once it is left: the fifth figure stays within
// 15% of the first. Where LOAM_BASELINE_PROGRAM names another build's program, it is measured the same
// way in the same run, for a figure beside its baseline.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/program_lifetime.h"
#include "bench/program_meadow.h"
#include "platform/testing/process.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

namespace fs = std::filesystem;

constexpr int kSessions = 5;

// After `kHelpers` of the lifetime scripts: the title's resident size in kB, at the start and after each
// session, one "<when> <kB>" line each in "$DIR/rss". The summary line on standard output says that a
// session's first chunks are in; $SETTLE seconds at the title let the workers of the world left end.
constexpr std::string_view kSessionsScript = R"SH(
RUN=0
start --voxelmoor-dir "$MEADOW" --resource-pack "$PACK"
rss_at_title() {
  wait_button 345 585 "title screen $1"
  sleep "$SETTLE"
  echo "$1 $(awk '/^VmRSS/ {print $2}' /proc/$P/status)" >>"$DIR/rss"
}
rss_at_title start
for RUN in $(seq 1 $SESSIONS); do
  click 400 340
  wait_button 190 645 "world list"
  xdotool mousemove --window "$(window)" 400 140 click --repeat 2 --delay 60 1
  wait_for '[ "$(grep -c "^Experimental unsaved world play" "$DIR/stdout")" -ge $RUN ]' "the meadow of session $RUN"
  sleep "$PLAY_SECONDS"
  alive || report "the program ended while playing session $RUN" 2
  game_menu "game menu of session $RUN"
  click 350 530
  rss_at_title $RUN
done
quit_game
)SH";

// The title's resident sizes in MB, the start's first; or why there are none.
std::expected<std::vector<double>, std::string> title_sizes(const fs::path& program) {
  testing::TempDir dir;
  bench::write_meadow(dir / "meadow", dir / "pack");
  const std::string env = fmt::format("MEADOW='{}' PACK='{}' SESSIONS={} PLAY_SECONDS=5 SETTLE=3",
                                      (dir / "meadow").string(), (dir / "pack").string(), kSessions);
  const testing::ProgramRuns run = testing::run_program_script(dir, kSessionsScript, env, 900, false, program);
  if (run.exit_code != 0) return std::unexpected(run.log + run.last_screen);
  std::vector<double> sizes;
  std::istringstream lines(testing::read_text(dir / "rss"));
  std::string when;
  double kib = 0;
  while (lines >> when >> kib) sizes.push_back(kib * 1024.0 / 1e6);
  if (sizes.size() != kSessions + 1) return std::unexpected("no resident size for every session:\n" + run.log);
  return sizes;
}

void report(benchmark::State& state, const std::vector<double>& sizes, std::string_view prefix) {
  state.counters[fmt::format("{}rss_MB_start", prefix)] = sizes[0];
  for (int session = 1; session <= kSessions; ++session)
    state.counters[fmt::format("{}rss_MB_after_{}", prefix, session)] = sizes[static_cast<std::size_t>(session)];
  state.counters[fmt::format("{}last_over_first_pct", prefix)] = (sizes[kSessions] / sizes[1] - 1.0) * 100.0;
}

void BM_TitleMemoryAfterFiveMeadowSessions(benchmark::State& state) {
  if (const auto missing = testing::missing_program_tools()) {
    state.SkipWithError(missing->c_str());
    return;
  }
  for (auto _ : state) {
    const auto sizes = title_sizes({});
    if (!sizes) {
      state.SkipWithError(sizes.error().c_str());
      return;
    }
    report(state, *sizes, "");
    if (const char* baseline = std::getenv("LOAM_BASELINE_PROGRAM"); baseline != nullptr && *baseline != '\0') {
      const auto before = title_sizes(baseline);
      if (!before) {
        state.SkipWithError(before.error().c_str());
        return;
      }
      report(state, *before, "baseline_");
    }
  }
}
BENCHMARK(BM_TitleMemoryAfterFiveMeadowSessions)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace loam
