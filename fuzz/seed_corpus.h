#pragma once

#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_resources.h"

namespace loam::fuzz {

// The folder the seed corpora are written into, one sub-folder per harness.
class Corpus {
 public:
  explicit Corpus(std::filesystem::path root) : root_(std::move(root)) {}

  void add(std::string_view harness, std::string_view name, std::span<const std::uint8_t> bytes) const {
    loam::fuzz::write_file(root_ / harness / name, bytes);
  }
  void add(std::string_view harness, std::string_view name, std::string_view text) const {
    add(harness, name, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  // One leading selector byte, then the bytes.
  void add(std::string_view harness, std::string_view name, std::uint8_t selector,
           std::span<const std::uint8_t> bytes) const {
    std::vector<std::uint8_t> out{selector};
    out.insert(out.end(), bytes.begin(), bytes.end());
    add(harness, name, out);
  }

 private:
  std::filesystem::path root_;
};

// One input standing as several files: the files joined at the separator `split` cuts at.
inline std::string parts(std::span<const std::string_view> files) {
  std::string joined;
  bool first = true;
  for (std::string_view file : files) {
    if (!first) joined += kPartSeparator;
    joined += file;
    first = false;
  }
  return joined;
}
inline std::string parts(std::initializer_list<std::string_view> files) {
  return parts(std::span(files.begin(), files.size()));
}
inline std::string parts(std::span<const std::string> files) {
  return parts(std::vector<std::string_view>(files.begin(), files.end()));
}

// The seeds of the readers of game and pack content, of item stacks and players, sounds, shaders and
// chat lines (content_seeds.cpp).
void content_seeds(const Corpus& c);
// The seeds of the readers of a chunk's block entities and entities, banners and text components
// (saved_object_seeds.cpp).
void saved_object_seeds(const Corpus& c);
// The seeds of the readers of the command line, shader includes, interrupted saves, heightmaps, entity and
// POI regions, a world's data packs and saved dimension types, and saved item stacks (reader_seeds.cpp).
void reader_seeds(const Corpus& c);
// The seeds of the readers of resource packs, the settings and options files, sounds.json layers, a pack's
// GUI assets, and the predicates, tracks, effects and transformations of documents (asset_reader_seeds.cpp).
void asset_reader_seeds(const Corpus& c);
// The seeds of the readers of the blocks atlas from a pack's textures, the menu's images, the demo atlas,
// the fixed tag groups and turned block models (play_reader_seeds.cpp).
void play_reader_seeds(const Corpus& c);

}  // namespace loam::fuzz
