// The Windows program under Wine on each of its back ends, one after the other in one run: the title's
// time from the start, its resident size once settled and the most it held on the way, then the time
// from the double click on the meadow in the world list until its first chunks are in, and the most the
// program held by then. Direct3D 12 runs over the lavapipe of Debian 12's backports (LOAM_WINE_LAVAPIPE),
// which binds its descriptor tables; Vulkan over Debian 12's own lavapipe, where the Direct3D 12 device
// is refused by its check draw and the program goes on to Vulkan, as it does for a player. Where
// LOAM_BASELINE_PROGRAM names another Windows build's program, it runs the same way on the backports
// lavapipe in the same run; so does LOAM_VULKAN_PROGRAM, a build with Direct3D 12 left out, for Vulkan
// over the same driver.
// Run by scripts/bench-windows, which names the Windows build, Wine and a prefix of its own.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "app/tests/program_lifetime.h"
#include "app/tests/program_title.h"
#include "bench/program_meadow.h"
#include "platform/testing/process.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

namespace fs = std::filesystem;

// One "<name> <value>" line a figure in "$DIR/figures". Under Wine the program is not the script's
// child ($P runs cmd, which starts it): it is the process of the program's image whose environment
// names this run's folder.
constexpr std::string_view kOpenMeadowScript = R"SH(
export VK_ICD_FILENAMES="$ICD"
[ -z "$ICD_LIB" ] || export LD_LIBRARY_PATH="$ICD_LIB"
RUN=1
TAG=$(basename "$DIR")
program_pid() {
  for q in $(pgrep -f "$IMAGE"); do
    tr '\0' '\n' <"/proc/$q/cmdline" 2>/dev/null | head -n 1 | grep -qF "\\$IMAGE" || continue
    tr '\0' '\n' <"/proc/$q/environ" 2>/dev/null | grep -qF "$TAG" && { echo "$q"; return; }
  done
}
figure() { echo "$1 $2" >>"$DIR/figures"; }
status_kb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }
start --voxelmoor-dir "$MEADOW" --resource-pack "$PACK"
wait_button 345 585 "title screen"
figure title_ms $(( ($(date +%s%N) - S0) / 1000000 ))
sleep "$SETTLE"
Q=$(program_pid)
[ -n "$Q" ] || report "no process of the program"
figure title_rss_kB "$(status_kb "$Q" VmRSS)"
figure title_peak_kB "$(status_kb "$Q" VmHWM)"
click 400 340
wait_button 190 645 "world list"
O0=$(date +%s%N)
xdotool mousemove --window "$(window)" 400 140 click --repeat 2 --delay 60 1
wait_for '[ "$(grep -c "^Experimental unsaved world play" "$DIR/stdout")" -ge 1 ]' "the meadow"
figure open_ms $(( ($(date +%s%N) - O0) / 1000000 ))
figure play_peak_kB "$(status_kb "$Q" VmHWM)"
game_menu "game menu"
click 350 530
quit_game
)SH";

// Drive Z: of the Wine prefix shows the Linux file system.
std::string windows_path(const fs::path& path) {
  std::string out = "Z:" + path.lexically_normal().string();
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// The Windows program at `program` started by a launcher of its own.
Result<fs::path> write_launcher(const testing::TempDir& dir, const fs::path& program) {
  const char* wine = std::getenv("LOAM_WINE");
  if (wine == nullptr) return fail("LOAM_WINE names no Wine");
  if (!fs::exists(program)) return fail(fmt::format("no Windows program at {}", program.string()));
  const fs::path launcher = dir / "wine-program";
  std::ofstream(launcher) << fmt::format(
      "#!/bin/sh\nexec setarch -R '{}' cmd /c \"set APPDATA=Z:$(printf %s \"$APPDATA\" | tr / '\\\\')&& "
      "Z:$(printf %s '{}' | tr / '\\\\') $*\"\n",
      wine, program.string());
  fs::permissions(launcher, fs::perms::owner_all);
  return launcher;
}

// The figures of one run of `program` with the Vulkan driver of `icd` (its libraries in `icd_lib`), or
// why there are none.
std::expected<std::map<std::string, double>, std::string> run_once(const fs::path& program, const std::string& icd,
                                                                   const std::string& icd_lib) {
  testing::TempDir dir;
  bench::write_meadow(dir / "meadow", dir / "pack");
  const Result<fs::path> launcher = write_launcher(dir, program);
  if (!launcher) return std::unexpected(launcher.error().to_string());
  const std::string env =
      fmt::format("IMAGE='{}' ICD='{}' ICD_LIB='{}' MEADOW='{}' PACK='{}' SETTLE=5", program.filename().string(), icd,
                  icd_lib, windows_path(dir / "meadow"), windows_path(dir / "pack"));
  const testing::ProgramRuns run = testing::run_program_script(dir, kOpenMeadowScript, env, 900, false, *launcher);
  // The prefix's server ends with whatever the run left, for the next run.
  const fs::path server = fs::path(std::getenv("LOAM_WINE")).parent_path() / "wineserver";
  (void)testing::run_shell(fmt::format("'{}' -k >/dev/null 2>&1", server.string()));
  if (run.exit_code != 0) return std::unexpected(run.log + run.last_screen);
  std::map<std::string, double> figures;
  std::istringstream lines(testing::read_text(dir / "figures"));
  std::string name;
  double value = 0;
  while (lines >> name >> value) figures[name] = value;
  if (figures.size() != 5) return std::unexpected("not every figure was read:\n" + run.log);
  return figures;
}

struct Backend {
  std::string_view prefix;
  fs::path program;
  std::string icd;
  std::string icd_lib;
};

void BM_WindowsProgramOnEachBackEnd(benchmark::State& state) {
  if (const auto missing = testing::missing_program_tools()) {
    state.SkipWithError(missing->c_str());
    return;
  }
  const char* program = std::getenv("LOAM_WINDOWS_PROGRAM");
  const char* lavapipe = std::getenv("LOAM_WINE_LAVAPIPE");
  if (program == nullptr || lavapipe == nullptr || std::getenv("LOAM_WINE") == nullptr) {
    state.SkipWithError("LOAM_WINDOWS_PROGRAM, LOAM_WINE and LOAM_WINE_LAVAPIPE name no Windows build");
    return;
  }
  const std::string backports_icd = fmt::format("{}/lvp_icd.json", lavapipe);
  const std::string backports_lib = fmt::format("{}/lib", lavapipe);
  std::vector<Backend> backends = {
      {"d3d12_", program, backports_icd, backports_lib},
      {"vulkan_", program, std::string(testing::kLavapipe), ""},
  };
  if (const char* vulkan = std::getenv("LOAM_VULKAN_PROGRAM"); vulkan != nullptr && *vulkan != '\0') {
    backends.push_back({"vulkan_backports_", vulkan, backports_icd, backports_lib});
  }
  if (const char* baseline = std::getenv("LOAM_BASELINE_PROGRAM"); baseline != nullptr && *baseline != '\0') {
    backends.push_back({"baseline_", baseline, backports_icd, backports_lib});
  }
  const auto iterations = static_cast<int>(state.range(0));
  std::map<std::string, double> sums;
  for (auto _ : state) {
    // Alternated, so that the machine's load falls on each alike.
    for (int i = 0; i < iterations; ++i) {
      for (const Backend& backend : backends) {
        const auto figures = run_once(backend.program, backend.icd, backend.icd_lib);
        if (!figures) {
          state.SkipWithError(fmt::format("{}: {}", backend.prefix, figures.error()).c_str());
          return;
        }
        for (const auto& [name, value] : *figures) sums[fmt::format("{}{}", backend.prefix, name)] += value;
      }
    }
  }
  for (const auto& [name, sum] : sums) {
    const bool kilobytes = name.ends_with("_kB");
    const std::string shown = kilobytes ? name.substr(0, name.size() - 3) + "_MB" : name;
    state.counters[shown] = sum / iterations / (kilobytes ? 1024.0 : 1.0);
  }
  const auto ratio = [&](std::string_view figure) {
    for (std::string_view vulkan : {"vulkan_", "vulkan_backports_"}) {
      const double under = sums[fmt::format("{}{}", vulkan, figure)];
      if (under > 0) {
        const std::string_view unitless = figure.ends_with("_kB") ? figure.substr(0, figure.size() - 3) : figure;
        state.counters[fmt::format("d3d12_over_{}{}", vulkan, unitless)] =
            sums[fmt::format("d3d12_{}", figure)] / under;
      }
    }
  };
  for (std::string_view figure : {"title_ms", "title_rss_kB", "title_peak_kB", "open_ms", "play_peak_kB"})
    ratio(figure);
}
BENCHMARK(BM_WindowsProgramOnEachBackEnd)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace loam
