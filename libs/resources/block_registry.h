#pragma once

// The blocks of the installed game, read symbolically from the Blocks class of the client archive: each
// recognised registration names a block and the class that implements it, and each class maps to the
// template of its default block-state properties.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "resources/class_file.h"
#include "resources/client_archive.h"

namespace loam {

// Selects one fixed set of default block-state properties; 0 is "no properties".
enum class StateTemplate : std::uint8_t {};
inline constexpr std::size_t kStateTemplateCount = 47;

// Whether a block class is a block-entity block.
enum class EntityBlockStatus : std::uint8_t { No = 0, Yes = 1, Undetermined = 2 };

// Property name to value text, in byte order of the names.
using DefaultProperties = std::map<std::string, std::string>;

class BlockRegistry {
 public:
  using StateDefinitionCache = std::map<std::string, bool, std::less<>>;
  using EntityCache = std::map<std::string, EntityBlockStatus, std::less<>>;
  using InProgress = std::set<std::string, std::less<>>;

  static Result<BlockRegistry> from_archive(const ClientArchive& archive);

  // Blocks whose template is known, by name.
  std::map<std::string, StateTemplate> templates;
  // Every registered block; `Undetermined` for a block without a template.
  std::map<std::string, EntityBlockStatus> entity_blocks;

  static Result<class_file::ClassFile> read_class(const ClientArchive& archive, std::string_view name);

  // True when the class's nearest state definition is the base block class's own.
  static Result<bool> resolve_class(std::string_view class_name, const ClientArchive& archive,
                                    StateDefinitionCache& cache, InProgress& in_progress);
  static Result<EntityBlockStatus> implements_entity_block(std::string_view class_name, const ClientArchive& archive,
                                                           EntityCache& cache, InProgress& in_progress);

  // The template of a class of the fixed class table; none for any other class.
  static std::optional<StateTemplate> template_of_class(std::string_view class_name);
  static DefaultProperties default_properties(StateTemplate state_template);
  // (block name, default properties) for every entry, in name order.
  static std::vector<std::pair<std::string, DefaultProperties>> default_states(
      const std::map<std::string, StateTemplate>& templates);
};

}  // namespace loam
