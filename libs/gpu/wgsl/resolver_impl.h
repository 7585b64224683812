#pragma once

// The resolver's state, shared by the files that hold its parts: names, types and statements in
// resolver.cpp, calls, constructors and built-ins in resolver_calls.cpp.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/wgsl/resolver.h"

namespace loam::wgsl::detail {

enum class State : std::uint8_t { Unresolved, Resolving, Resolved };

enum class ModuleName : std::uint8_t { Struct, Global, Const, Function };

class Resolver {
 public:
  Resolver(std::string_view path, Module module) : path_(path) { p_.module = std::move(module); }

  Result<Program> run();

 private:
  struct Ctx {
    int function = -1;          // -1: a module constant
    bool const_only = false;    // constant initialisers
    bool allow_handle = false;  // the texture and sampler arguments of texture built-ins
  };

  std::unexpected<Error> fail(Pos pos, std::string_view what) const;

  TypeTable& types() { return p_.types; }
  std::string tn(TypeId id) const { return p_.types.name(id); }

  Result<void> declare(const std::string& name, Pos pos, ModuleName kind, std::size_t index);

  static bool is_type_name(std::string_view n);

  // ---- Types ----

  Result<Scalar> scalar_param(const TypeExpr& t);

  Result<TypeId> resolve_type(const TypeExpr& t);

  Result<Io> io_attributes(const std::vector<Attribute>& attributes, bool allow_io);

  Result<void> resolve_struct(int index, Pos use);

  bool holds_bool(TypeId id) const;

  Result<void> resolve_globals();

  int add_symbol(Symbol s);

  // ---- Constants and conversions ----

  static bool fits_scalar(const Constant& c, Scalar s);

  // Gives an abstract expression the concrete type `target` (a scalar or a vector's element).
  Result<void> concretize(Expr& e, TypeId target);

  Result<void> concretize_default(Expr& e);

  // `e` as a value of type `target`: equal types, or an abstract value that converts.
  Result<void> convert(Expr& e, TypeId target);

  // ---- Names ----

  struct Found {
    int symbol = -1;
    ModuleName module_kind = ModuleName::Const;
    int module_index = -1;
  };

  std::optional<Found> lookup(const std::string& name);

  Result<void> bind_local(const std::string& name, Pos pos, int symbol);

  Result<void> resolve_const(int index, Pos use);

  // A `let`, `var` or `const` value against its written type, or, without one, the style rule:
  // the value must show its own type (a literal or a typed constructor).
  Result<TypeId> resolve_declared_value(ExprPtr& value, const std::optional<TypeExpr>& written, Pos pos,
                                        std::string_view word, Ctx& ctx);

  static bool shows_own_type(const Expr& e);

  // ---- Functions ----

  Result<void> resolve_signature(int index);

  // The built-ins and locations of an entry point, against the stage they are used in.
  Result<void> check_entry_io(const FunctionDecl& f, const FunctionInfo& info);

  Result<void> resolve_body(int index);

  static bool always_returns(const std::vector<StmtPtr>& body);

  FunctionInfo& current(const Ctx& ctx) { return p_.functions[static_cast<std::size_t>(ctx.function)]; }

  Result<void> resolve_block(std::vector<StmtPtr>& body, Ctx& ctx);

  Result<void> resolve_stmt(Stmt& s, Ctx& ctx);

  Result<void> condition(Expr& e, Ctx& ctx, std::string_view what);

  Result<void> assignable(const Expr& e);

  // ---- Expressions ----

  Result<void> resolve_expr(Expr& e, Ctx& ctx);

  Result<void> literal(Expr& e);

  Result<void> identifier(Expr& e, Ctx& ctx, bool allow_handle);

  Result<void> unary(Expr& e, Ctx& ctx);

  Result<Constant> fold(const std::string& op, const Constant& a, const Constant& b, Pos pos);

  // The result type of `a op b`, giving abstract operands the type of the other side.
  Result<TypeId> binary_type(const std::string& op, Expr& a, Expr& b, Pos pos);

  Result<void> member(Expr& e, Ctx& ctx);

  Result<void> index(Expr& e, Ctx& ctx);

  // ---- Calls ----

  Result<void> call(Expr& e, Ctx& ctx);

  Result<void> resolve_args(Expr& e, Ctx& ctx);

  Result<void> user_call(Expr& e, Ctx& ctx, int callee);

  // The number of scalars a constructor argument contributes to a vector.
  Result<std::uint32_t> components(Expr& a, Scalar element);

  Result<void> construct(Expr& e, Ctx& ctx, TypeId type);

  // The arguments of a constructor or conversion, already resolved, against the type it makes.
  Result<void> check_construct(Expr& e, TypeId type);

  // `vec3(...)` and `array(...)`: the element type comes from the arguments.
  Result<void> construct_inferred(Expr& e, Ctx& ctx);

  // Unifies the arguments of a built-in on one type: the first concrete one, else the default of
  // the abstract ones.
  Result<TypeId> common_type(Expr& e, std::size_t count);

  Result<void> arity(const Expr& e, std::size_t n);

  Result<void> float_type(const Expr& e, TypeId type);

  Result<void> numeric_type(const Expr& e, TypeId type);

  Result<void> builtin(Expr& e, Ctx& ctx);

  Result<void> handle_arg(Expr& a, Ctx& ctx, TypeKind kind, std::string_view fn);

  Result<void> texture_builtin(Expr& e, Ctx& ctx);

  // Callees before callers, refusing recursion; an explicit stack keeps long call chains off the
  // machine stack.
  Result<void> order_functions();

  std::string_view path_;
  Program p_{};
  std::map<std::string, std::pair<ModuleName, int>> module_names_{};
  std::vector<State> struct_state_{};
  std::vector<State> const_state_{};
  std::vector<int> global_symbols_{};
  std::vector<std::map<std::string, int>> scopes_{};
  int type_depth_ = 0;
  int const_depth_ = 0;
};

}  // namespace loam::wgsl::detail
