#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace loam::fuzz {

// A ZIP archive of stored entries, built in memory. The builder of the tests writes its archive to a
// file and reads it back; a harness that makes an archive for every input would spend most of its time
// there.
class StoredZip {
 public:
  void add(std::string_view name, std::span<const std::uint8_t> contents) {
    const std::uint32_t crc = crc32(contents);
    const auto offset = static_cast<std::uint32_t>(bytes_.size());
    put32(bytes_, 0x04034b50);
    entry_fields(bytes_, name, contents.size(), crc);
    put16(bytes_, 0);  // no extra field
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.insert(bytes_.end(), contents.begin(), contents.end());

    put32(directory_, 0x02014b50);
    put16(directory_, 20);  // made by
    entry_fields(directory_, name, contents.size(), crc);
    for (int i = 0; i < 4; ++i) put16(directory_, 0);  // extra, comment, disk, internal attributes
    put32(directory_, 0);                              // external attributes
    put32(directory_, offset);
    directory_.insert(directory_.end(), name.begin(), name.end());
    ++entries_;
  }
  void add(std::string_view name, std::string_view contents) {
    add(name, {reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()});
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
  static void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v));
    put16(out, static_cast<std::uint16_t>(v >> 16));
  }
  // The fields the local header and the directory share, from the version needed to the name's length.
  static void entry_fields(std::vector<std::uint8_t>& out, std::string_view name, std::size_t size, std::uint32_t crc) {
    put16(out, 20);    // version needed
    put16(out, 0);     // flags
    put16(out, 0);     // stored
    put16(out, 0);     // time
    put16(out, 0x21);  // 1980-01-01
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size));
    put16(out, static_cast<std::uint16_t>(name.size()));
  }
  static std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
      std::array<std::uint32_t, 256> t{};
      for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
      }
      return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
  }

  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> directory_;
  std::size_t entries_ = 0;
};

}  // namespace loam::fuzz
