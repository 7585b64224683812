/*
 * Wraps a libzip handle as a movable, read-only archive. Opening passes the file to a libzip
 * source, then to the archive, and copies the entry names out once. Callers turn a name into an
 * index with locate and pass that index to declared_size or read. libzip keeps its last error
 * inside the handle, so failing lookups copy the text out and then clear it.
 */
#include "resources/zip_archive.h"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/stdio_file.h"

namespace loam {

namespace {

std::string error_text(zip_error_t* error) { return zip_error_strerror(error); }

// For calls that return a bare code, such as zip_fclose. The text belongs to the temporary error
// object, so it is copied before zip_error_fini releases it.
std::string error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

Result<ZipArchive> ZipArchive::from_file(std::FILE* file) {
  zip_error_t error;
  zip_error_init(&error);
  // Covers the file from offset 0 to its end, which is what the length -1 asks for.
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (source == nullptr) {
    // No source exists to own the file yet, so it has to be closed here.
    std::fclose(file);
    auto text = error_text(&error);
    zip_error_fini(&error);
    return fail(text);
  }
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (zip == nullptr) {
    zip_source_free(source);  // also closes the file
    auto text = error_text(&error);
    zip_error_fini(&error);
    return fail(text);
  }
  // The archive owns the source from here on, and with it the file, so later failures only need
  // zip_discard.
  zip_error_fini(&error);
  zip_int64_t count = zip_get_num_entries(zip, 0);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    // Raw means the stored bytes without any character set conversion. locate uses the same flag,
    // so a name listed here is found again unchanged.
    const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name == nullptr) {
      auto text = std::string(zip_strerror(zip));
      zip_discard(zip);
      return fail(text);
    }
    names.emplace_back(name);
  }
  return ZipArchive(zip, std::move(names));
}

Result<ZipArchive> ZipArchive::open(const std::filesystem::path& path) {
  std::FILE* file = platform::open_stdio(path, "rb");
  if (file == nullptr) return fail(std::strerror(errno));
  return from_file(file);
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : zip_(std::exchange(other.zip_, nullptr)), names_(std::move(other.names_)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
  if (this != &other) {
    // The archive held so far is released before its pointer is overwritten, or it would leak with
    // its open file. Discarding suits a read-only archive, which has no changes to write back.
    if (zip_ != nullptr) zip_discard(zip_);
    zip_ = std::exchange(other.zip_, nullptr);
    names_ = std::move(other.names_);
  }
  return *this;
}

ZipArchive::~ZipArchive() {
  if (zip_ != nullptr) zip_discard(zip_);
}

Result<std::optional<std::uint64_t>> ZipArchive::locate(std::string_view name) const {
  // A C string cannot carry a NUL; no stored name holds one either.
  if (name.find('\0') != std::string_view::npos) return std::optional<std::uint64_t>{};
  // A string_view need not end in a NUL, which the C call relies on.
  std::string owned(name);
  zip_int64_t index = zip_name_locate(zip_, owned.c_str(), ZIP_FL_ENC_RAW);
  if (index >= 0) return std::optional<std::uint64_t>(static_cast<std::uint64_t>(index));
  zip_error_t* error = zip_get_error(zip_);
  // A name that is not there is an ordinary answer and gives an empty optional; any other code is
  // a real failure.
  if (zip_error_code_zip(error) == ZIP_ER_NOENT) {
    zip_error_clear(zip_);
    return std::optional<std::uint64_t>{};
  }
  auto text = error_text(error);
  zip_error_clear(zip_);
  return fail(text);
}

Result<std::uint64_t> ZipArchive::declared_size(std::uint64_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip_, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
    auto text = std::string(zip_strerror(zip_));
    zip_error_clear(zip_);
    return fail(text);
  }
  return stat.size;
}

// Stops at the end of the entry or at the limit, whichever comes first. Reaching the limit is not
// an error, so a result of exactly that length may be only the start of a longer entry.
Result<Bytes> ZipArchive::read(std::uint64_t index, std::uint64_t limit) const {
  zip_file_t* file = zip_fopen_index(zip_, index, 0);
  if (file == nullptr) {
    auto text = std::string(zip_strerror(zip_));
    zip_error_clear(zip_);
    return fail(text);
  }
  Bytes bytes;
  // Read through a buffer on the stack: growing the result a whole chunk at a time would allocate and
  // zero 64 KiB for every small entry, which is most of the cost of reading one.
  std::array<std::uint8_t, 64 * 1024> buffer;
  while (bytes.size() < limit) {
    // Keeps the last request within the limit: with a limit of 100000 the first asks for 65536
    // bytes and the second for at most 34464.
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - bytes.size()));
    const zip_int64_t got = zip_fread(file, buffer.data(), want);
    if (got < 0) {
      auto text = std::string(zip_file_strerror(file));
      zip_fclose(file);
      return fail(text);
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  int closed = zip_fclose(file);
  // The checksum of a deflated entry is only tested once its end is reached.
  if (closed != 0 && bytes.size() < limit) return fail(error_text(closed));
  return bytes;
}

}  // namespace loam
