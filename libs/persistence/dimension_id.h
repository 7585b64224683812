#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace loam {

// A checked namespace:path naming a dimension and its storage folders; also used for other
// namespaced keys of a world (clocks, random sequences, respawn dimensions).
struct DimensionId {
  std::string namespace_;
  std::string path;

  // Text without a ":" takes the namespace "voxelmoor".
  static Result<DimensionId> parse(std::string_view text);

  std::string to_string() const { return namespace_ + ":" + path; }

  friend bool operator==(const DimensionId&, const DimensionId&) = default;
  friend auto operator<=>(const DimensionId&, const DimensionId&) = default;
};

}  // namespace loam
