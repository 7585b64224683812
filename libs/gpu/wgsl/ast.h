#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/wgsl/lexer.h"
#include "gpu/wgsl/types.h"

namespace loam::wgsl {

// A type as written: `vec4<f32>`, `array<vec2<f32>, 12>`, `Camera`.
struct TypeExpr {
  Pos pos{};
  std::string name{};
  std::vector<TypeExpr> params{};
  std::optional<std::uint64_t> count{};  // array element count
};

enum class ExprKind : std::uint8_t { Literal, Ident, Call, Unary, Binary, Member, Index };

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
  ExprKind kind = ExprKind::Literal;
  Pos pos{};
  Token literal{};                        // Literal
  std::string name{};                     // Ident, Call (callee), Member (member or swizzle)
  std::optional<TypeExpr> constructed{};  // Call of a templated type: vec4<f32>(...)
  std::string op{};                       // Unary, Binary
  std::vector<ExprPtr> args{};            // Unary/Member: 1, Binary/Index: 2, Call: n

  // Filled by the resolver.
  TypeId type = kNoType;
  std::optional<Constant> constant{};  // abstract values, folded
  int symbol = -1;                     // Ident: the resolver's symbol
  int callee = -1;                     // Call of a user function
  bool is_type_call = false;           // constructor or conversion
  std::vector<int> swizzle{};          // Member on a vector
};

struct Attribute {
  Pos pos{};
  std::string name{};
  std::vector<Token> args{};
};

enum class StmtKind : std::uint8_t { Let, Var, Const, Assign, Increment, Decrement, If, For, Return, Discard, Block };

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;

struct Stmt {
  StmtKind kind = StmtKind::Block;
  Pos pos{};
  std::string name{};                // declarations
  std::optional<TypeExpr> type{};    // declarations
  std::string op{};                  // Assign: "=", "+=", ...
  ExprPtr target{};                  // Assign, Increment, Decrement
  ExprPtr value{};                   // initialiser, assigned value, condition, returned value
  std::vector<StmtPtr> body{};       // If (then), For, Block
  std::vector<StmtPtr> else_body{};  // If
  StmtPtr init{};                    // For
  StmtPtr update{};                  // For

  // Filled by the resolver.
  TypeId decl_type = kNoType;
  int symbol = -1;
};

struct StructMember {
  Pos pos{};
  std::string name{};
  TypeExpr type{};
  std::vector<Attribute> attributes{};
};

struct StructDecl {
  Pos pos{};
  std::string name{};
  std::vector<StructMember> members{};
};

// `@group(g) @binding(b) var<uniform> name: T;` or a texture or sampler (no address space).
struct GlobalVar {
  Pos pos{};
  std::string name{};
  TypeExpr type{};
  bool uniform = false;
  std::vector<Attribute> attributes{};
};

struct ConstDecl {
  Pos pos{};
  std::string name{};
  std::optional<TypeExpr> type{};
  ExprPtr value{};
};

struct Param {
  Pos pos{};
  std::string name{};
  TypeExpr type{};
  std::vector<Attribute> attributes{};
};

enum class Stage : std::uint8_t { None, Vertex, Fragment };

struct FunctionDecl {
  Pos pos{};
  std::string name{};
  Stage stage = Stage::None;
  std::vector<Param> params{};
  std::optional<TypeExpr> result{};
  std::vector<Attribute> result_attributes{};
  std::vector<StmtPtr> body{};
};

struct Module {
  std::vector<StructDecl> structs{};
  std::vector<GlobalVar> globals{};
  std::vector<ConstDecl> consts{};
  std::vector<FunctionDecl> functions{};
};

}  // namespace loam::wgsl
