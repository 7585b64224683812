#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gpu/wgsl/ast.h"
#include "gpu/wgsl/types.h"

namespace loam::wgsl {

// Largest value a translated array or uniform may hold; WebGPU's uniform binding limit.
inline constexpr std::uint64_t kMaxArrayBytes = 65536;

enum class SymbolKind : std::uint8_t { Local, Param, LocalConst, ModuleConst, Uniform, Texture, Sampler };

struct Symbol {
  SymbolKind kind = SymbolKind::Local;
  std::string name{};
  TypeId type = kNoType;
  bool is_var = false;  // assignable
  int index = -1;       // module constants and globals: their index in the module
};

enum class Builtin : std::uint8_t { None, Position, VertexIndex, InstanceIndex };

// How a value crosses a stage edge: a location or a built-in, flat or interpolated.
struct Io {
  Pos pos{};
  std::optional<std::uint32_t> location{};
  Builtin builtin = Builtin::None;
  bool flat = false;
};

struct FunctionInfo {
  TypeId result = kNoType;
  std::vector<TypeId> params{};
  std::vector<int> param_symbols{};
  std::vector<Io> param_io{};
  Io result_io{};
  std::set<int> globals{};  // indices into Module::globals the body names
  std::set<int> consts{};   // module constants the body names
  std::vector<std::pair<int, Pos>> calls{};
  std::optional<Pos> implicit_sample{};  // textureSample, which needs derivatives
  std::optional<Pos> discard{};
  bool samplerless = false;  // textureLoad or textureDimensions
};

struct GlobalInfo {
  TypeId type = kNoType;
  std::uint32_t group = 0;
  std::uint32_t binding = 0;
};

// A module with every expression typed, every name bound and the orders GLSL needs: callees and
// the types and constants a declaration uses come before it.
struct Program {
  Module module{};
  TypeTable types{};
  std::vector<Symbol> symbols{};
  std::vector<TypeId> struct_types{};
  std::vector<std::vector<Io>> struct_io{};
  std::vector<int> struct_order{};
  std::vector<GlobalInfo> globals{};
  std::vector<TypeId> const_types{};
  std::vector<int> const_symbols{};
  std::vector<int> const_order{};
  std::vector<FunctionInfo> functions{};
  std::vector<int> function_order{};
};

Result<Program> resolve(std::string_view path, Module module);

}  // namespace loam::wgsl
