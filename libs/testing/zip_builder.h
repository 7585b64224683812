#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace loam::testing {

enum class ZipMethod : std::uint8_t { Stored, Deflated };

// Builds a real ZIP file (through libzip) entry by entry, in the order the entries are added:
//   ZipBuilder().add("version.json", R"({"id":"26.3"})").add("assets/x.png", png, ZipMethod::Stored).write(path);
// Failures abort the test program: a builder that cannot build is a broken test, not a case under test.
class ZipBuilder {
 public:
  ZipBuilder& add(std::string name, std::string_view contents, ZipMethod method = ZipMethod::Deflated);
  ZipBuilder& add(std::string name, std::span<const std::uint8_t> contents, ZipMethod method = ZipMethod::Deflated);
  // A folder entry ("assets/voxelmoor/").
  ZipBuilder& add_folder(std::string name);

  void write(const std::filesystem::path& path) const;
  std::vector<std::uint8_t> bytes() const;

 private:
  struct Entry {
    std::string name;
    std::vector<std::uint8_t> contents;
    ZipMethod method;
    bool folder;
  };
  std::vector<Entry> entries_;
};

}  // namespace loam::testing
