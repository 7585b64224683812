#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "persistence/nbt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  auto root = loam::nbt::read_root(loam::fuzz::bytes(data, size));
  if (!root) return 0;
  // Whatever the reader accepts the writer must write, and reading that back must give the same tree.
  auto written = loam::nbt::write_root(root->name, root->tag);
  if (!written) std::abort();
  auto back = loam::nbt::read_root(*written);
  if (!back || !(*back == *root)) std::abort();
  // The written bytes are a fixed point: a tree that compares equal but writes differently (an entry
  // order, a list's element type, a text's encoding the comparison does not see) shows here.
  auto again = loam::nbt::write_root(back->name, back->tag);
  if (!again || *again != *written) std::abort();
  return 0;
}
