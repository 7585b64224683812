/*
 * Drives the line filter with a clock moved by hand and a vector as its sink, so quiet periods
 * pass without sleeping. Repeats and gathered lines are held inside the filter and come out only
 * during a later call, so the tests move the clock, make such a call and then compare everything
 * written, in order.
 */
#include "platform/repeated_lines.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace loam::platform {
namespace {

using namespace std::chrono_literals;

// The lines written, and a clock the test moves.
struct Written {
  std::vector<std::string> lines;
  RepeatedLines::Clock::time_point now{};
  // Both callbacks capture this, so a Written must stay where it was made: a copy's filter would
  // still use the first one's lines and clock. Declared last, the filter is built after both and
  // destroyed before them.
  RepeatedLines filter{[this](std::string_view line) { lines.emplace_back(line); }, [this] { return now; }};
};

using Lines = std::vector<std::string>;

TEST(RepeatedLines, ALineRepeatedWithinTheQuietWhileIsWrittenOnceAndItsCountWhenItStaysAway) {
  Written w;
  // A rule failing every 1.5 s for 45 s.
  for (int i = 0; i < 31; ++i) {
    w.filter.write("player damage type: drown is unknown");
    w.now += 1500ms;
  }
  EXPECT_EQ(w.lines, Lines{"player damage type: drown is unknown"});
  // The loop leaves the clock 1.5 s past the last write, so this stops 1 ms short of the quiet
  // while. The next millisecond reaches it exactly, which is enough.
  w.now += RepeatedLines::kQuietWhile - 1500ms - 1ms;
  w.filter.flush_quiet();
  EXPECT_EQ(w.lines.size(), 1u) << "the cause has not yet stayed away long enough";
  w.now += 1ms;
  w.filter.flush_quiet();
  // Of 31 writes the first was shown at once, so the count is 30.
  EXPECT_EQ(w.lines, (Lines{"player damage type: drown is unknown",
                            "player damage type: drown is unknown (repeated 30 more times)"}));
  // Once gone, it is written again when it comes back, and a line seen once leaves no count.
  w.filter.write("player damage type: drown is unknown");
  w.now += RepeatedLines::kQuietWhile;
  w.filter.flush_quiet();
  EXPECT_EQ(w.lines.size(), 3u);
  EXPECT_EQ(w.lines.back(), "player damage type: drown is unknown");
}

TEST(RepeatedLines, EachTextIsItsOwnCauseAndAChangedLineIsWrittenAtOnce) {
  Written w;
  w.filter.write("a");
  w.filter.write("b");
  w.filter.write("a");
  w.now += 1s;
  w.filter.write("c");
  w.filter.write("b");
  w.filter.write("b");
  EXPECT_EQ(w.lines, (Lines{"a", "b", "c"}));
  // Any later write passes on the counts that are due.
  w.now += RepeatedLines::kQuietWhile;
  w.filter.write("d");
  // Due counts go out ahead of the line that triggers them; c and its single write leave none.
  EXPECT_EQ(w.lines, (Lines{"a", "b", "c", "a (repeated once more)", "b (repeated 2 more times)", "d"}));
}

TEST(RepeatedLines, GatheredLinesOfOneCauseAreWrittenAsOneWithTheirCount) {
  Written w;
  const auto region = [](int x) {
    return [x](std::uint64_t count) { return fmt::format("{} chunks of r.{}.0.tda are unreadable", count, x); };
  };
  for (int i = 0; i < 169; ++i) {
    w.filter.gather("r.0.0", region(0));
    // Even values of i from 0 to 168 make 85 calls, against 169 for the other key.
    if (i % 2 == 0) w.filter.gather("r.1.0", region(1));
    w.now += 10ms;
  }
  EXPECT_TRUE(w.lines.empty()) << "held while the cause still comes";
  // A held cause and a written line of the same text are apart.
  w.filter.write("r.0.0");
  w.now += RepeatedLines::kQuietWhile;
  w.filter.flush_quiet();
  // A gathered count includes the first call, since nothing was shown for it earlier.
  EXPECT_EQ(w.lines,
            (Lines{"r.0.0", "169 chunks of r.0.0.tda are unreadable", "85 chunks of r.1.0.tda are unreadable"}));
}

TEST(RepeatedLines, ALineToldOnceIsNotToldAgainInTheProcess) {
  Written w;
  w.filter.write_once("loot issue: missing block loot table data/voxelmoor/loot_table/blocks/moss.json");
  w.filter.write_once("loot issue: missing block loot table data/voxelmoor/loot_table/blocks/clay.json");
  w.filter.flush_all();
  // Neither a full flush nor ten minutes makes a line told once new again.
  w.now += std::chrono::minutes(10);
  w.filter.write_once("loot issue: missing block loot table data/voxelmoor/loot_table/blocks/moss.json");
  w.filter.flush_all();
  EXPECT_EQ(w.lines, (Lines{"loot issue: missing block loot table data/voxelmoor/loot_table/blocks/moss.json",
                            "loot issue: missing block loot table data/voxelmoor/loot_table/blocks/clay.json"}));
}

TEST(RepeatedLines, FlushingAllWritesWhatIsHeldAndForgetsEveryCause) {
  Written w;
  w.filter.write("x");
  w.filter.write("x");
  w.filter.gather("held", [](std::uint64_t count) { return fmt::format("held {}", count); });
  // The clock has not moved since the writes, so this flush does not wait for quiet.
  w.filter.flush_all();
  EXPECT_EQ(w.lines, (Lines{"x", "x (repeated once more)", "held 1"}));
  w.filter.write("x");
  w.filter.flush_all();
  EXPECT_EQ(w.lines.back(), "x") << "a new session's first line is written again, with no count";
  EXPECT_EQ(w.lines.size(), 4u);
}

}  // namespace
}  // namespace loam::platform
