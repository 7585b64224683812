/*
 * Turns a resolved WGSL program into Vulkan GLSL, with a separate text and reflection record for
 * each entry point. An Emitter first walks the call graph from the entry function to collect the
 * functions, globals and constants it reaches, and that walk also enforces the stage rules. It
 * then concatenates declarations and function bodies, building statements and expressions
 * recursively as strings, and ends with a `main` that gathers stage inputs, calls the entry
 * function and spreads its result. Writing `main` also fills the interface declarations and part
 * of the reflection, so the final text is put together only afterwards.
 */
#include "gpu/wgsl/glsl_emitter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace loam::wgsl {
namespace {

// The prefix keeps WGSL names apart from GLSL keywords and from names the emitter makes up itself,
// such as `result`, `in_0` or `block_0_1`. A WGSL function called `main` becomes `w_main` and can
// stand beside the generated `main`.
std::string user_name(std::string_view name) { return fmt::format("w_{}", name); }

std::string_view scalar_glsl(Scalar s) {
  switch (s) {
    case Scalar::Bool: return "bool";
    case Scalar::I32:
    case Scalar::AbstractInt: return "int";
    case Scalar::U32: return "uint";
    default: return "float";
  }
}

// Float vectors take no prefix in GLSL, so a three-component vector comes out as `vec3`, `ivec3`,
// `uvec3` or `bvec3`.
std::string_view vector_prefix(Scalar s) {
  switch (s) {
    case Scalar::Bool: return "b";
    case Scalar::I32:
    case Scalar::AbstractInt: return "i";
    case Scalar::U32: return "u";
    default: return "";
  }
}

// Good for one entry point: the sets, flags and `io_decls_` only grow, so a second call of entry()
// would carry over what the first one collected. The program is held by reference and the path as
// a view, so both must outlive the emitter.
class Emitter {
 public:
  Emitter(std::string_view path, const Program& p) : path_(path), p_(p), ty_(p.types) {}

  Result<EntryPoint> entry(int index) {
    const FunctionDecl& f = p_.module.functions[static_cast<std::size_t>(index)];
    EntryPoint out{.name = f.name, .stage = f.stage};
    // Has to run first, since the loops below filter by the sets it fills and the header depends
    // on its two flags.
    LOAM_TRY(reach(index, f.stage));

    std::string body;
    for (int s : p_.struct_order) body += struct_decl(s);
    for (int g : globals_) body += global_decl(g, out);
    // GLSL needs a name declared before its use. The loop therefore follows the program's own
    // constant order and filters it by `consts_`, rather than walking the set, which is sorted by
    // index. Functions below are handled the same way.
    for (int c : p_.const_order) {
      if (!consts_.contains(c)) continue;
      const ConstDecl& d = p_.module.consts[static_cast<std::size_t>(c)];
      body += fmt::format("const {} = {};\n", declare(p_.const_types[static_cast<std::size_t>(c)], user_name(d.name)),
                          expr(*d.value));
    }
    for (int fn : p_.function_order) {
      if (functions_.contains(fn)) body += function(fn);
    }
    body += entry_main(index, out);

    std::string header = "#version 450\n";
    if (samplerless_) header += "#extension GL_EXT_samplerless_texture_functions : require\n";
    if (demote_) header += "#extension GL_EXT_demote_to_helper_invocation : require\n";
    // `#version` has to lead the text and extensions come before any declaration. The interface
    // variables go ahead of the body because `main` names them, though they are known only once
    // entry_main() has run.
    out.glsl = header + io_decls_ + body;
    return out;
  }

 private:
  std::unexpected<Error> fail(Pos pos, std::string_view what) const {
    return std::unexpected(error_at(path_, pos, what));
  }

  // The functions, bindings and constants an entry point reaches, with the stage rules on them.
  Result<void> reach(int entry, Stage stage) {
    // A worklist over the call graph, with `functions_` doubling as the visited set. A callee is
    // queued only when its insertion is new, so a helper called from two places is scanned once.
    std::vector<int> todo{entry};
    functions_.insert(entry);
    while (!todo.empty()) {
      const int f = todo.back();
      todo.pop_back();
      const FunctionInfo& info = p_.functions[static_cast<std::size_t>(f)];
      // Stage rules apply to reached functions only. A helper that samples implicitly is fine in a
      // module with a vertex entry point as long as that entry point doesn't call it, directly or
      // through others. The error points at the offending call, not at the entry point.
      if (stage == Stage::Vertex && info.implicit_sample) {
        return fail(*info.implicit_sample,
                    "`textureSample` is only allowed in fragment shaders; use `textureSampleLevel`");
      }
      if (stage == Stage::Vertex && info.discard)
        return fail(*info.discard, "`discard` is only allowed in fragment shaders");
      samplerless_ |= info.samplerless;
      demote_ |= info.discard.has_value();
      for (int g : info.globals) globals_.insert(g);
      for (int c : info.consts) add_const(c);
      for (const auto& [callee, pos] : info.calls) {
        if (functions_.insert(callee).second) todo.push_back(callee);
      }
    }
    return {};
  }

  // Adds a constant together with the constants its initializer names: for `const A = B * 2`,
  // adding A brings in B too, or the text would use an undeclared name. Inserting before the walk
  // means that each constant is expanded once.
  void add_const(int c) {
    if (!consts_.insert(c).second) return;
    std::vector<const Expr*> todo{p_.module.consts[static_cast<std::size_t>(c)].value.get()};
    while (!todo.empty()) {
      const Expr* e = todo.back();
      todo.pop_back();
      if (e->kind == ExprKind::Ident && e->symbol >= 0) {
        const Symbol& s = p_.symbols[static_cast<std::size_t>(e->symbol)];
        if (s.kind == SymbolKind::ModuleConst) add_const(s.index);
      }
      for (const ExprPtr& a : e->args) todo.push_back(a.get());
    }
  }

  // ---- Types ----

  std::string base_type(TypeId id) const {
    const TypeInfo& t = ty_[id];
    switch (t.kind) {
      case TypeKind::Scalar: return std::string(scalar_glsl(t.scalar));
      case TypeKind::Vector: return fmt::format("{}vec{}", vector_prefix(t.scalar), t.count);
      case TypeKind::Matrix: return "mat4";
      case TypeKind::Struct: return user_name(ty_.struct_names[static_cast<std::size_t>(t.struct_index)]);
      // Gives the innermost element type only; dims() supplies the lengths, because GLSL may need
      // them after the variable's name rather than after the type.
      case TypeKind::Array: return base_type(t.element);
      default: return "void";
    }
  }

  // Lengths run from the outermost array inwards, the order GLSL reads them in: `array<array<f32,
  // 3>, 2>` gives `[2][3]`.
  std::string dims(TypeId id) const {
    std::string out;
    for (TypeId t = id; ty_[t].kind == TypeKind::Array; t = ty_[t].element) out += fmt::format("[{}]", ty_[t].count);
    return out;
  }

  // Lengths directly behind the type, as constructors and return types need them: `float[2](...)`.
  // Variables, members and parameters go through declare() instead, which gives `float w_a[2]`.
  std::string type_name(TypeId id) const { return base_type(id) + dims(id); }
  std::string declare(TypeId id, const std::string& name) const {
    return fmt::format("{} {}{}", base_type(id), name, dims(id));
  }

  // Spells out a WGSL zero value, recursing through arrays and structs because GLSL constructors
  // want all their parts. `array<vec2f, 2>` becomes `vec2[2](vec2(0.0), vec2(0.0))`, so the text
  // grows with the element count.
  std::string zero(TypeId id) const {
    const TypeInfo& t = ty_[id];
    const std::string_view scalar_zero = t.scalar == Scalar::Bool  ? "false"
                                         : t.scalar == Scalar::F32 ? "0.0"
                                         : t.scalar == Scalar::U32 ? "0u"
                                                                   : "0";
    switch (t.kind) {
      case TypeKind::Scalar: return std::string(scalar_zero);
      case TypeKind::Vector: return fmt::format("{}({})", type_name(id), scalar_zero);
      case TypeKind::Matrix: return "mat4(0.0)";
      case TypeKind::Array: {
        std::vector<std::string> parts(t.count, zero(t.element));
        return fmt::format("{}({})", type_name(id), fmt::join(parts, ", "));
      }
      case TypeKind::Struct: {
        std::vector<std::string> parts;
        for (const StructMemberType& m : ty_.struct_members[static_cast<std::size_t>(t.struct_index)])
          parts.push_back(zero(m.type));
        return fmt::format("{}({})", type_name(id), fmt::join(parts, ", "));
      }
      default: return "0";
    }
  }

  // Members keep their WGSL order. zero() and entry_main() rely on this, since they pass
  // constructor arguments by position.
  std::string struct_decl(int s) const {
    std::string out = fmt::format("struct {} {{\n", user_name(ty_.struct_names[static_cast<std::size_t>(s)]));
    for (const StructMemberType& m : ty_.struct_members[static_cast<std::size_t>(s)]) {
      out += fmt::format("  {};\n", declare(m.type, user_name(m.name)));
    }
    return out + "};\n";
  }

  // Returns the declaration and, as a side effect, adds the matching binding to `out`. Whatever is
  // neither a uniform nor a texture is declared as a sampler.
  std::string global_decl(int g, EntryPoint& out) const {
    const GlobalVar& v = p_.module.globals[static_cast<std::size_t>(g)];
    const GlobalInfo& info = p_.globals[static_cast<std::size_t>(g)];
    const TypeInfo& t = ty_[info.type];
    ReflectedBinding b{.group = info.group, .binding = info.binding};
    std::string decl;
    if (v.uniform) {
      b.uniform_size = wgsl_layout(ty_, info.type).size;
      // The block has no instance name, so its member is visible globally and expressions can use
      // the plain `w_` name as for any other variable. The block's own name comes from group and
      // binding, which tells blocks at different bindings apart.
      decl = fmt::format("layout(set = {0}, binding = {1}, std140) uniform block_{0}_{1} {{\n  {2};\n}};\n", info.group,
                         info.binding, declare(info.type, user_name(v.name)));
    } else if (t.kind == TypeKind::Texture) {
      b.kind = BindingKind::Texture;
      b.sample_type = t.scalar;
      b.shape = t.shape;
      decl = fmt::format("layout(set = {}, binding = {}) uniform {}texture{} {};\n", info.group, info.binding,
                         t.scalar == Scalar::U32 ? "u" : "", t.shape == TextureShape::D2 ? "2D" : "Cube",
                         user_name(v.name));
    } else {
      b.kind = BindingKind::Sampler;
      decl = fmt::format("layout(set = {}, binding = {}) uniform sampler {};\n", info.group, info.binding,
                         user_name(v.name));
    }
    // Globals arrive in index order, while the reflection is kept sorted by group, then binding.
    // With (0, 1) and (1, 0) present, a new (0, 2) lands between them.
    const auto at = std::lower_bound(out.bindings.begin(), out.bindings.end(), b,
                                     [](const ReflectedBinding& x, const ReflectedBinding& y) {
                                       return std::pair(x.group, x.binding) < std::pair(y.group, y.binding);
                                     });
    out.bindings.insert(at, b);
    return decl;
  }

  // ---- Functions and statements ----

  std::string function(int index) {
    const FunctionDecl& f = p_.module.functions[static_cast<std::size_t>(index)];
    const FunctionInfo& info = p_.functions[static_cast<std::size_t>(index)];
    std::vector<std::string> params;
    for (std::size_t i = 0; i < f.params.size(); ++i)
      params.push_back(declare(info.params[i], user_name(f.params[i].name)));
    std::string out = fmt::format("{} {}({}) {{\n", type_name(info.result), user_name(f.name), fmt::join(params, ", "));
    for (const StmtPtr& s : f.body) out += stmt(*s, 1);
    return out + "}\n";
  }

  static std::string indent(int depth) { return std::string(static_cast<std::size_t>(depth) * 2, ' '); }

  // Adds neither leading indentation nor a final newline, so the result can follow `if (...)`, a
  // `for` header or `else` on the same line.
  std::string block(const std::vector<StmtPtr>& body, int depth) {
    std::string out = "{\n";
    for (const StmtPtr& s : body) out += stmt(*s, depth + 1);
    return out + indent(depth) + "}";
  }

  // A statement without its indentation or ending, as a `for` header holds it.
  std::string simple(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::Let:
      case StmtKind::Var:
      case StmtKind::Const:
        // A variable without an initializer gets its zero written out: WGSL defines it as zero,
        // whereas a GLSL local would start undefined.
        return fmt::format("{}{} = {}", s.kind == StmtKind::Const ? "const " : "",
                           declare(s.decl_type, user_name(s.name)), s.value ? expr(*s.value) : zero(s.decl_type));
      case StmtKind::Assign: return fmt::format("{} {} {}", expr(*s.target), s.op, expr(*s.value));
      case StmtKind::Increment: return expr(*s.target) + "++";
      case StmtKind::Decrement: return expr(*s.target) + "--";
      default: return {};
    }
  }

  std::string stmt(const Stmt& s, int depth) {
    const std::string pad = indent(depth);
    switch (s.kind) {
      case StmtKind::If: {
        std::string out = fmt::format("{}if ({}) {}", pad, expr(*s.value), block(s.body, depth));
        // An else branch holding a lone `if` is written as `else if`, so long chains don't nest
        // deeper. The nested text is made at the same depth, loses its leading pad because it
        // follows `else`, and already ends in a newline, hence the early return.
        if (s.else_body.size() == 1 && s.else_body[0]->kind == StmtKind::If) {
          std::string nested = stmt(*s.else_body[0], depth);
          out += " else " + nested.substr(pad.size());
          return out;
        }
        if (!s.else_body.empty()) out += " else " + block(s.else_body, depth);
        return out + "\n";
      }
      case StmtKind::For:
        // Each part of the header may be absent and then leaves an empty slot, which GLSL accepts.
        return fmt::format("{}for ({}; {}; {}) {}\n", pad, s.init ? simple(*s.init) : "", s.value ? expr(*s.value) : "",
                           s.update ? simple(*s.update) : "", block(s.body, depth));
      case StmtKind::Return: return s.value ? fmt::format("{}return {};\n", pad, expr(*s.value)) : pad + "return;\n";
      // WGSL's discard turns the invocation into a helper, so derivatives of its neighbours stay defined.
      case StmtKind::Discard: return pad + "demote;\n";
      case StmtKind::Block: return pad + block(s.body, depth) + "\n";
      default: return pad + simple(s) + ";\n";
    }
  }

  // ---- Expressions ----

  std::string literal(TypeId type, const Constant& c) const {
    const Scalar s = ty_[type].kind == TypeKind::Scalar ? ty_[type].scalar : Scalar::F32;
    if (s == Scalar::F32 || s == Scalar::AbstractFloat) {
      const float v = static_cast<float>(c.as_double());
      std::string text = fmt::format("{}", v);
      // A whole number can print without a point or exponent, and GLSL would read `2` as an int,
      // so it becomes `2.0`. Text such as `1e+20` is already a float and stays as it is.
      if (text.find_first_of(".e") == std::string::npos) text += ".0";
      // The parentheses stop a minus sign from joining another in front of it, as `-` and `-1.0`
      // would make `--1.0`. signbit() also catches -0.0, which isn't less than zero.
      return v < 0.0f || std::signbit(v) ? "(" + text + ")" : text;
    }
    if (s == Scalar::U32) return fmt::format("{}u", c.int_value);
    // GLSL has no negative literals: `-2147483648` is a minus applied to 2147483648, which doesn't
    // fit an int. The subtraction reaches the same value from operands that do fit.
    if (c.int_value == std::numeric_limits<std::int32_t>::min()) return "(-2147483647 - 1)";
    return c.int_value < 0 ? fmt::format("({})", c.int_value) : fmt::format("{}", c.int_value);
  }

  std::string args(const Expr& e, std::size_t from = 0) {
    std::vector<std::string> parts;
    for (std::size_t i = from; i < e.args.size(); ++i) parts.push_back(expr(*e.args[i]));
    return fmt::format("{}", fmt::join(parts, ", "));
  }

  std::string name_of(const Expr& ident) const {
    return user_name(p_.symbols[static_cast<std::size_t>(ident.symbol)].name);
  }

  std::string expr(const Expr& e) {
    // A value the resolver has already folded replaces the whole subtree, whatever its kind: `2 *
    // 3` is written as `6`, and the name of a folded constant as its number. The cases below
    // therefore see only expressions without a known value.
    if (e.constant) return literal(e.type, *e.constant);
    switch (e.kind) {
      case ExprKind::Literal: return e.literal.text;  // true, false
      case ExprKind::Ident: return name_of(e);
      case ExprKind::Unary: {
        const std::string a = expr(*e.args[0]);
        // GLSL's `!` takes a single bool; vectors need the `not` function.
        if (e.op == "!" && ty_[e.type].kind == TypeKind::Vector) return fmt::format("not({})", a);
        return fmt::format("({}{})", e.op, a);
      }
      case ExprKind::Binary: return binary(e);
      case ExprKind::Member: {
        const std::string base = expr(*e.args[0]);
        // No swizzle means a struct member, which carries the user prefix. Otherwise the component
        // indices, each 0 to 3, are spelled with `xyzw`, so indices 2, 1, 0 give `.zyx`.
        if (e.swizzle.empty()) return fmt::format("{}.{}", base, user_name(e.name));
        std::string letters;
        for (int k : e.swizzle) letters += "xyzw"[k];
        return fmt::format("{}.{}", base, letters);
      }
      case ExprKind::Index: {
        const Expr& i = *e.args[1];
        const std::string base = expr(*e.args[0]);
        // A constant index is written bare, without the clamp used below.
        if (i.constant) return fmt::format("{}[{}]", base, i.constant->int_value);
        const TypeInfo& t = ty_[e.args[0]->type];
        // A matrix is indexed by column, and mat4 has four. The conversion to uint below deals
        // with negative indices as well: -1 becomes 4294967295, and with a count of 4 the min()
        // then picks element 3.
        const std::uint32_t count = t.kind == TypeKind::Matrix ? 4 : t.count;
        // Out-of-range indices read the last element, as WGSL requires them to stay in bounds.
        return fmt::format("{}[min(uint({}), {}u)]", base, expr(i), count - 1);
      }
      case ExprKind::Call: return call(e);
    }
    return {};
  }

  std::string binary(const Expr& e) {
    const std::string a = expr(*e.args[0]);
    const std::string b = expr(*e.args[1]);
    const bool comparison = e.op == "==" || e.op == "!=" || e.op == "<" || e.op == "<=" || e.op == ">" || e.op == ">=";
    // GLSL compares vectors as a whole with its operators; WGSL compares them component by component.
    if (comparison && ty_[e.args[0]->type].kind == TypeKind::Vector) {
      const std::string_view fn = e.op == "=="   ? "equal"
                                  : e.op == "!=" ? "notEqual"
                                  : e.op == "<"  ? "lessThan"
                                  : e.op == "<=" ? "lessThanEqual"
                                  : e.op == ">"  ? "greaterThan"
                                                 : "greaterThanEqual";
      return fmt::format("{}({}, {})", fn, a, b);
    }
    // Parentheses around each operation keep the shape of the expression tree, so differences
    // between WGSL and GLSL precedence can't regroup it.
    return fmt::format("({} {} {})", a, e.op, b);
  }

  // A conversion with WGSL's meaning: floats saturate into the integer range, NaN aside.
  std::string convert(const Expr& a, TypeId to) {
    const std::string value = expr(a);
    const Scalar from = ty_.element_scalar(a.type);
    const Scalar target = ty_.element_scalar(to);
    if (a.type == to) return value;
    // The scalar bounds apply to each component, so the same text serves vectors: `ivec3(clamp(v,
    // low, high))`. An input of 3e9 becomes 2147483520. The bound isn't 2147483647.0 because that
    // rounds up to 2147483648 as an f32, just outside the range.
    if (from == Scalar::F32 && target == Scalar::I32) {
      return fmt::format("{}(clamp({}, {}, {}))", type_name(to), value, kI32LowF, kI32HighF);
    }
    if (from == Scalar::F32 && target == Scalar::U32)
      return fmt::format("{}(clamp({}, 0.0, {}))", type_name(to), value, kU32HighF);
    return fmt::format("{}({})", type_name(to), value);
  }

  std::string call(const Expr& e) {
    // The order of the tests matters: user functions and type constructors are dealt with first,
    // then the built-ins that GLSL spells or defines differently. What is left goes out under its
    // WGSL name, unprefixed.
    if (e.callee >= 0)
      return fmt::format("{}({})", user_name(p_.module.functions[static_cast<std::size_t>(e.callee)].name), args(e));
    if (e.is_type_call) {
      const TypeInfo& t = ty_[e.type];
      if (e.args.empty()) return zero(e.type);
      // One argument is a conversion for a scalar target, or for a vector made from a vector. A
      // vector made from one scalar is a splat and falls through to the plain constructor, since
      // `vec3(1.0)` fills all components in GLSL too.
      const bool single = e.args.size() == 1;
      if (single && (t.kind == TypeKind::Scalar ||
                     (t.kind == TypeKind::Vector && ty_[e.args[0]->type].kind == TypeKind::Vector))) {
        return convert(*e.args[0], e.type);
      }
      return fmt::format("{}({})", type_name(e.type), args(e));
    }
    const std::string& n = e.name;
    if (n.starts_with("texture")) return texture_call(e);
    // GLSL's abs has no unsigned version, and an unsigned value is its own absolute value.
    if (n == "abs" && ty_.element_scalar(e.type) == Scalar::U32) return expr(*e.args[0]);
    // WGSL defines clamp as min(max()), which stays defined when the bounds cross.
    if (n == "clamp") return fmt::format("min(max({}, {}), {})", expr(*e.args[0]), expr(*e.args[1]), expr(*e.args[2]));
    // WGSL puts the false value first and the condition last. GLSL's mix with a bool vector has
    // the same order, so the arguments pass straight through; the ternary has to turn them round:
    // `select(1.0, 2.0, c)` becomes `(c ? 2.0 : 1.0)`.
    if (n == "select") {
      if (ty_[e.args[2]->type].kind == TypeKind::Vector) return fmt::format("mix({})", args(e));
      return fmt::format("({} ? {} : {})", expr(*e.args[2]), expr(*e.args[1]), expr(*e.args[0]));
    }
    return fmt::format("{}({})", n, args(e));
  }

  // Vulkan GLSL can declare textures and samplers separately and join them at the point of use, as
  // in `sampler2D(w_t, w_s)`. Both arguments must be plain identifiers, because name_of() uses
  // their symbol as an index.
  std::string combined(const Expr& e) {
    const TypeInfo& t = ty_[e.args[0]->type];
    return fmt::format("sampler{}({}, {})", t.shape == TextureShape::D2 ? "2D" : "Cube", name_of(*e.args[0]),
                       name_of(*e.args[1]));
  }

  // A level of `texture` kept inside its mip chain, as WGSL keeps loads in bounds.
  std::string level(const std::string& texture, const Expr* lvl) {
    // Level 0 needs no query or clamp, and a missing argument means level 0. In a chain of five
    // levels, a computed level 7 is held to 4 and -1 to 0.
    if (lvl == nullptr || (lvl->constant && lvl->constant->int_value == 0)) return "0";
    return fmt::format("clamp(int({}), 0, textureQueryLevels({}) - 1)", expr(*lvl), texture);
  }

  std::string texture_call(const Expr& e) {
    const std::string& n = e.name;
    if (n == "textureSample") return fmt::format("texture({}, {})", combined(e), expr(*e.args[2]));
    if (n == "textureSampleLevel")
      return fmt::format("textureLod({}, {}, {})", combined(e), expr(*e.args[2]), expr(*e.args[3]));
    const std::string texture = name_of(*e.args[0]);
    if (n == "textureDimensions") {
      // textureSize returns signed integers where WGSL's dimensions are unsigned, hence the uvec2.
      return fmt::format("uvec2(textureSize({}, {}))", texture,
                         level(texture, e.args.size() > 1 ? e.args[1].get() : nullptr));
    }
    // Any remaining texture call is written as a load with texture, coordinates and level, so it
    // must have at least three arguments. The level text is used twice, so that the coordinates
    // are bounded by the size of the level actually read: at a size of 8 by 8, (9, -1) becomes (7,
    // 0).
    const std::string lvl = level(texture, e.args[2].get());
    return fmt::format("texelFetch({0}, clamp(ivec2({1}), ivec2(0), textureSize({0}, {2}) - ivec2(1)), {2})", texture,
                       expr(*e.args[1]), lvl);
  }

  // ---- Entry point ----

  std::string io_value(const Io& io, TypeId type, bool input, Stage stage, EntryPoint& out) {
    // Returns the GLSL name or expression for one stage input or output. Built-ins need no
    // declaration, but a located value is also declared in `io_decls_` and may be added to the
    // reflection, so calling this twice for the same value would declare it twice.
    switch (io.builtin) {
      case Builtin::Position: return input ? "gl_FragCoord" : "gl_Position";
      // Vulkan's index built-ins are signed, WGSL's unsigned.
      case Builtin::VertexIndex: return "uint(gl_VertexIndex)";
      case Builtin::InstanceIndex: return "uint(gl_InstanceIndex)";
      case Builtin::None: break;
    }
    // A value that isn't a built-in must have a location by now; the optional is read without a
    // check.
    const std::uint32_t location = *io.location;
    const std::string name = fmt::format("{}_{}", input ? "in" : "out", location);
    // GLSL takes `flat` only between stages; a struct shared with vertex inputs may carry it too.
    const bool between_stages = input == (stage == Stage::Fragment);
    // The comparison above holds for fragment inputs (true == true) and vertex outputs (false ==
    // false). Vertex inputs and fragment outputs therefore drop `flat`.
    io_decls_ += fmt::format("layout(location = {}) {}{} {};\n", location, io.flat && between_stages ? "flat " : "",
                             input ? "in" : "out", declare(type, name));
    const TypeInfo& t = ty_[type];
    const ReflectedValue value{location, t.scalar, t.kind == TypeKind::Vector ? t.count : 1};
    // Only the pipeline's outer ends are reported, vertex inputs and fragment outputs; values
    // passed between the stages are declared but not reflected.
    if (input && stage == Stage::Vertex) out.vertex_inputs.push_back(value);
    if (!input && stage == Stage::Fragment) out.fragment_outputs.push_back(value);
    return name;
  }

  // The WGSL entry function stays an ordinary GLSL function, and this wrapper does the stage work
  // around it. Struct parameters are rebuilt by constructor from their separate inputs, with
  // `struct_io` and `struct_members` read in step by member index.
  std::string entry_main(int index, EntryPoint& out) {
    const FunctionDecl& f = p_.module.functions[static_cast<std::size_t>(index)];
    const FunctionInfo& info = p_.functions[static_cast<std::size_t>(index)];
    std::vector<std::string> call_args;
    for (std::size_t i = 0; i < f.params.size(); ++i) {
      const TypeInfo& t = ty_[info.params[i]];
      if (t.kind != TypeKind::Struct) {
        call_args.push_back(io_value(info.param_io[i], info.params[i], true, f.stage, out));
        continue;
      }
      const auto s = static_cast<std::size_t>(t.struct_index);
      std::vector<std::string> members;
      for (std::size_t m = 0; m < p_.struct_io[s].size(); ++m) {
        members.push_back(io_value(p_.struct_io[s][m], ty_.struct_members[s][m].type, true, f.stage, out));
      }
      call_args.push_back(fmt::format("{}({})", type_name(info.params[i]), fmt::join(members, ", ")));
    }
    const std::string invoke = fmt::format("{}({})", user_name(f.name), fmt::join(call_args, ", "));
    std::string main = "void main() {\n";
    if (info.result == ty_.void_type()) {
      main += fmt::format("  {};\n", invoke);
    } else {
      // The result is stored in a local so that the function runs once, however many members are
      // then copied to outputs.
      main += fmt::format("  {} = {};\n", declare(info.result, "result"), invoke);
      const TypeInfo& t = ty_[info.result];
      if (t.kind == TypeKind::Struct) {
        const auto s = static_cast<std::size_t>(t.struct_index);
        for (std::size_t m = 0; m < p_.struct_io[s].size(); ++m) {
          const StructMemberType& member = ty_.struct_members[s][m];
          main += fmt::format("  {} = result.{};\n", io_value(p_.struct_io[s][m], member.type, false, f.stage, out),
                              user_name(member.name));
        }
      } else {
        main += fmt::format("  {} = result;\n", io_value(info.result_io, info.result, false, f.stage, out));
      }
    }
    // Vulkan's clip space has y down where WGSL's has it up; flipping here keeps the viewport and
    // front faces of every pipeline as WebGPU describes them.
    if (f.stage == Stage::Vertex) main += "  gl_Position.y = -gl_Position.y;\n";
    // Values were recorded in parameter and member order; the reflection lists them by location.
    // Sorting has to wait until the last io_value() call above.
    std::sort(out.vertex_inputs.begin(), out.vertex_inputs.end(),
              [](auto& a, auto& b) { return a.location < b.location; });
    std::sort(out.fragment_outputs.begin(), out.fragment_outputs.end(),
              [](auto& a, auto& b) { return a.location < b.location; });
    return main + "}\n";
  }

  std::string_view path_;
  const Program& p_;
  const TypeTable& ty_;
  // Ordered sets of indices without duplicates, which also makes the output the same from run to
  // run; globals are written in this order.
  std::set<int> functions_{};
  std::set<int> globals_{};
  std::set<int> consts_{};
  bool samplerless_ = false;
  bool demote_ = false;
  // Collects the `layout(location = ...)` lines while entry_main() runs.
  std::string io_decls_{};
};

}  // namespace

Result<std::vector<EntryPoint>> emit_glsl(std::string_view path, const Program& program) {
  std::vector<EntryPoint> entries;
  for (std::size_t i = 0; i < program.module.functions.size(); ++i) {
    if (program.module.functions[i].stage == Stage::None) continue;
    // A fresh emitter per entry point keeps one stage's reached set and extension flags out of the
    // next one's text. An error in any entry point ends the whole call, and the texts finished
    // before it are dropped.
    Emitter emitter(path, program);
    entries.push_back(LOAM_TRY(emitter.entry(static_cast<int>(i))));
  }
  return entries;
}

}  // namespace loam::wgsl
