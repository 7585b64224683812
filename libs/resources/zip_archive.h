#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

typedef struct zip zip_t;

namespace loam {

using Bytes = std::vector<std::uint8_t>;

// The outcome of reading one file of game content: its bytes, absent (no such file), or an error.
using ReadResult = Result<std::optional<Bytes>>;

// A read-only ZIP archive over one open file; its central directory is read once, at open time. Reading
// moves the file position, so one archive serves one thread at a time.
class ZipArchive {
 public:
  // Takes ownership of `file` (also on failure) and reads the archive from its start.
  static Result<ZipArchive> from_file(std::FILE* file);
  static Result<ZipArchive> open(const std::filesystem::path& path);

  ZipArchive(ZipArchive&& other) noexcept;
  ZipArchive& operator=(ZipArchive&& other) noexcept;
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive();

  // Entry names as stored, in central-directory order.
  const std::vector<std::string>& entry_names() const { return names_; }

  // The index of the entry of exactly this name, none when the archive has no such entry.
  Result<std::optional<std::uint64_t>> locate(std::string_view name) const;
  Result<std::uint64_t> declared_size(std::uint64_t index) const;
  // Decompresses at most `limit` bytes of the entry; corrupt data is a read error.
  Result<Bytes> read(std::uint64_t index, std::uint64_t limit) const;

 private:
  explicit ZipArchive(zip_t* zip, std::vector<std::string> names) : zip_(zip), names_(std::move(names)) {}

  zip_t* zip_ = nullptr;
  std::vector<std::string> names_;
};

}  // namespace loam
