// A harness without libFuzzer: runs it once over every file under a folder, in path order. The test
// build replays each seed corpus this way, with the same sanitizers as every other test and no
// second compiler. The replay fails unless most inputs got past the harness's set-up to its reader:
// seeds that stop before it would leave the reader unfuzzed however long the fuzzer runs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::fputs("usage: HARNESS_replay FOLDER\n", stderr);
    return 2;
  }
  std::vector<fs::path> inputs;
  std::error_code error;
  for (fs::recursive_directory_iterator it(argv[1], error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file()) inputs.push_back(it->path());
  }
  if (error || inputs.empty()) {
    std::fprintf(stderr, "%s: no inputs to replay\n", argv[1]);
    return 1;
  }
  std::sort(inputs.begin(), inputs.end());
  for (const fs::path& input : inputs) {
    std::ifstream file(input, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(file ? static_cast<std::size_t>(file.tellg()) : 0);
    file.seekg(0);
    if (!file || !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
      std::fprintf(stderr, "%s: cannot read\n", input.string().c_str());
      return 1;
    }
    // A report names the input it came from.
    std::fprintf(stderr, "%s\n", input.string().c_str());
    // Like libFuzzer, never hand the harness a null pointer, even for an empty input.
    const std::uint8_t empty = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
  }
  const std::size_t reached = loam::fuzz::inputs_reaching_reader();
  std::printf("%zu inputs replayed, %zu reached the reader\n", inputs.size(), reached);
  if (reached * 2 <= inputs.size()) {
    std::fprintf(stderr, "%s: only %zu of %zu inputs got past the harness's set-up to its reader\n", argv[1], reached,
                 inputs.size());
    if (reached == 0) {
      std::fputs(
          "(a harness calls loam::fuzz::begin_input() as an input starts, and loam::fuzz::reached_reader() "
          "where it reaches the reader)\n",
          stderr);
    }
    return 1;
  }
  return 0;
}
