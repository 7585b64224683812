/*
 * Decides which paths may be resource packs and checks a chosen one by reading its metadata and
 * parsing it as JSON. The candidate test looks only at names and file kinds, so a ZIP is not
 * opened until validation. The folder and ZIP readers both stop one byte past the size limit and
 * hand back what they have; the size error is raised in validate, before parsing.
 */
#include "gui/resource_pack.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include "core/ascii.h"
#include "platform/fs.h"
#include "platform/stdio_file.h"
#include "resources/bounded_file.h"
#include "resources/json_record.h"

namespace loam::resource_pack {

namespace {

constexpr std::string_view kMetadataName = "pack.tdmeta";
constexpr std::size_t kReadChunkBytes = 64 * 1024;
constexpr std::string_view kMissingMetadata = "Resource pack is missing pack.tdmeta";

std::string zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

Result<std::vector<std::uint8_t>> read_folder_metadata(const std::filesystem::path& folder) {
  auto file = platform::File::open_read(folder / kMetadataName);
  if (!file) return std::unexpected(std::move(file).error().context(std::string(kMissingMetadata)));
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, kReadChunkBytes> chunk;
  while (bytes.size() <= kMaxMetadataBytes) {
    // The last request is cut so that bytes can reach the limit plus one but no more: after 16
    // full chunks (1,048,576 bytes) a single byte is asked for, and getting it marks the file as
    // too large.
    const std::size_t want = std::min<std::size_t>(chunk.size(), kMaxMetadataBytes + 1 - bytes.size());
    const std::size_t got = LOAM_TRY(file->read(std::span(chunk.data(), want)));
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return bytes;
}

// Closes the archive on every return path once it is open; zip_discard drops it without writing
// anything back.
struct ZipHandle {
  zip_t* zip = nullptr;
  ~ZipHandle() {
    if (zip != nullptr) zip_discard(zip);
  }
};

Result<std::vector<std::uint8_t>> read_zip_metadata(const std::filesystem::path& path) {
  std::FILE* file = platform::open_stdio(path, "rb");
  if (file == nullptr) return fail(bounded_file::system_error_text());
  zip_error_t error;
  zip_error_init(&error);
  ZipHandle archive;
  // Ownership of the stdio file moves to the source when this succeeds, and the source moves to
  // the archive when the open succeeds. On failure each stays with this function, which has to
  // release it here.
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (source == nullptr) {
    std::fclose(file);
  } else {
    archive.zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive.zip == nullptr) zip_source_free(source);  // also closes the file
  }
  if (archive.zip == nullptr) {
    Error cause = Error::msg(zip_error_strerror(&error));
    zip_error_fini(&error);
    return std::unexpected(std::move(cause).context("Resource pack is not a valid ZIP"));
  }
  zip_error_fini(&error);

  const std::string name(kMetadataName);
  // Compares raw name bytes, case included, against the full entry name, so metadata inside a
  // subfolder of the ZIP isn't found.
  const zip_int64_t index = zip_name_locate(archive.zip, name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) {
    return std::unexpected(Error::msg(zip_strerror(archive.zip)).context(std::string(kMissingMetadata)));
  }
  zip_file_t* entry = zip_fopen_index(archive.zip, static_cast<zip_uint64_t>(index), 0);
  if (entry == nullptr) {
    return std::unexpected(Error::msg(zip_strerror(archive.zip)).context(std::string(kMissingMetadata)));
  }
  // Read a chunk at a time: a buffer of the whole limit, zeroed for every pack, cost far more than the
  // few hundred bytes a metadata file holds.
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, kReadChunkBytes> chunk;
  while (bytes.size() <= kMaxMetadataBytes) {
    const std::size_t want = std::min<std::size_t>(chunk.size(), kMaxMetadataBytes + 1 - bytes.size());
    const zip_int64_t read = zip_fread(entry, chunk.data(), want);
    if (read < 0) {
      // The text belongs to the entry, so it is copied before zip_fclose frees it.
      std::string text = zip_file_strerror(entry);
      zip_fclose(entry);
      return fail(std::move(text));
    }
    if (read == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(read));
  }
  // For an oversized entry a close error is passed over, so that validate reports the size
  // instead.
  const int closed = zip_fclose(entry);
  // A deflated entry's checksum is only known once its end was reached.
  if (closed != 0 && bytes.size() <= kMaxMetadataBytes) return fail(zip_error_text(closed));
  return bytes;
}

}  // namespace

// A directory without the metadata file still goes on to the name test, so a folder called "a.zip"
// is accepted here and left for validate to reject.
bool is_candidate(const std::filesystem::path& path) {
  if (platform::is_directory_path(path)) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path / kMetadataName, error)) return true;
  }
  std::string name = path.string();
  while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
  if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name == "..") return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  return equal_ignoring_ascii_case(extension, "zip");
}

Result<void> validate(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes =
      LOAM_TRY(platform::is_directory_path(path) ? read_folder_metadata(path) : read_zip_metadata(path));
  if (bytes.size() > kMaxMetadataBytes) return fail("Resource pack metadata is too large");
  const auto document = LOAM_TRY(with_context(json_record::parse_value(bytes), "Invalid resource pack metadata"));
  // A root that isn't an object gets the same end iterator as a missing key, so both reach one
  // error.
  const auto pack = document.is_object() ? document.find("pack") : document.end();
  if (pack == document.end() || !pack->is_object()) return fail("Resource pack metadata has no pack section");
  return {};
}

}  // namespace loam::resource_pack
