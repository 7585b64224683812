#pragma once

// Which entity types can be collided with, read from the entity classes' headers in the client archive.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "core/error.h"
#include "resources/client_archive.h"

namespace loam {

class EntityTypes {
 public:
  // Class name (internal form) to its can-be-collided-with flag, filled once per build.
  using ClassCache = std::map<std::string, bool, std::less<>>;
  using VisitingSet = std::set<std::string, std::less<>>;

  static Result<EntityTypes> from_archive(const ClientArchive& archive);

  // 1 can be collided with, 0 cannot, 2 not a known type.
  std::uint8_t flag_of(std::string_view name) const;

  // Full type name ("voxelmoor:boat") to its flag, sorted by name.
  const std::map<std::string, bool, std::less<>>& types() const { return types_; }

  static Result<bool> resolve_class(std::string_view class_name, const ClientArchive& archive, ClassCache& cache,
                                    VisitingSet& visiting);

 private:
  std::map<std::string, bool, std::less<>> types_;
};

}  // namespace loam
