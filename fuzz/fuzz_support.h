#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/fs.h"
#include "platform/os_text.h"
#include "platform/stdio_file.h"

// Shared by the harnesses: each one is a few lines over one reader's public call, and every input
// the reader refuses is just an error to drop. Only crashes, sanitizer reports, leaks, time-outs and
// memory growth count.
namespace loam::fuzz {

// The inputs that got past the harness's set-up (an installation, a world, the documents the reader
// needs beside the input) and were handed to the reader the harness exists for. The replay counts them:
// a harness whose seeds stop before their reader fails its replay, where a run of hours would only
// have shown nothing.
inline std::size_t& inputs_reaching_reader() {
  static std::size_t count = 0;
  return count;
}
inline void reached_reader() { ++inputs_reaching_reader(); }

inline std::span<const std::uint8_t> bytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Bytes as text, for the builders' files where a map of text contents is taken.
inline std::string text_of(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// Splits an input into parts at each occurrence of `separator`, so that one input can stand as several
// files of a pack; the seeds are written the same way.
inline std::vector<std::span<const std::uint8_t>> split(std::span<const std::uint8_t> input, std::string_view separator,
                                                        std::size_t max_parts) {
  std::vector<std::span<const std::uint8_t>> parts;
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  std::size_t start = 0;
  while (parts.size() + 1 < max_parts) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) break;
    parts.push_back(input.subspan(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(input.subspan(start));
  return parts;
}

// What a seed writes between the parts of an input that `split` reads.
inline constexpr std::string_view kPartSeparator = "\n--8<--\n";

// One scratch folder per process, for the readers that take a path; kept for the whole run, so each
// input overwrites the same few files instead of filling the disk, and removed when the process exits.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path made;
    for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
      std::error_code ec;
      const auto candidate = std::filesystem::temp_directory_path() / ("loam-fuzz-" + platform::random_name_part(12));
      if (std::filesystem::create_directory(candidate, ec)) made = candidate;
    }
    if (made.empty()) std::abort();
    // Its own copy: the exit handler runs after `folder` itself is destroyed.
    static const std::filesystem::path* const removed_at_exit = new std::filesystem::path(made);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*removed_at_exit, ignored);
    });
    return made;
  }();
  return folder;
}

// A scratch file that cannot be written (a full disk) stops the run, saying so: the abort that follows
// is then not mistaken for a fault of the reader.
[[noreturn]] inline void scratch_write_failed(const std::filesystem::path& path) {
  std::fprintf(stderr, "fuzz scratch: cannot write %s\n", os_text::display(path).c_str());
  std::abort();
}

inline void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> contents) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) scratch_write_failed(path.parent_path());
  std::FILE* file = platform::open_stdio(path, "wb");
  if (file == nullptr) scratch_write_failed(path);
  const bool written = contents.empty() || std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  if (std::fclose(file) != 0 || !written) scratch_write_failed(path);
}

}  // namespace loam::fuzz
