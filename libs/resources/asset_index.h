#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/error.h"
#include "resources/client_archive.h"

namespace loam {

// The launcher's asset index of 26.3: asset names ("voxelmoor/sounds.json") to their entries, verified
// against the version document. Entries are checked when read; every byte handed out is verified.
class AssetIndex {
 public:
  static Result<AssetIndex> load(const GameFolder& folder);
  // Takes the "objects" value of an already verified index document.
  static Result<AssetIndex> from_objects(nlohmann::json objects);

  // Exactly the declared number of bytes, SHA-1 checked.
  Result<Bytes> read_object(const GameFolder& folder, std::string_view name) const;

  const std::map<std::string, nlohmann::json, std::less<>>& objects() const { return objects_; }

 private:
  std::map<std::string, nlohmann::json, std::less<>> objects_;
};

}  // namespace loam
