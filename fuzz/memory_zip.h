#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace loam::fuzz {

// A ZIP archive of stored or deflated entries, built in memory. The builder of the tests writes its archive to a
// file and reads it back; a harness that makes an archive for every input would spend most of its time
// there.
class MemoryZip {
 public:
  void add(std::string_view name, std::span<const std::uint8_t> contents) { add_entry(name, contents, contents, 0); }
  void add(std::string_view name, std::string_view contents) {
    add(name, {reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()});
  }
  // An entry compressed with DEFLATE, as most archives hold them.
  void add_deflated(std::string_view name, std::span<const std::uint8_t> contents) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
    std::vector<std::uint8_t> packed(deflateBound(&z, static_cast<uLong>(contents.size())));
    z.next_in = const_cast<Bytef*>(contents.data());
    z.avail_in = static_cast<uInt>(contents.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    packed.resize(z.total_out);
    deflateEnd(&z);
    add_entry(name, contents, packed, 8);
  }

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out = bytes_;
    out.insert(out.end(), directory_.begin(), directory_.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(entries_));
    put16(out, static_cast<std::uint16_t>(entries_));
    put32(out, static_cast<std::uint32_t>(directory_.size()));
    put32(out, static_cast<std::uint32_t>(bytes_.size()));
    put16(out, 0);
    return out;
  }

 private:
  void add_entry(std::string_view name, std::span<const std::uint8_t> contents, std::span<const std::uint8_t> stored,
                 std::uint16_t method) {
    const auto crc = static_cast<std::uint32_t>(::crc32(0, contents.data(), static_cast<uInt>(contents.size())));
    const auto offset = static_cast<std::uint32_t>(bytes_.size());
    put32(bytes_, 0x04034b50);
    entry_fields(bytes_, name, method, stored.size(), contents.size(), crc);
    put16(bytes_, 0);  // no extra field
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.insert(bytes_.end(), stored.begin(), stored.end());

    put32(directory_, 0x02014b50);
    put16(directory_, 20);  // made by
    entry_fields(directory_, name, method, stored.size(), contents.size(), crc);
    for (int i = 0; i < 4; ++i) put16(directory_, 0);  // extra, comment, disk, internal attributes
    put32(directory_, 0);                              // external attributes
    put32(directory_, offset);
    directory_.insert(directory_.end(), name.begin(), name.end());
    ++entries_;
  }

  static void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
  }
  // The fields the local header and the directory share, from the version needed to the name's length.
  static void entry_fields(std::vector<std::uint8_t>& out, std::string_view name, std::uint16_t method,
                           std::size_t stored_size, std::size_t size, std::uint32_t crc) {
    put16(out, 20);  // version needed
    put16(out, 0);   // flags
    put16(out, method);
    put16(out, 0);     // time
    put16(out, 0x21);  // 1980-01-01
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(stored_size));
    put32(out, static_cast<std::uint32_t>(size));
    put16(out, static_cast<std::uint16_t>(name.size()));
  }

  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> directory_;
  std::size_t entries_ = 0;
};

}  // namespace loam::fuzz
