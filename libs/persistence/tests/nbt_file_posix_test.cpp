#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "persistence/input_file.h"
#include "persistence/nbt_file.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

// A folder opens for reading here, and every read of it fails with the system's own error.
TEST(NbtFilePosix, TheSystemsReadErrorIsTheCause) {
  testing::TempDir dir;
  const std::string expected = "cannot decompress NBT: " + std::error_code(EISDIR, std::generic_category()).message();
  EXPECT_EQ(testing::error_of(nbt_file::read_capped(InputFile::open(dir.path()).value())), expected);
  EXPECT_EQ(testing::error_of(nbt_file::read_gzip_file(InputFile::open(dir.path()).value())), expected);
}

}  // namespace
}  // namespace loam
