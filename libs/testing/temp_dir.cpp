/*
 * Gives a test its own folder under the system's temporary directory, removed with the object, and
 * helpers that write and read files and make links. The write overloads all end in the text
 * version of write_file, which creates missing parent folders. A failed write, read or link is
 * reported with ADD_FAILURE, which does not stop the test, so the caller's code goes on.
 */
#include "testing/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/fs.h"
#include "platform/testing/system.h"
#include "testing/symlinks.h"

namespace loam::testing {

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // A name nobody else holds: creating the folder fails when it is there already.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::error_code ec;
    const std::filesystem::path candidate = base / ("loam-test-" + platform::random_name_part(12));
    // The result is false both for a folder that exists and for an error, so either one leads to
    // another random name.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  ADD_FAILURE() << "cannot create a temporary folder";
}

TempDir::~TempDir() {
  forget_links_within(path_);
  std::error_code ec;
  // Tests may leave read-only files and folders behind; make them writable before removal.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // The iterator yields a folder before its contents, so the added rights are in place when
    // increment opens it. A failure here does not end the loop, because increment sets ec anew.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(std::string_view relative, std::string_view contents) const {
  auto full = path_ / relative;
  write_file(full, contents);
  return full;
}

std::filesystem::path TempDir::write(std::string_view relative, std::span<const std::uint8_t> contents) const {
  auto full = path_ / relative;
  write_file(full, contents);
  return full;
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> contents) {
  write_file(path, std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

void write_file(const std::filesystem::path& path, std::string_view contents) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps line ends byte for byte, and trunc drops what an existing file held.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // There is no return here, so a file that cannot be opened yields an empty vector.
  if (!in) ADD_FAILURE() << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
  if (auto made = make_link(target, link); !made) ADD_FAILURE() << made.error().to_string();
}

}  // namespace loam::testing
