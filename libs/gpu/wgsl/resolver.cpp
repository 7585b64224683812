/*
 * Turns a parsed WGSL module into a Program in which names are bound to symbols and expressions
 * carry types, and refuses constructs outside the supported subset. `resolve` moves the module
 * into a `Resolver`, whose `run` declares the module-scope names, then resolves structs, globals,
 * constants, signatures and bodies, and finally orders the functions. Structs and constants are
 * also resolved on demand when something names them early, with a three-state mark that catches
 * cycles. Literals start with abstract types and settle on a concrete one when their surroundings
 * require it. The passes share `p_`, the scope stack and the module name table, and the first
 * error ends the run.
 */
#include "gpu/wgsl/resolver.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>

#include "gpu/wgsl/parser.h"
#include "gpu/wgsl/resolver_impl.h"

namespace loam::wgsl {
namespace detail {

// The pass order matters. All names are declared first, so a declaration may use one that stands
// further down. `resolve_signature` must precede every body, since `return` reads the recorded
// result type, and `order_functions` reads the call lists after the bodies. The tables are sized
// up front because later passes write them by declaration index.
Result<Program> Resolver::run() {
  Module& m = p_.module;
  p_.struct_types.assign(m.structs.size(), kNoType);
  p_.struct_io.resize(m.structs.size());
  struct_state_.assign(m.structs.size(), State::Unresolved);
  p_.globals.resize(m.globals.size());
  p_.const_types.assign(m.consts.size(), kNoType);
  // -1 marks a constant that has no symbol yet; `resolve_const` fills the slot in.
  p_.const_symbols.assign(m.consts.size(), -1);
  const_state_.assign(m.consts.size(), State::Unresolved);
  p_.functions.resize(m.functions.size());
  p_.types.struct_names.resize(m.structs.size());
  p_.types.struct_members.resize(m.structs.size());

  for (std::size_t i = 0; i < m.structs.size(); ++i) {
    LOAM_TRY(declare(m.structs[i].name, m.structs[i].pos, ModuleName::Struct, i));
  }
  for (std::size_t i = 0; i < m.globals.size(); ++i) {
    LOAM_TRY(declare(m.globals[i].name, m.globals[i].pos, ModuleName::Global, i));
  }
  for (std::size_t i = 0; i < m.consts.size(); ++i) {
    LOAM_TRY(declare(m.consts[i].name, m.consts[i].pos, ModuleName::Const, i));
  }
  for (std::size_t i = 0; i < m.functions.size(); ++i) {
    LOAM_TRY(declare(m.functions[i].name, m.functions[i].pos, ModuleName::Function, i));
  }
  // Structs already reached through an earlier struct's members return at once here, so this loop
  // only picks up the rest.
  for (std::size_t i = 0; i < m.structs.size(); ++i) LOAM_TRY(resolve_struct(static_cast<int>(i), m.structs[i].pos));
  LOAM_TRY(resolve_globals());
  for (std::size_t i = 0; i < m.consts.size(); ++i) LOAM_TRY(resolve_const(static_cast<int>(i), m.consts[i].pos));
  for (std::size_t i = 0; i < m.functions.size(); ++i) LOAM_TRY(resolve_signature(static_cast<int>(i)));
  for (std::size_t i = 0; i < m.functions.size(); ++i) LOAM_TRY(resolve_body(static_cast<int>(i)));
  LOAM_TRY(order_functions());
  // Moves the program out, so a Resolver can be run once.
  return std::move(p_);
}

// Returns the bare `std::unexpected`, which converts to a Result of whatever value type the
// calling method returns.
std::unexpected<Error> Resolver::fail(Pos pos, std::string_view what) const {
  return std::unexpected(error_at(path_, pos, what));
}

// Structs, globals, constants and functions share one name table, so a function may not reuse a
// struct's name. The index stored is the position in the module's list for that kind, which
// `identifier` and `resolve_type` use to reach the declaration.
Result<void> Resolver::declare(const std::string& name, Pos pos, ModuleName kind, std::size_t index) {
  if (!module_names_.try_emplace(name, std::pair(kind, static_cast<int>(index))).second) {
    return fail(pos, fmt::format("`{}` is already declared", name));
  }
  if (is_type_name(name)) return fail(pos, fmt::format("`{}` is the name of a predeclared type", name));
  return {};
}

// Names that `declare` refuses for module-scope declarations. `resolve_type` tests built-in names
// before it looks for structs, so a struct called `vec3f` could never be reached.
bool Resolver::is_type_name(std::string_view n) {
  static constexpr std::array<std::string_view, 23> kNames = {
      "f32",   "i32",    "u32",     "bool",       "vec2",         "vec3",    "vec4",  "vec2f",
      "vec3f", "vec4f",  "vec2i",   "vec3i",      "vec4i",        "vec2u",   "vec3u", "vec4u",
      "array", "mat4x4", "mat4x4f", "texture_2d", "texture_cube", "sampler", "f16"};
  for (std::string_view k : kNames) {
    if (n == k) return true;
  }
  // Covers the matrix spellings not listed above, such as `mat3x3` or `mat2x4f`, where index 3 is
  // the column count and index 4 the `x`. The size test comes first so that index 4 exists.
  return n.starts_with("mat") && n.size() >= 6 && n[4] == 'x';
}

// Reads the single parameter of forms such as `vec3<f32>`, and refuses a parameter that has
// parameters of its own. Bool is accepted here because `vec3<bool>` is allowed; the matrix and
// texture cases of `resolve_type` narrow the result further.
Result<Scalar> Resolver::scalar_param(const TypeExpr& t) {
  if (t.params.size() != 1 || t.count) return fail(t.pos, fmt::format("`{}` takes one element type", t.name));
  const TypeExpr& e = t.params[0];
  if (!e.params.empty() || e.count) return fail(e.pos, fmt::format("`{}` needs a scalar element type", t.name));
  if (e.name == "f32") return Scalar::F32;
  if (e.name == "i32") return Scalar::I32;
  if (e.name == "u32") return Scalar::U32;
  if (e.name == "bool") return Scalar::Bool;
  if (e.name == "f16") return fail(e.pos, "f16 is not supported");
  return fail(e.pos, fmt::format("`{}` needs a scalar element type, not `{}`", t.name, e.name));
}

// Tests go from exact names to prefixes: `mat4x4` must be handled before the general `mat`
// refusal, and `texture_2d` before the `texture_` one. The type table is expected to give equal
// types equal ids, since the rest of the resolver compares types by TypeId alone.
Result<TypeId> Resolver::resolve_type(const TypeExpr& t) {
  const std::string& n = t.name;
  const bool plain = t.params.empty() && !t.count;
  auto no_params = [&]() -> Result<void> {
    if (!plain) return fail(t.pos, fmt::format("`{}` takes no template parameters", n));
    return {};
  };
  if (n == "f32" || n == "i32" || n == "u32" || n == "bool") {
    LOAM_TRY(no_params());
    return types().scalar(n == "f32"   ? Scalar::F32
                          : n == "i32" ? Scalar::I32
                          : n == "u32" ? Scalar::U32
                                       : Scalar::Bool);
  }
  if (n == "f16") return fail(t.pos, "f16 is not supported");
  // The short forms carry everything in the name: `vec3u` has '3' at index 3 and 'u' at index 4,
  // giving three U32 components. They therefore take no template parameters.
  if (n.size() == 5 && n.starts_with("vec") && n[3] >= '2' && n[3] <= '4' &&
      (n[4] == 'f' || n[4] == 'i' || n[4] == 'u')) {
    LOAM_TRY(no_params());
    const Scalar s = n[4] == 'f' ? Scalar::F32 : n[4] == 'i' ? Scalar::I32 : Scalar::U32;
    return types().vector(s, static_cast<std::uint32_t>(n[3] - '0'));
  }
  if (n == "vec2" || n == "vec3" || n == "vec4") {
    const Scalar s = LOAM_TRY(scalar_param(t));
    return types().vector(s, static_cast<std::uint32_t>(n[3] - '0'));
  }
  if (n == "mat4x4f") {
    LOAM_TRY(no_params());
    return types().matrix4();
  }
  if (n == "mat4x4") {
    const Scalar s = LOAM_TRY(scalar_param(t));
    if (s != Scalar::F32) return fail(t.pos, "matrices must hold f32");
    return types().matrix4();
  }
  if (n.starts_with("mat") && n.size() >= 6 && n[4] == 'x')
    return fail(t.pos, "only mat4x4<f32> matrices are supported");
  if (n == "array") {
    if (t.params.size() != 1) return fail(t.pos, "`array` takes an element type and a count");
    if (!t.count) return fail(t.pos, "runtime-sized arrays are not supported");
    if (*t.count == 0) return fail(t.pos, "an array needs at least one element");
    const TypeId element = LOAM_TRY(resolve_type(t.params[0]));
    const TypeKind k = types()[element].kind;
    if (k == TypeKind::Texture || k == TypeKind::Sampler)
      return fail(t.pos, "arrays of textures or samplers are not supported");
    const Layout e = wgsl_layout(types(), element);
    // The count is compared alone first, so a huge count is refused before it enters the product.
    // Passing this test also keeps the count within the limit ahead of the narrowing cast below.
    if (*t.count > kMaxArrayBytes || e.size * *t.count > kMaxArrayBytes) {
      return fail(t.pos, fmt::format("arrays larger than {} bytes are not supported", kMaxArrayBytes));
    }
    return types().array(element, static_cast<std::uint32_t>(*t.count));
  }
  if (n == "texture_2d" || n == "texture_cube") {
    const Scalar s = LOAM_TRY(scalar_param(t));
    // Leaves F32 and U32, the two sample types that `ReflectedBinding` describes.
    if (s == Scalar::I32 || s == Scalar::Bool)
      return fail(t.pos, fmt::format("`{}<{}>` is not supported", n, scalar_name(s)));
    return types().texture(n == "texture_2d" ? TextureShape::D2 : TextureShape::Cube, s);
  }
  if (n.starts_with("texture_storage")) return fail(t.pos, "storage textures are not supported");
  if (n.starts_with("texture_depth")) return fail(t.pos, "depth textures are not supported");
  if (n.starts_with("texture_")) return fail(t.pos, fmt::format("`{}` is not supported", n));
  if (n == "sampler") {
    LOAM_TRY(no_params());
    return types().sampler();
  }
  if (n == "sampler_comparison") return fail(t.pos, "comparison samplers are not supported");
  if (n == "atomic") return fail(t.pos, "atomics are not supported");
  if (n == "ptr") return fail(t.pos, "pointers are not supported");
  const auto it = module_names_.find(n);
  // Only structs count as types here; the name of a function, constant or global falls through to
  // the unknown type error.
  if (it != module_names_.end() && it->second.first == ModuleName::Struct) {
    LOAM_TRY(no_params());
    // Resolving on demand lets a struct use one declared later. It also exposes cycles through
    // arrays: a struct `A` with a member of type `array<A, 2>` comes back here while `A` is still
    // being resolved.
    LOAM_TRY(resolve_struct(it->second.second, t.pos));
    return p_.struct_types[static_cast<std::size_t>(it->second.second)];
  }
  return fail(t.pos, fmt::format("unknown type `{}`", n));
}

// Collects the stage attributes of one parameter, result or struct member. With `allow_io` false,
// as for functions that are not entry points, the first attribute is an error. An empty list gives
// an Io with no location and no built-in, and `check_entry_io` decides whether that is acceptable.
Result<Io> Resolver::io_attributes(const std::vector<Attribute>& attributes, bool allow_io) {
  Io io;
  for (const Attribute& a : attributes) {
    io.pos = a.pos;
    if (!allow_io) return fail(a.pos, fmt::format("attribute `@{}` is not allowed here", a.name));
    if (a.name == "location") {
      if (a.args.size() != 1 || a.args[0].kind != TokenKind::Int) return fail(a.pos, "`@location` takes one integer");
      // Checked on the parsed integer, before the cast could cut a large value down to a small
      // one.
      if (a.args[0].int_value > 31) return fail(a.pos, "locations above 31 are not supported");
      io.location = static_cast<std::uint32_t>(a.args[0].int_value);
    } else if (a.name == "builtin") {
      if (a.args.size() != 1 || a.args[0].kind != TokenKind::Ident) return fail(a.pos, "`@builtin` takes one name");
      const std::string& b = a.args[0].text;
      if (b == "position") {
        io.builtin = Builtin::Position;
      } else if (b == "vertex_index") {
        io.builtin = Builtin::VertexIndex;
      } else if (b == "instance_index") {
        io.builtin = Builtin::InstanceIndex;
      } else {
        return fail(a.pos, fmt::format("built-in `{}` is not supported", b));
      }
    } else if (a.name == "interpolate") {
      if (a.args.size() != 1 || a.args[0].text != "flat") return fail(a.pos, "only `@interpolate(flat)` is supported");
      io.flat = true;
    } else {
      return fail(a.pos, fmt::format("attribute `@{}` is not supported", a.name));
    }
  }
  // Tested after the loop so that the conflict is found whichever of the two attributes is written
  // first.
  if (io.location && io.builtin != Builtin::None)
    return fail(io.pos, "a value cannot have both a location and a built-in");
  return io;
}

// Resolves one struct depth first, with its member types before itself. Resolved returns at once,
// while meeting Resolving again means the struct is part of its own definition. `use` is the place
// that asked for the struct, so cycle and depth errors point at the use rather than at the
// declaration.
Result<void> Resolver::resolve_struct(int index, Pos use) {
  const auto i = static_cast<std::size_t>(index);
  if (struct_state_[i] == State::Resolved) return {};
  if (struct_state_[i] == State::Resolving) {
    return fail(use, fmt::format("struct `{}` contains itself", p_.module.structs[i].name));
  }
  // Counts the structs currently open on the call stack, not the total number. With the limit at
  // 64, a chain of 64 nested structs passes and the 65th is refused, which bounds the recursion
  // through `resolve_type`.
  if (++type_depth_ > kMaxNesting)
    return fail(use, fmt::format("struct nesting is deeper than {} levels", kMaxNesting));
  struct_state_[i] = State::Resolving;
  const StructDecl& s = p_.module.structs[i];
  if (s.members.empty()) return fail(s.pos, "a struct needs at least one member");
  std::vector<StructMemberType> members;
  std::vector<Io> io;
  for (const StructMember& m : s.members) {
    for (const StructMemberType& seen : members) {
      if (seen.name == m.name) return fail(m.pos, fmt::format("member `{}` is already declared", m.name));
    }
    const TypeId type = LOAM_TRY(resolve_type(m.type));
    const TypeKind k = types()[type].kind;
    // Textures and samplers are module-scope bindings with a group and binding of their own, so
    // they cannot sit inside data.
    if (k == TypeKind::Texture || k == TypeKind::Sampler)
      return fail(m.pos, "structs cannot hold textures or samplers");
    members.push_back({m.name, type});
    Io member_io = LOAM_TRY(io_attributes(m.attributes, true));
    // A member without attributes has no attribute position, so the member's own position is used.
    // A later complaint about a missing `@location` then points at the right place.
    member_io.pos = m.pos;
    io.push_back(member_io);
  }
  // The tables are filled only once every member has resolved. `struct_members[i]` and
  // `struct_io[i]` stay parallel, which `check_entry_io` relies on when it walks both with one
  // index.
  p_.types.struct_names[i] = s.name;
  p_.types.struct_members[i] = std::move(members);
  p_.struct_io[i] = std::move(io);
  p_.struct_types[i] = types().structure(index);
  // Appended after the members have been resolved, so inner structs come first: if `A` holds a
  // `B`, the order is B, A even when `A` is declared first.
  p_.struct_order.push_back(index);
  struct_state_[i] = State::Resolved;
  --type_depth_;
  return {};
}

// Searches through arrays and struct members to any depth. The recursion ends because
// `resolve_struct` has refused structs that contain themselves. Matrices and the remaining kinds
// hold no bool.
bool Resolver::holds_bool(TypeId id) const {
  const TypeInfo& t = p_.types[id];
  switch (t.kind) {
    case TypeKind::Scalar:
    case TypeKind::Vector: return t.scalar == Scalar::Bool;
    case TypeKind::Array: return holds_bool(t.element);
    case TypeKind::Struct:
      for (const StructMemberType& m : p_.types.struct_members[static_cast<std::size_t>(t.struct_index)]) {
        if (holds_bool(m.type)) return true;
      }
      return false;
    default: return false;
  }
}

// Checks each module-scope variable and gives it a symbol. One symbol is pushed per global, in
// declaration order, so `global_symbols_[i]` belongs to global `i`; `identifier` depends on that
// match.
Result<void> Resolver::resolve_globals() {
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> taken;
  for (std::size_t i = 0; i < p_.module.globals.size(); ++i) {
    const GlobalVar& g = p_.module.globals[i];
    GlobalInfo& info = p_.globals[i];
    std::optional<std::uint32_t> group;
    std::optional<std::uint32_t> binding;
    for (const Attribute& a : g.attributes) {
      if ((a.name != "group" && a.name != "binding") || a.args.size() != 1 || a.args[0].kind != TokenKind::Int) {
        return fail(a.pos, fmt::format("attribute `@{}` is not supported here", a.name));
      }
      // Bounds the integer before it is narrowed to 32 bits. The limit applies to group and
      // binding alike.
      if (a.args[0].int_value > 1000) return fail(a.pos, fmt::format("`@{}` is out of range", a.name));
      (a.name == "group" ? group : binding) = static_cast<std::uint32_t>(a.args[0].int_value);
    }
    if (!group || !binding) return fail(g.pos, fmt::format("`{}` needs `@group` and `@binding`", g.name));
    info.group = *group;
    info.binding = *binding;
    info.type = LOAM_TRY(resolve_type(g.type));
    const TypeInfo& t = types()[info.type];
    Symbol symbol{.name = g.name, .type = info.type, .index = static_cast<int>(i)};
    if (g.uniform) {
      // A lone scalar or matrix is refused as a uniform and has to be wrapped in a struct. A bare
      // array is taken only with `vec4<f32>` elements, whose 16-byte stride is the same in WGSL
      // and std140.
      const bool shape_ok = t.kind == TypeKind::Struct || t.kind == TypeKind::Vector ||
                            (t.kind == TypeKind::Array && t.element == types().vector(Scalar::F32, 4));
      if (!shape_ok) {
        return fail(g.type.pos, "a uniform must be a struct, a vector or an array of vec4<f32>");
      }
      if (holds_bool(info.type)) return fail(g.type.pos, "uniforms cannot hold `bool`");
      if (wgsl_layout(types(), info.type).size > kMaxArrayBytes) {
        return fail(g.type.pos, fmt::format("uniforms larger than {} bytes are not supported", kMaxArrayBytes));
      }
      // The empty string means that the two layouts agree, so one block of bytes serves both. A
      // typical mismatch is an `array<f32, 4>` inside a struct, whose elements lie 4 bytes apart
      // by WGSL's rules and 16 by std140's.
      const std::string difference = layout_difference(types(), info.type);
      if (!difference.empty()) {
        return fail(g.type.pos, fmt::format("`{}` is laid out differently by WGSL and std140: {}", g.name, difference));
      }
      symbol.kind = SymbolKind::Uniform;
    } else if (t.kind == TypeKind::Texture) {
      symbol.kind = SymbolKind::Texture;
    } else if (t.kind == TypeKind::Sampler) {
      symbol.kind = SymbolKind::Sampler;
    } else {
      return fail(g.pos, "module-scope variables other than uniforms, textures and samplers are not supported");
    }
    // Group and binding pairs must be unique across the whole module, even between variables that
    // no single entry point uses together. On a clash `it` is the earlier entry, which supplies
    // the name for the message.
    const auto [it, inserted] = taken.try_emplace(std::pair(info.group, info.binding), g.name);
    if (!inserted) {
      return fail(g.pos,
                  fmt::format("group {} binding {} is already used by `{}`", info.group, info.binding, it->second));
    }
    global_symbols_.push_back(add_symbol(std::move(symbol)));
  }
  return {};
}

// Returns the symbol's position in `p_.symbols`, which serves as its id and stays valid as the
// table grows. A reference to a Symbol may not survive this call, which is why `identifier` takes
// its reference only after `resolve_const` has run.
int Resolver::add_symbol(Symbol s) {
  p_.symbols.push_back(std::move(s));
  return static_cast<int>(p_.symbols.size() - 1);
}

// Tests range, not precision. A float constant never fits an integer type, so 2.0 is not an i32.
// 4294967295 fits U32 but not I32. 16777217 is accepted as F32 although a float cannot hold it
// exactly.
bool Resolver::fits_scalar(const Constant& c, Scalar s) {
  const double v = c.as_double();
  switch (s) {
    case Scalar::I32:
      return !c.is_float && c.int_value >= std::numeric_limits<std::int32_t>::min() &&
             c.int_value <= std::numeric_limits<std::int32_t>::max();
    case Scalar::U32:
      return !c.is_float && c.int_value >= 0 && c.int_value <= std::numeric_limits<std::uint32_t>::max();
    // Compared as doubles: converting an out-of-range double to float is undefined.
    case Scalar::F32: return std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max());
    default: return false;
  }
}

// Gives an abstract expression a concrete scalar type, and does nothing if the type is already
// concrete. Only this node changes: in a folded `1 + 2` the operands stay abstract and the value 3
// is in the outer node's constant.
Result<void> Resolver::concretize(Expr& e, TypeId target) {
  if (!types().is_abstract(e.type)) return {};
  const TypeInfo& t = types()[target];
  if (t.kind != TypeKind::Scalar) return fail(e.pos, fmt::format("expected {}, found {}", tn(target), tn(e.type)));
  // An expression of abstract type has a constant: `literal` sets it, and `unary` and the binary
  // case of `resolve_expr` carry it upward. Code that creates abstract types must keep this rule,
  // or this dereference breaks.
  const Constant c = *e.constant;
  if (t.scalar == Scalar::Bool || (c.is_float && t.scalar != Scalar::F32)) {
    return fail(e.pos, fmt::format("cannot convert {} to {}", tn(e.type), tn(target)));
  }
  if (!fits_scalar(c, t.scalar)) {
    const std::string shown = c.is_float ? fmt::format("{}", c.float_value) : fmt::format("{}", c.int_value);
    return fail(e.pos, fmt::format("{} cannot be represented as {}", shown, tn(target)));
  }
  e.type = target;
  return {};
}

// The fallback where nothing dictates a type: floats become f32 and integers i32. An unsuffixed
// 3000000000 therefore fails here, since it exceeds 2147483647, unless a u32 or f32 is asked for
// elsewhere.
Result<void> Resolver::concretize_default(Expr& e) {
  if (!types().is_abstract(e.type)) return {};
  return concretize(e, types().scalar(e.constant->is_float ? Scalar::F32 : Scalar::I32));
}

// The only implicit conversion is from an abstract constant to a concrete scalar. An i32 never
// becomes an f32, and a literal is not spread over a vector.
Result<void> Resolver::convert(Expr& e, TypeId target) {
  if (e.type == target) return {};
  if (types().is_abstract(e.type) && types()[target].kind == TypeKind::Scalar) return concretize(e, target);
  return fail(e.pos, fmt::format("expected {}, found {}", tn(target), tn(e.type)));
}

// Searches from the innermost scope outward and then the module names, so locals shadow
// module-scope declarations. A local hit carries its symbol id; a module hit carries kind and
// index, and `identifier` tells them apart by the sign of `symbol`.
std::optional<Resolver::Found> Resolver::lookup(const std::string& name) {
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    const auto found = it->find(name);
    if (found != it->end()) return Found{.symbol = found->second};
  }
  const auto it = module_names_.find(name);
  if (it == module_names_.end()) return std::nullopt;
  return Found{.module_kind = it->second.first, .module_index = it->second.second};
}

// Refuses a repeat only within the innermost scope; an inner block may shadow an outer name.
Result<void> Resolver::bind_local(const std::string& name, Pos pos, int symbol) {
  if (!scopes_.back().try_emplace(name, symbol).second) {
    return fail(pos, fmt::format("`{}` is already declared in this scope", name));
  }
  return {};
}

// Resolves a module constant when it is first needed, whether from `run`, another constant or a
// function body. Meeting Resolving again means a cycle, as with `const A = B;` and `const B = A;`.
Result<void> Resolver::resolve_const(int index, Pos use) {
  const auto i = static_cast<std::size_t>(index);
  if (const_state_[i] == State::Resolved) return {};
  ConstDecl& c = p_.module.consts[i];
  if (const_state_[i] == State::Resolving) return fail(use, fmt::format("`{}` is defined through itself", c.name));
  if (++const_depth_ > kMaxNesting) return fail(use, fmt::format("constants nest deeper than {} levels", kMaxNesting));
  const_state_[i] = State::Resolving;
  // A module constant sees no local names, whichever function led here.
  std::vector<std::map<std::string, int>> saved = std::move(scopes_);
  // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly.
  scopes_.clear();
  Ctx ctx{.function = -1, .const_only = true};
  // The result is held instead of being unwrapped at once, so that the caller's scopes are put
  // back on the failing path too. The context has function -1, which keeps uses made inside a
  // constant from being recorded against a function.
  auto resolved = resolve_declared_value(c.value, c.type, c.pos, "const", ctx);
  scopes_ = std::move(saved);
  const TypeId type = LOAM_TRY(std::move(resolved));
  p_.const_types[i] = type;
  p_.const_symbols[i] =
      add_symbol(Symbol{.kind = SymbolKind::ModuleConst, .name = c.name, .type = type, .index = index});
  // Pushed after the value has resolved, so constants that this one reads come earlier in the
  // list.
  p_.const_order.push_back(index);
  const_state_[i] = State::Resolved;
  --const_depth_;
  return {};
}

// Shared by module constants and local `let`, `const` and `var`. With a written type the value is
// converted to it, so `let x: f32 = 1;` stores an f32. Without one the value must show its type by
// its form: `let x = 1;` is an i32, while `let x = a + b;` is refused even though its type is
// known.
Result<TypeId> Resolver::resolve_declared_value(ExprPtr& value, const std::optional<TypeExpr>& written, Pos pos,
                                                std::string_view word, Ctx& ctx) {
  LOAM_TRY(resolve_expr(*value, ctx));
  if (written) {
    const TypeId type = LOAM_TRY(resolve_type(*written));
    LOAM_TRY(convert(*value, type));
    return type;
  }
  if (!shows_own_type(*value)) {
    return fail(pos,
                fmt::format("`{}` needs an explicit type: its value is not a literal or a typed constructor", word));
  }
  LOAM_TRY(concretize_default(*value));
  return value->type;
}

// Accepts literals, negated literals and type constructors. `vec3f(...)` names its element type
// and passes, while a bare `vec3(...)` or `array(...)` leaves it to be inferred and passes only if
// `constructed` is set.
bool Resolver::shows_own_type(const Expr& e) {
  if (e.kind == ExprKind::Literal) return true;
  if (e.kind == ExprKind::Unary && e.op == "-") return shows_own_type(*e.args[0]);
  return e.kind == ExprKind::Call && e.is_type_call &&
         (e.constructed || !(e.name == "vec2" || e.name == "vec3" || e.name == "vec4" || e.name == "array"));
}

// Records parameter and result types ahead of the bodies. `params` and `param_io` grow together,
// so one index serves both. A function without a result gets the void type, which `resolve_body`
// and the `return` case compare against.
Result<void> Resolver::resolve_signature(int index) {
  FunctionDecl& f = p_.module.functions[static_cast<std::size_t>(index)];
  FunctionInfo& info = p_.functions[static_cast<std::size_t>(index)];
  const bool entry = f.stage != Stage::None;
  for (const Param& param : f.params) {
    const TypeId type = LOAM_TRY(resolve_type(param.type));
    const TypeKind k = types()[type].kind;
    if (k == TypeKind::Texture || k == TypeKind::Sampler) {
      return fail(param.pos, "textures and samplers cannot be passed to functions");
    }
    info.params.push_back(type);
    Io io = LOAM_TRY(io_attributes(param.attributes, entry));
    io.pos = param.pos;
    info.param_io.push_back(io);
  }
  info.result = f.result ? LOAM_TRY(resolve_type(*f.result)) : types().void_type();
  if (f.result) {
    const TypeKind k = types()[info.result].kind;
    if (k == TypeKind::Texture || k == TypeKind::Sampler)
      return fail(f.result->pos, "functions cannot return textures or samplers");
  }
  info.result_io = LOAM_TRY(io_attributes(f.result_attributes, entry));
  if (entry) LOAM_TRY(check_entry_io(f, info));
  return {};
}

// Checks what crosses the stage edges of an entry point. `check` judges one value, and
// `check_value` opens a struct and passes its members to it one by one. Inputs and outputs have
// separate location sets, so location 0 may be used once on each side, but a loose parameter and a
// struct member cannot share it.
Result<void> Resolver::check_entry_io(const FunctionDecl& f, const FunctionInfo& info) {
  const bool vertex = f.stage == Stage::Vertex;
  std::set<std::uint32_t> inputs;
  std::set<std::uint32_t> outputs;
  auto check = [&](const Io& io, TypeId type, bool input, std::string_view what) -> Result<void> {
    if (!io.location && io.builtin == Builtin::None) {
      return fail(io.pos, fmt::format("{} needs `@location` or `@builtin`", what));
    }
    if (io.builtin != Builtin::None) {
      if (io.flat) return fail(io.pos, "`@interpolate` applies to locations only");
      const bool position = io.builtin == Builtin::Position;
      // Position crosses from vertex to fragment, so it is allowed where `vertex` and `input`
      // differ: as a vertex output (true, false) or a fragment input (false, true). The two index
      // built-ins are vertex inputs only.
      const bool allowed = position ? (vertex != input) : (vertex && input);
      if (!allowed)
        return fail(io.pos, fmt::format("this built-in is not a {} {}", vertex ? "vertex" : "fragment",
                                        input ? "input" : "output"));
      const TypeId wanted = position ? types().vector(Scalar::F32, 4) : types().scalar(Scalar::U32);
      if (type != wanted) return fail(io.pos, fmt::format("this built-in must be {}", tn(wanted)));
      return {};
    }
    const TypeInfo& t = types()[type];
    if ((t.kind != TypeKind::Scalar && t.kind != TypeKind::Vector) || t.scalar == Scalar::Bool) {
      return fail(io.pos, fmt::format("a location value must be a numeric scalar or vector, not {}", tn(type)));
    }
    if (!(input ? inputs : outputs).insert(*io.location).second) {
      return fail(io.pos, fmt::format("location {} is used twice", *io.location));
    }
    // True for vertex outputs and fragment inputs, the values that the rasterizer interpolates.
    // Integers cannot be interpolated and so need `flat`; vertex inputs and fragment outputs are
    // exempt.
    const bool between_stages = vertex != input;
    if (between_stages && types().is_integer(type) && !io.flat) {
      return fail(io.pos, "integer values between stages need `@interpolate(flat)`");
    }
    return {};
  };
  auto check_value = [&](const Io& io, TypeId type, bool input, std::string_view what) -> Result<void> {
    const TypeInfo& t = types()[type];
    if (t.kind != TypeKind::Struct) return check(io, type, input, what);
    // Locations and built-ins belong to the members, so one on the struct itself would have no
    // single value to apply to.
    if (io.location || io.builtin != Builtin::None)
      return fail(io.pos, "a struct cannot carry `@location` or `@builtin`");
    const auto s = static_cast<std::size_t>(t.struct_index);
    for (std::size_t m = 0; m < p_.struct_io[s].size(); ++m) {
      const TypeId member_type = p_.types.struct_members[s][m].type;
      if (types()[member_type].kind == TypeKind::Struct)
        return fail(p_.struct_io[s][m].pos, "nested structs cannot cross a stage edge");
      LOAM_TRY(check(p_.struct_io[s][m], member_type, input, "a member of an entry point's struct"));
    }
    return {};
  };
  for (std::size_t i = 0; i < info.params.size(); ++i) {
    LOAM_TRY(check_value(info.param_io[i], info.params[i], true, "an entry point's parameter"));
  }
  // Must return before the code below dereferences `f.result`, which is empty for a function
  // without a result. A fragment entry point may return nothing.
  if (info.result == types().void_type()) {
    if (vertex) return fail(f.pos, "a vertex entry point must return the position");
    return {};
  }
  Io result_io = info.result_io;
  result_io.pos = f.result->pos;
  LOAM_TRY(check_value(result_io, info.result, false, "an entry point's result"));
  if (vertex) {
    // The position may sit on the result itself or on a member of the returned struct, so both
    // places are searched.
    bool position = info.result_io.builtin == Builtin::Position;
    const TypeInfo& t = types()[info.result];
    if (t.kind == TypeKind::Struct) {
      for (const Io& io : p_.struct_io[static_cast<std::size_t>(t.struct_index)])
        position |= io.builtin == Builtin::Position;
    }
    if (!position) return fail(f.result->pos, "a vertex entry point must return `@builtin(position)`");
  }
  return {};
}

// Parameters and the body's top-level statements share one scope, so a `let` at the top of a
// function cannot reuse a parameter's name, while a nested block can. `param_symbols` follows the
// order of the parameters.
Result<void> Resolver::resolve_body(int index) {
  FunctionDecl& f = p_.module.functions[static_cast<std::size_t>(index)];
  FunctionInfo& info = p_.functions[static_cast<std::size_t>(index)];
  scopes_.assign(1, {});
  for (std::size_t i = 0; i < f.params.size(); ++i) {
    const int symbol = add_symbol(Symbol{.kind = SymbolKind::Param, .name = f.params[i].name, .type = info.params[i]});
    info.param_symbols.push_back(symbol);
    LOAM_TRY(bind_local(f.params[i].name, f.params[i].pos, symbol));
  }
  Ctx ctx{.function = index};
  for (StmtPtr& s : f.body) LOAM_TRY(resolve_stmt(*s, ctx));
  if (info.result != types().void_type() && !always_returns(f.body)) {
    return fail(f.pos, fmt::format("function `{}` can reach its end without returning a value", f.name));
  }
  scopes_.clear();
  return {};
}

// A conservative test on the shape of the code. An `if` counts only when both branches return.
// Loops never count, so a function whose only `return` is inside a `for` is refused, and `discard`
// does not stand in for a `return` either.
bool Resolver::always_returns(const std::vector<StmtPtr>& body) {
  for (const StmtPtr& s : body) {
    if (s->kind == StmtKind::Return) return true;
    if (s->kind == StmtKind::Block && always_returns(s->body)) return true;
    if (s->kind == StmtKind::If && !s->else_body.empty() && always_returns(s->body) && always_returns(s->else_body)) {
      return true;
    }
  }
  return false;
}

// Gives the body a scope of its own, dropped at the end so that its names do not leak into the
// following statements.
Result<void> Resolver::resolve_block(std::vector<StmtPtr>& body, Ctx& ctx) {
  scopes_.emplace_back();
  for (StmtPtr& s : body) LOAM_TRY(resolve_stmt(*s, ctx));
  scopes_.pop_back();
  return {};
}

// Resolves one statement and recurses through `resolve_block` for nested ones. The scope stack is
// the only trace a declaration leaves for later statements; its symbol id is also kept on the
// statement.
Result<void> Resolver::resolve_stmt(Stmt& s, Ctx& ctx) {
  const TypeId void_type = types().void_type();
  switch (s.kind) {
    case StmtKind::Let:
    case StmtKind::Const:
    case StmtKind::Var: {
      const std::string_view word = s.kind == StmtKind::Let ? "let" : s.kind == StmtKind::Const ? "const" : "var";
      // Works on a copy so that the constants-only rule of a local `const` ends with its own value
      // and does not reach the next statements.
      Ctx value_ctx = ctx;
      value_ctx.const_only = s.kind == StmtKind::Const;
      if (s.value) {
        s.decl_type = LOAM_TRY(resolve_declared_value(s.value, s.type, s.pos, word, value_ctx));
      } else if (s.type) {
        s.decl_type = LOAM_TRY(resolve_type(*s.type));
      } else {
        return fail(s.pos, "`var` needs a type or a value");
      }
      // Still needed after the value check, because `var t: texture_2d<f32>;` arrives here with a
      // type and no value.
      const TypeKind k = types()[s.decl_type].kind;
      if (k == TypeKind::Texture || k == TypeKind::Sampler) {
        return fail(s.pos, "textures and samplers can only be passed to texture built-ins");
      }
      const SymbolKind kind = s.kind == StmtKind::Const ? SymbolKind::LocalConst : SymbolKind::Local;
      // The name is bound after its value has been resolved. In an inner block `let a: f32 = a *
      // 2.0;` therefore reads the outer `a`.
      s.symbol =
          add_symbol(Symbol{.kind = kind, .name = s.name, .type = s.decl_type, .is_var = s.kind == StmtKind::Var});
      return bind_local(s.name, s.pos, s.symbol);
    }
    case StmtKind::Assign: {
      LOAM_TRY(resolve_expr(*s.target, ctx));
      // Must follow `resolve_expr`, since `assignable` reads the symbol and swizzle that resolving
      // fills in.
      LOAM_TRY(assignable(*s.target));
      LOAM_TRY(resolve_expr(*s.value, ctx));
      if (s.op == "=") return convert(*s.value, s.target->type);
      // Takes the operator off a compound assignment: "+=" becomes "+", which is then typed like
      // an ordinary binary expression.
      const std::string op = s.op.substr(0, 1);
      const TypeId result = LOAM_TRY(binary_type(op, *s.target, *s.value, s.pos));
      // The result has to fit back into the target. A vec3f `*=` an f32 gives vec3f and passes; an
      // f32 `*=` a vec3f also gives vec3f and is refused.
      if (result != s.target->type) {
        return fail(s.pos,
                    fmt::format("'{}' gives {}, which cannot be stored in {}", s.op, tn(result), tn(s.target->type)));
      }
      return {};
    }
    case StmtKind::Increment:
    case StmtKind::Decrement: {
      LOAM_TRY(resolve_expr(*s.target, ctx));
      LOAM_TRY(assignable(*s.target));
      // The target may be a single component, so `v.x++` works on a vec3i, but a whole vector is
      // refused.
      const TypeInfo& t = types()[s.target->type];
      if (t.kind != TypeKind::Scalar || (t.scalar != Scalar::I32 && t.scalar != Scalar::U32)) {
        return fail(s.pos,
                    fmt::format("'{}' needs an i32 or u32 variable", s.kind == StmtKind::Increment ? "++" : "--"));
      }
      return {};
    }
    case StmtKind::If: {
      LOAM_TRY(condition(*s.value, ctx, "`if`"));
      LOAM_TRY(resolve_block(s.body, ctx));
      return resolve_block(s.else_body, ctx);
    }
    case StmtKind::For: {
      // This scope holds the name declared in the header, visible to the condition, the update and
      // the body. The body gets another scope inside it and may shadow that name.
      scopes_.emplace_back();
      if (s.init) {
        if (s.init->kind == StmtKind::Const) return fail(s.init->pos, "`const` is not allowed in a `for` header");
        LOAM_TRY(resolve_stmt(*s.init, ctx));
      }
      if (s.value) LOAM_TRY(condition(*s.value, ctx, "`for`"));
      if (s.update) {
        if (s.update->kind == StmtKind::Let || s.update->kind == StmtKind::Var || s.update->kind == StmtKind::Const) {
          return fail(s.update->pos, "a `for` update cannot declare a name");
        }
        LOAM_TRY(resolve_stmt(*s.update, ctx));
      }
      LOAM_TRY(resolve_block(s.body, ctx));
      scopes_.pop_back();
      return {};
    }
    case StmtKind::Return: {
      // Set by `resolve_signature`. The returned value is converted to it, so `return 1;` in a
      // function returning f32 yields an f32.
      const TypeId result = current(ctx).result;
      if (!s.value) {
        if (result != void_type) return fail(s.pos, fmt::format("`return` needs a value of type {}", tn(result)));
        return {};
      }
      if (result == void_type) return fail(s.pos, "this function returns no value");
      LOAM_TRY(resolve_expr(*s.value, ctx));
      return convert(*s.value, result);
    }
    case StmtKind::Discard:
      // Keeps the position of the first `discard` in the function.
      if (!current(ctx).discard) current(ctx).discard = s.pos;
      return {};
    case StmtKind::Block: return resolve_block(s.body, ctx);
  }
  return {};
}

// Requires a single bool: comparing two vec3f values gives a `vec3<bool>`, which is refused here.
Result<void> Resolver::condition(Expr& e, Ctx& ctx, std::string_view what) {
  LOAM_TRY(resolve_expr(e, ctx));
  if (e.type != types().scalar(Scalar::Bool))
    return fail(e.pos, fmt::format("{} needs a bool condition, not {}", what, tn(e.type)));
  return {};
}

// Follows member and index steps down to the variable underneath: `light.color.x` leads to
// `light`. A swizzle of several components anywhere on the way is refused, while struct members
// have an empty swizzle and pass. A root that is not a name, such as a call's result, has nothing
// to store into.
Result<void> Resolver::assignable(const Expr& e) {
  const Expr* root = &e;
  while (root->kind == ExprKind::Member || root->kind == ExprKind::Index) {
    if (root->kind == ExprKind::Member && root->swizzle.size() > 1) {
      return fail(root->pos, "cannot assign to a swizzle of several components");
    }
    root = root->args[0].get();
  }
  if (root->kind != ExprKind::Ident) return fail(e.pos, "cannot assign to this expression");
  const Symbol& s = p_.symbols[static_cast<std::size_t>(root->symbol)];
  // Only a `var` statement sets `is_var`, so parameters, uniforms, `let` names and constants all
  // end up here.
  if (!s.is_var) {
    const std::string_view what = s.kind == SymbolKind::Uniform ? "a uniform"
                                  : s.kind == SymbolKind::Param ? "a parameter"
                                  : s.kind == SymbolKind::Local ? "a `let`"
                                                                : "a constant";
    return fail(root->pos, fmt::format("cannot assign to `{}`: it is {}", s.name, what));
  }
  return {};
}

Result<void> Resolver::resolve_expr(Expr& e, Ctx& ctx) {
  // The permission to name a texture or sampler is taken and cleared at once, so it covers this
  // expression and not its operands. As `ctx` is a reference, it has to be set again for every
  // further expression that may be a handle.
  const bool allow_handle = ctx.allow_handle;
  ctx.allow_handle = false;
  switch (e.kind) {
    case ExprKind::Literal: return literal(e);
    case ExprKind::Ident: return identifier(e, ctx, allow_handle);
    case ExprKind::Unary: return unary(e, ctx);
    case ExprKind::Binary: {
      LOAM_TRY(resolve_expr(*e.args[0], ctx));
      LOAM_TRY(resolve_expr(*e.args[1], ctx));
      e.type = LOAM_TRY(binary_type(e.op, *e.args[0], *e.args[1], e.pos));
      // An abstract result means that both operands were abstract, so both constants exist.
      // `binary_type` has to run before `fold`, because it refuses the integer divisions that
      // `fold` does not handle.
      if (types().is_abstract(e.type))
        e.constant = LOAM_TRY(fold(e.op, *e.args[0]->constant, *e.args[1]->constant, e.pos));
      return {};
    }
    case ExprKind::Member: return member(e, ctx);
    case ExprKind::Index: return index(e, ctx);
    case ExprKind::Call: return call(e, ctx);
  }
  return {};
}

Result<void> Resolver::literal(Expr& e) {
  const Token& t = e.literal;
  // An identifier token here is a bool literal. It gets a concrete type at once and no constant.
  if (t.kind == TokenKind::Ident) {
    e.type = types().scalar(Scalar::Bool);
    return {};
  }
  Constant c;
  if (t.kind == TokenKind::Float) {
    c.is_float = true;
    c.float_value = t.float_value;
  } else {
    // The token holds an unsigned 64-bit value while constants are signed, so anything above
    // 9223372036854775807 is refused before the cast.
    if (t.int_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return fail(e.pos, fmt::format("integer literal {} is out of range", t.text));
    }
    c.int_value = static_cast<std::int64_t>(t.int_value);
  }
  e.constant = c;
  e.type = types().scalar(c.is_float ? Scalar::AbstractFloat : Scalar::AbstractInt);
  // A suffix fixes the type immediately and applies its range: `1u` becomes a u32, and
  // `4294967296u` is refused for being one too large.
  if (t.suffix != 0) {
    const Scalar s = t.suffix == 'f' ? Scalar::F32 : t.suffix == 'u' ? Scalar::U32 : Scalar::I32;
    LOAM_TRY(concretize(e, types().scalar(s)));
  }
  return {};
}

// Binds a name to its symbol and records which globals and module constants the current function
// names directly. No constant is attached to the expression, so a named constant behaves as an
// ordinary value of concrete type and is not folded further.
Result<void> Resolver::identifier(Expr& e, Ctx& ctx, bool allow_handle) {
  const std::optional<Found> found = lookup(e.name);
  if (!found) return fail(e.pos, fmt::format("unknown name `{}`", e.name));
  int symbol = found->symbol;
  if (symbol < 0) {
    switch (found->module_kind) {
      case ModuleName::Struct: return fail(e.pos, fmt::format("`{}` is a type, not a value", e.name));
      case ModuleName::Function: return fail(e.pos, fmt::format("`{}` is a function, not a value", e.name));
      case ModuleName::Const:
        // Inside the constants pass or a body this may resolve the constant for the first time,
        // which appends to `p_.symbols`. Constants used only by that constant are not recorded for
        // the function.
        LOAM_TRY(resolve_const(found->module_index, e.pos));
        symbol = p_.const_symbols[static_cast<std::size_t>(found->module_index)];
        if (ctx.function >= 0) current(ctx).consts.insert(found->module_index);
        break;
      case ModuleName::Global:
        symbol = global_symbols_[static_cast<std::size_t>(found->module_index)];
        // Has to come before the use is recorded: in a module constant's value `ctx.function` is
        // -1 and there is no current function to record against.
        if (ctx.const_only) return fail(e.pos, fmt::format("`{}` is not a constant", e.name));
        current(ctx).globals.insert(found->module_index);
        break;
    }
  }
  const Symbol& s = p_.symbols[static_cast<std::size_t>(symbol)];
  // Catches locals as well: a function-level `const` may read other constants but not a `let`, a
  // `var` or a parameter.
  if (ctx.const_only && s.kind != SymbolKind::ModuleConst && s.kind != SymbolKind::LocalConst) {
    return fail(e.pos, fmt::format("`{}` is not a constant", e.name));
  }
  if ((s.kind == SymbolKind::Texture || s.kind == SymbolKind::Sampler) && !allow_handle) {
    return fail(e.pos, "textures and samplers can only be passed to texture built-ins");
  }
  e.symbol = symbol;
  e.type = s.type;
  return {};
}

// Handles `!` on bools and `-` on signed integers and floats, for scalars and vectors alike. The
// operand's type is kept, so negating an abstract literal stays abstract.
Result<void> Resolver::unary(Expr& e, Ctx& ctx) {
  Expr& a = *e.args[0];
  LOAM_TRY(resolve_expr(a, ctx));
  const TypeInfo& t = types()[a.type];
  if (!types().is_scalar_or_vector(a.type))
    return fail(e.pos, fmt::format("'{}' cannot apply to {}", e.op, tn(a.type)));
  if (e.op == "!") {
    if (t.scalar != Scalar::Bool) return fail(e.pos, fmt::format("'!' needs bool values, not {}", tn(a.type)));
  } else if (t.scalar == Scalar::Bool || t.scalar == Scalar::U32) {
    return fail(e.pos, fmt::format("unary '-' cannot apply to {}", tn(a.type)));
  }
  e.type = a.type;
  // Folding before a type is chosen is what lets `-2147483648` become an i32: 2147483648 alone
  // would not fit. Suffixed literals keep their constant and fold too; an i32 literal from 0 to
  // 2147483647 stays in range when negated.
  if (a.constant) {
    Constant c = *a.constant;
    if (c.is_float) {
      c.float_value = -c.float_value;
    } else {
      // Reachable through folding, as in negating `-9223372036854775807 - 1`; the positive
      // counterpart does not fit in 64 bits.
      if (c.int_value == std::numeric_limits<std::int64_t>::min()) return fail(e.pos, "integer constant overflows");
      c.int_value = -c.int_value;
    }
    e.constant = c;
  }
  return {};
}

// Computes abstract arithmetic. One float operand makes the whole operation a double one: `1 /
// 2.0` gives 0.5. Dividing by zero yields an infinity or NaN, which the finite test turns into an
// error.
Result<Constant> Resolver::fold(const std::string& op, const Constant& a, const Constant& b, Pos pos) {
  Constant r;
  if (a.is_float || b.is_float) {
    r.is_float = true;
    const double x = a.as_double();
    const double y = b.as_double();
    r.float_value = op == "+" ? x + y : op == "-" ? x - y : op == "*" ? x * y : x / y;
    if (!std::isfinite(r.float_value)) return fail(pos, "constant arithmetic leaves the range of floats");
    return r;
  }
  std::int64_t v = 0;
  // The last branch stands for `*` alone, since integer `/` and `%` never get this far. The
  // built-ins report overflow instead of performing undefined signed arithmetic:
  // 4611686018427387904 * 2 is refused.
  const bool overflow = op == "+"   ? __builtin_add_overflow(a.int_value, b.int_value, &v)
                        : op == "-" ? __builtin_sub_overflow(a.int_value, b.int_value, &v)
                                    : __builtin_mul_overflow(a.int_value, b.int_value, &v);
  if (overflow) return fail(pos, "integer constant overflows");
  r.int_value = v;
  return r;
}

// Finds the result type of an operator and may change its operands on the way, by giving abstract
// ones a concrete type. Abstract operands are settled first, then component types must match, and
// only then are the shapes compared.
Result<TypeId> Resolver::binary_type(const std::string& op, Expr& a, Expr& b, Pos pos) {
  TypeTable& ty = types();
  const bool a_abstract = ty.is_abstract(a.type);
  const bool b_abstract = ty.is_abstract(b.type);
  auto cant = [&]() { return fail(pos, fmt::format("'{}' cannot combine {} and {}", op, tn(a.type), tn(b.type))); };
  if (op == "&&" || op == "||") {
    const TypeId boolean = ty.scalar(Scalar::Bool);
    if (a.type != boolean || b.type != boolean) return cant();
    return boolean;
  }
  if (a_abstract && b_abstract) {
    if (op == "%")
      return fail(pos, a.constant->is_float || b.constant->is_float
                           ? "`%` on floats is not supported: WGSL truncates where GLSL's mod floors"
                           : "integer `%` is not supported");
    if (op == "/" && !a.constant->is_float && !b.constant->is_float) return fail(pos, "integer `/` is not supported");
    // Arithmetic on two abstract operands stays abstract, so the folded result can still take the
    // type its surroundings ask for: `let x: f32 = 1 + 2;` stores 3 as an f32.
    if (op == "+" || op == "-" || op == "*" || op == "/") {
      return ty.scalar(a.constant->is_float || b.constant->is_float ? Scalar::AbstractFloat : Scalar::AbstractInt);
    }
    LOAM_TRY(concretize_default(a));
    LOAM_TRY(concretize_default(b));
    if (a.type != b.type) {
      LOAM_TRY(concretize(a, ty.scalar(Scalar::F32)));
      LOAM_TRY(concretize(b, ty.scalar(Scalar::F32)));
    }
  } else if (a_abstract) {
    // The literal adopts the other side's component type: in `2 * v` with a vec3f `v`, the 2
    // becomes an f32 scalar. With a u32 on the other side, 1.5 is refused.
    LOAM_TRY(concretize(a, ty.scalar(ty.element_scalar(b.type))));
  } else if (b_abstract) {
    LOAM_TRY(concretize(b, ty.scalar(ty.element_scalar(a.type))));
  }
  const TypeInfo& x = ty[a.type];
  const TypeInfo& y = ty[b.type];
  const bool numeric_x = (x.kind == TypeKind::Scalar || x.kind == TypeKind::Vector || x.kind == TypeKind::Matrix);
  const bool numeric_y = (y.kind == TypeKind::Scalar || y.kind == TypeKind::Vector || y.kind == TypeKind::Matrix);
  if (!numeric_x || !numeric_y || x.scalar != y.scalar) {
    if (numeric_x && numeric_y && x.scalar != Scalar::Bool && y.scalar != Scalar::Bool) {
      return fail(
          pos, fmt::format("'{}' cannot combine {} and {}: WGSL has no implicit conversion between concrete types", op,
                           tn(a.type), tn(b.type)));
    }
    return cant();
  }
  const Scalar s = x.scalar;
  if (op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=") {
    // Comparison needs identical types, so a vector is not compared with a scalar. Vectors compare
    // component by component: two vec3f values give a `vec3<bool>`.
    if (a.type != b.type || x.kind == TypeKind::Matrix) return cant();
    if (s == Scalar::Bool && op != "==" && op != "!=") return cant();
    return x.kind == TypeKind::Vector ? ty.vector(Scalar::Bool, x.count) : ty.scalar(Scalar::Bool);
  }
  if (s == Scalar::Bool) return cant();
  if (op == "%") {
    return fail(pos, s == Scalar::F32 ? "`%` on floats is not supported: WGSL truncates where GLSL's mod floors"
                                      : "integer `%` is not supported");
  }
  if (op == "/" && s != Scalar::F32) return fail(pos, "integer `/` is not supported");
  // Matrices are held back because `/` on two of them must fail; their permitted operators are
  // listed below.
  if (a.type == b.type && x.kind != TypeKind::Matrix) return a.type;
  // A scalar is applied to each component of a vector, on either side and for all remaining
  // arithmetic operators.
  if (x.kind == TypeKind::Vector && y.kind == TypeKind::Scalar) return a.type;
  if (x.kind == TypeKind::Scalar && y.kind == TypeKind::Vector) return b.type;
  if (op == "*") {
    if (x.kind == TypeKind::Matrix && y.kind == TypeKind::Matrix) return a.type;
    if (x.kind == TypeKind::Matrix && (y.kind == TypeKind::Scalar)) return a.type;
    if (x.kind == TypeKind::Scalar && y.kind == TypeKind::Matrix) return b.type;
    // A matrix times a column vector and a row vector times a matrix both give a vec4, the only
    // size that matches a 4x4 matrix.
    if (x.kind == TypeKind::Matrix && y.kind == TypeKind::Vector && y.count == 4) return b.type;
    if (x.kind == TypeKind::Vector && x.count == 4 && y.kind == TypeKind::Matrix) return a.type;
  }
  if ((op == "+" || op == "-") && x.kind == TypeKind::Matrix && a.type == b.type) return a.type;
  return cant();
}

// Resolves `base.name` as a struct member or a vector swizzle. `e.swizzle` is filled for vectors
// only, and `assignable` uses its size to tell a single component from several.
Result<void> Resolver::member(Expr& e, Ctx& ctx) {
  Expr& base = *e.args[0];
  LOAM_TRY(resolve_expr(base, ctx));
  LOAM_TRY(concretize_default(base));
  const TypeInfo t = types()[base.type];
  if (t.kind == TypeKind::Struct) {
    const auto& members = p_.types.struct_members[static_cast<std::size_t>(t.struct_index)];
    for (const StructMemberType& m : members) {
      if (m.name == e.name) {
        e.type = m.type;
        return {};
      }
    }
    return fail(e.pos, fmt::format("`{}` has no member `{}`", tn(base.type), e.name));
  }
  if (t.kind == TypeKind::Vector) {
    static constexpr std::string_view kXyzw = "xyzw";
    static constexpr std::string_view kRgba = "rgba";
    // The first letter picks the set and the others must come from the same one, so `xg` is
    // refused. A letter's position in the set is its component index: `zyx` gives 2, 1, 0, and `z`
    // on a vec2 fails because 2 is not below 2.
    const std::string_view set = kXyzw.find(e.name[0]) != std::string_view::npos ? kXyzw : kRgba;
    if (e.name.size() > 4) return fail(e.pos, fmt::format("swizzle `{}` has more than four components", e.name));
    for (char c : e.name) {
      const std::size_t k = set.find(c);
      if (k == std::string_view::npos || k >= t.count) {
        return fail(e.pos, fmt::format("`{}` is not a swizzle of {}", e.name, tn(base.type)));
      }
      e.swizzle.push_back(static_cast<int>(k));
    }
    e.type = e.swizzle.size() == 1 ? types().scalar(t.scalar)
                                   : types().vector(t.scalar, static_cast<std::uint32_t>(e.swizzle.size()));
    return {};
  }
  return fail(e.pos, fmt::format("{} has no member `{}`", tn(base.type), e.name));
}

// Types an element of an array, a component of a vector or a column of a matrix; `m[1][2]` takes
// two rounds, column first.
Result<void> Resolver::index(Expr& e, Ctx& ctx) {
  Expr& base = *e.args[0];
  Expr& i = *e.args[1];
  LOAM_TRY(resolve_expr(base, ctx));
  LOAM_TRY(concretize_default(base));
  {
    Ctx index_ctx = ctx;
    LOAM_TRY(resolve_expr(i, index_ctx));
  }
  const TypeInfo t = types()[base.type];
  std::uint32_t count = 0;
  if (t.kind == TypeKind::Array) {
    e.type = t.element;
    count = t.count;
  } else if (t.kind == TypeKind::Vector) {
    e.type = types().scalar(t.scalar);
    count = t.count;
  } else if (t.kind == TypeKind::Matrix) {
    e.type = t.element;
    count = 4;
  } else {
    return fail(e.pos, fmt::format("{} cannot be indexed", tn(base.type)));
  }
  // A constant index is checked against the size now: 3 on a vec3f is refused, and so is 1.0 for
  // being a float. Once in range, an abstract index becomes a u32, while a suffixed one keeps its
  // type.
  if (i.constant) {
    if (i.constant->is_float || i.constant->int_value < 0 || i.constant->int_value >= count) {
      return fail(i.pos, fmt::format("index {} is out of bounds for {}", i.constant->as_double(), tn(base.type)));
    }
    LOAM_TRY(concretize(i, types().scalar(Scalar::U32)));
    return {};
  }
  // For an index that is not a constant only the type is checked; its value is not known here.
  const TypeInfo& it = types()[i.type];
  if (it.kind != TypeKind::Scalar || (it.scalar != Scalar::I32 && it.scalar != Scalar::U32)) {
    return fail(i.pos, fmt::format("an index must be i32 or u32, not {}", tn(i.type)));
  }
  return {};
}

// Depth-first walk over the call lists that puts callees before their callers: if `main` calls
// `shade` and `shade` calls `light`, the order is light, shade, main. The stack is explicit, so a
// long call chain does not deepen the native one. Functions that nobody calls are included, as
// each one serves as a root.
Result<void> Resolver::order_functions() {
  const std::size_t n = p_.functions.size();
  std::vector<State> state(n, State::Unresolved);
  for (std::size_t root = 0; root < n; ++root) {
    if (state[root] != State::Unresolved) continue;
    std::vector<std::pair<int, std::size_t>> stack{{static_cast<int>(root), 0}};
    state[root] = State::Resolving;
    while (!stack.empty()) {
      // These are references into the top entry, so they must not be used after the `pop_back` or
      // `emplace_back` below.
      auto& [f, next] = stack.back();
      const auto& calls = p_.functions[static_cast<std::size_t>(f)].calls;
      if (next == calls.size()) {
        state[static_cast<std::size_t>(f)] = State::Resolved;
        p_.function_order.push_back(f);
        stack.pop_back();
        continue;
      }
      // Copies the call and moves `next` forward before going down, so that the walk resumes with
      // the following call when this function is on top again.
      const auto [callee, pos] = calls[next++];
      const auto c = static_cast<std::size_t>(callee);
      // Resolving marks the functions on the current path, so meeting one again closes a cycle, a
      // direct self-call included. A callee that is already Resolved, for instance one called
      // twice, is simply passed over.
      if (state[c] == State::Resolving) {
        return fail(pos, fmt::format("`{}` is called recursively", p_.module.functions[c].name));
      }
      if (state[c] == State::Unresolved) {
        state[c] = State::Resolving;
        stack.emplace_back(callee, 0);
      }
    }
  }
  return {};
}

}  // namespace detail

// Takes the module by value and moves it on, so the returned Program owns the syntax tree that its
// tables index into.
Result<Program> resolve(std::string_view path, Module module) {
  return detail::Resolver(path, std::move(module)).run();
}

}  // namespace loam::wgsl
