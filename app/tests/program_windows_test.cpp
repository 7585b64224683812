// The Windows program's fatal path as a player meets it: the line on standard error wherever that
// goes, the message box read and closed with Enter, exit code 1.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/process.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

testing::ProgramRun bogus_run(const testing::TempDir& dir) {
  testing::ProgramRun run;
  run.program = LOAM_PROGRAM_PATH;
  run.arguments = {"--bogus"};
  run.environment = {{"APPDATA", (dir / "appdata").string()}};
  run.standard_output = dir / "stdout";
  run.standard_error = dir / "stderr";
  // A box nobody closes holds the program until the limit ends it.
  run.time_limit = std::chrono::seconds(120);
  return run;
}

void expect_the_fatal_box(const testing::ProgramExit& exit) {
  EXPECT_FALSE(exit.timed_out);
  EXPECT_EQ(exit.code, 1);
  ASSERT_EQ(exit.message_boxes.size(), 1u);
  EXPECT_EQ(exit.message_boxes[0].title, "Voxelmoor");
  EXPECT_EQ(exit.message_boxes[0].text, "Unknown launch option: --bogus");
}

TEST(ProgramWindows, WithStandardErrorInAFileTheLineStaysThereAndTheBoxShows) {
  testing::TempDir dir;
  const testing::ProgramRun run = bogus_run(dir);
  const testing::ProgramExit exit = testing::run_program(run);
  expect_the_fatal_box(exit);
  EXPECT_EQ(testing::read_text(run.standard_error), "Voxelmoor Loam: Unknown launch option: --bogus\n");
  EXPECT_EQ(testing::read_text(run.standard_output), "");
}

// A GUI program gets no console of its own; started from a command prompt it writes into the prompt's.
TEST(ProgramWindows, StartedFromAConsoleTheLineShowsOnThatConsoleAndTheBoxShows) {
  testing::TempDir dir;
  testing::ProgramRun run = bogus_run(dir);
  run.standard_error.clear();
  const testing::ConsoleProgramExit exit = testing::run_program_on_console(run);
  expect_the_fatal_box(exit.exit);
  EXPECT_NE(exit.console_text.find("Voxelmoor Loam: Unknown launch option: --bogus\n"), std::string::npos)
      << exit.console_text;
}

// Started from a console with standard error redirected, the line goes to the file, not the console.
TEST(ProgramWindows, StartedFromAConsoleWithStandardErrorRedirectedTheLineStaysInTheFile) {
  testing::TempDir dir;
  const testing::ProgramRun run = bogus_run(dir);
  const testing::ConsoleProgramExit exit = testing::run_program_on_console(run);
  expect_the_fatal_box(exit.exit);
  EXPECT_EQ(testing::read_text(run.standard_error), "Voxelmoor Loam: Unknown launch option: --bogus\n");
  EXPECT_EQ(exit.console_text.find("Unknown launch option"), std::string::npos) << exit.console_text;
}

}  // namespace
}  // namespace loam
