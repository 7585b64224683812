/*
 * Collects archive entries in memory and hands them to libzip only when the archive is written.
 * The add methods append copies to a list, so calls can be chained and one builder can be written
 * several times. Writing replaces a file already at the path; asking for bytes goes through the
 * same writing step in a temporary folder and reads the result back.
 */
#include "testing/zip_builder.h"

#include <zip.h>

#include <cstdio>
#include <cstdlib>

#include "testing/temp_dir.h"

namespace loam::testing {

namespace {

// The handle is null when opening failed, as there is then no archive to ask for a message.
[[noreturn]] void die(const std::string& what, zip_t* zip) {
  std::fprintf(stderr, "ZipBuilder: %s: %s\n", what.c_str(), zip != nullptr ? zip_strerror(zip) : "");
  std::abort();
}

}  // namespace

ZipBuilder& ZipBuilder::add(std::string name, std::string_view contents, ZipMethod method) {
  return add(std::move(name), std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()),
             method);
}

ZipBuilder& ZipBuilder::add(std::string name, std::span<const std::uint8_t> contents, ZipMethod method) {
  // The bytes are copied, so the caller's buffer may go away before the archive is written.
  entries_.push_back({std::move(name), {contents.begin(), contents.end()}, method, false});
  return *this;
}

ZipBuilder& ZipBuilder::add_folder(std::string name) {
  entries_.push_back({std::move(name), {}, ZipMethod::Stored, true});
  return *this;
}

void ZipBuilder::write(const std::filesystem::path& path) const {
  std::filesystem::create_directories(path.parent_path());
  if (entries_.empty()) {
    // libzip writes no file for an archive without entries: an end record alone is the empty archive.
    static constexpr std::uint8_t kEmptyArchive[22] = {0x50, 0x4b, 0x05, 0x06};
    write_file(path, std::span<const std::uint8_t>(kEmptyArchive));
    return;
  }
  int code = 0;
  // libzip takes its file names as UTF-8 on every system.
  const std::u8string name = path.u8string();
  zip_t* zip = zip_open(reinterpret_cast<const char*>(name.c_str()), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (zip == nullptr) die("cannot create " + path.string(), nullptr);
  for (const Entry& entry : entries_) {
    if (entry.folder) {
      if (zip_dir_add(zip, entry.name.c_str(), ZIP_FL_ENC_RAW) < 0) die("cannot add " + entry.name, zip);
      continue;
    }
    // libzip reads the buffer when the archive is closed; the entries outlive that.
    zip_source_t* source = zip_source_buffer(zip, entry.contents.data(), entry.contents.size(), 0);
    if (source == nullptr) die("cannot buffer " + entry.name, zip);
    // A repeated name replaces the earlier entry instead of failing, and the raw flag stores the
    // name's bytes as given.
    zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
    if (index < 0) {
      // libzip takes over the source only when the add succeeds, so after a failure it is still
      // ours to free.
      zip_source_free(source);
      die("cannot add " + entry.name, zip);
    }
    auto method = entry.method == ZipMethod::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), method, 0) != 0) {
      die("cannot set compression of " + entry.name, zip);
    }
  }
  // The file is produced here, so a full disk or an unwritable folder can show up only at this
  // call.
  if (zip_close(zip) != 0) die("cannot write " + path.string(), zip);
}

std::vector<std::uint8_t> ZipBuilder::bytes() const {
  TempDir dir;
  auto path = dir / "archive.zip";
  write(path);
  return read_file(path);
}

}  // namespace loam::testing
