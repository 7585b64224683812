/*
 * Puts a named pipe where the recovery expects the marker, the completion record or a world file,
 * and checks that it reports an error instead of blocking.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "persistence/recovery.h"
#include "platform/fs.h"
#include "platform/testing/system.h"
#include "testing/save_transaction.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

namespace fs = std::filesystem;

// A named pipe in place of a record or world file is refused without being opened: a read of a pipe
// no one writes would wait for ever.
TEST(InterruptedSavePosix, RefusesAPipeInPlaceOfARecordOrFile) {
  const std::string region = "dimensions/voxelmoor/overworld/region/r.0.0.tda";
  struct Case {
    std::string name;
    // A function, because the path depends on the builder, which is made afresh for each case.
    std::function<fs::path(const testing::SaveTransactionBuilder&)> pipe;
    std::string message;
  };
  const Case cases[] = {
      {"marker as a pipe", [](const auto& save) { return save.marker(); }, "invalid pending transaction record"},
      {"completion record as a pipe", [](const auto& save) { return save.folder() / "transaction-complete"; },
       "invalid completed transaction record"},
      {"world file as a pipe", [&](const auto& save) { return save.world() / region; },
       "transaction file is not an ordinary file"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const fs::path world = *platform::canonical_path(dir.path());
    testing::SaveTransactionBuilder save(world);
    save.replaced(region, "region before", "region after");
    save.finish();
    const fs::path pipe = c.pipe(save);
    // A pipe cannot be made over an existing file. The completion record does not exist yet, and
    // removing a missing path does no harm.
    fs::remove(pipe);
    ASSERT_TRUE(testing::make_fifo(pipe)) << c.name;
    const auto result = recover_interrupted_save(world);
    ASSERT_FALSE(result) << c.name;
    // Compares the beginning alone, so details after the message, such as a path, do not matter.
    EXPECT_TRUE(result.error().to_string().starts_with(c.message)) << c.name << ": " << result.error().to_string();
  }
}

}  // namespace
}  // namespace loam
