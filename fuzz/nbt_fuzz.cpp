#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "persistence/nbt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::reached_reader();
  auto root = loam::nbt::read_root(loam::fuzz::bytes(data, size));
  if (!root) return 0;
  // Whatever the reader accepts the writer must write, and reading that back must give the same tree.
  auto written = loam::nbt::write_root(root->name, root->tag);
  if (!written) std::abort();
  auto back = loam::nbt::read_root(*written);
  if (!back || !(*back == *root)) std::abort();
  return 0;
}
