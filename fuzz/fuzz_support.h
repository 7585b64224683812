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

// How many inputs got past the harness's set-up (an installation, a world, the documents the reader
// needs beside the input) and were handed to the reader the harness exists for. A harness whose inputs
// all stop at a missing file of its own set-up, or at a gate in front of the reader, runs clean for ever
// and tests nothing; the count shows it. Every harness starts each input with `begin_input` and calls
// `reached_reader` (as often as it likes) once the input is in the reader. The count is printed when the
// process ends, and the line "most inputs stopped before the reader" follows when no more than half
// reached it: the replays and scripts/fuzz fail on it, in mutation runs as well as over the seeds.
class ReachCount {
 public:
  void begin() {
    ++inputs_;
    current_ = false;
  }
  void reached() {
    if (current_) return;
    current_ = true;
    ++reached_;
  }
  std::size_t inputs() const { return inputs_; }
  std::size_t reached_inputs() const { return reached_; }

  // Never destroyed: the exit handler reads it after static objects are gone.
  static ReachCount& get() {
    static ReachCount* const count = [] {
      auto* made = new ReachCount();
      std::atexit([] {
        const ReachCount& c = get();
        if (c.inputs_ == 0) return;
        std::fprintf(stderr, "reader reached by %zu of %zu inputs\n", c.reached_, c.inputs_);
        if (c.reached_ * 2 <= c.inputs_) std::fputs("most inputs stopped before the reader\n", stderr);
      });
      return made;
    }();
    return *count;
  }

 private:
  std::size_t inputs_ = 0;
  std::size_t reached_ = 0;
  // Until an input begins, a reached reader counts for no input at all: a harness that never begins its
  // inputs then shows none reached.
  bool current_ = true;
};

inline void begin_input() { ReachCount::get().begin(); }
inline void reached_reader() { ReachCount::get().reached(); }
inline std::size_t inputs_reaching_reader() { return ReachCount::get().reached_inputs(); }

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

// A resource pack folder `name`/pack of the scratch folder, its metadata written and nothing else.
inline std::filesystem::path pack_folder(std::string_view name) {
  const auto path = scratch() / name / "pack";
  constexpr std::string_view kMetadata = R"({"pack":{"description":"fuzz"}})";
  write_file(path / "pack.tdmeta", {reinterpret_cast<const std::uint8_t*>(kMetadata.data()), kMetadata.size()});
  return path;
}

}  // namespace loam::fuzz
