/*
 * Gives a type to each call expression in a shader, or fails with the position and a reason.
 * `call` sorts a name into a refused built-in, a type constructor, a user function or a supported
 * built-in, and each path resolves the arguments before checking them. The result lands on the
 * expression itself, in `type`, `is_type_call` and `callee`, while facts about the enclosing
 * function (calls made, implicit sampling, sampler-free texture use) go into its `FunctionInfo`
 * through `current(ctx)`. Literals may arrive with an abstract type, which a concrete neighbour,
 * the target type or a default settles.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>

#include "gpu/wgsl/resolver_impl.h"

namespace loam::wgsl::detail {
namespace {

// One row of the refusal table. `prefix` is matched with `starts_with`, so "dpd" catches both
// `dpdx` and `dpdy`, and `message` is the whole error text.
struct Refusal {
  std::string_view prefix;
  std::string_view message;
};
// Built-ins outside the subset, refused by name (or name prefix) with the reason.
constexpr std::array kRefusedBuiltins = {
    Refusal{"dpd", "derivatives are not supported"},
    Refusal{"fwidth", "derivatives are not supported"},
    Refusal{"bitcast", "bitcasts are not supported"},
    Refusal{"pack", "packing is not supported"},
    Refusal{"unpack", "packing is not supported"},
    Refusal{"atomic", "atomics are not supported"},
    Refusal{"textureSampleCompare", "comparison samplers are not supported"},
    Refusal{"textureGatherCompare", "comparison samplers are not supported"},
    Refusal{"textureStore", "storage textures are not supported"},
    Refusal{"workgroupBarrier", "barriers are not supported"},
    Refusal{"storageBarrier", "barriers are not supported"},
    Refusal{"arrayLength", "runtime-sized arrays are not supported"},
};

// Float-only built-ins applied component by component.
constexpr std::array<std::string_view, 5> kFloatUnary = {"floor", "fract", "sin", "cos", "sqrt"};

}  // namespace

// The order of the tests decides what a name means. Templated constructors and predeclared type
// names are settled before the name is looked up, and only a name that none of the earlier tests
// claims reaches `builtin`.
Result<void> Resolver::call(Expr& e, Ctx& ctx) {
  const std::string& n = e.name;
  for (const Refusal& r : kRefusedBuiltins) {
    // The lookup lets a module declare its own function whose name merely begins like a refused
    // built-in, such as `packed_color`. Running this first also gives `textureStore` its specific
    // message instead of the general one in `texture_builtin`.
    if (n.starts_with(r.prefix) && !lookup(n)) return fail(e.pos, r.message);
  }
  if (e.constructed) return construct(e, ctx, LOAM_TRY(resolve_type(*e.constructed)));
  // Templated forms such as `vec3<f32>(...)` have already returned above through `constructed`, so
  // the element type must be worked out from the arguments here.
  if (n == "vec2" || n == "vec3" || n == "vec4" || n == "array") return construct_inferred(e, ctx);
  if (is_type_name(n)) return construct(e, ctx, LOAM_TRY(resolve_type(TypeExpr{e.pos, n, {}, {}})));
  const std::optional<Found> found = lookup(n);
  if (found && found->symbol < 0 && found->module_kind == ModuleName::Struct) {
    // A struct name is wrapped in a bare type expression so that struct constructors take the same
    // path as built-in types.
    return construct(e, ctx, LOAM_TRY(resolve_type(TypeExpr{e.pos, n, {}, {}})));
  }
  if (found && found->symbol < 0 && found->module_kind == ModuleName::Function)
    return user_call(e, ctx, found->module_index);
  if (found && found->symbol >= 0) return fail(e.pos, fmt::format("`{}` is not a function", n));
  return builtin(e, ctx);
}

Result<void> Resolver::resolve_args(Expr& e, Ctx& ctx) {
  for (ExprPtr& a : e.args) LOAM_TRY(resolve_expr(*a, ctx));
  return {};
}

// Checks a call against the callee's `FunctionInfo`, so the callee's parameter and result types
// must be filled in before any body that calls it is resolved.
Result<void> Resolver::user_call(Expr& e, Ctx& ctx, int callee) {
  const FunctionDecl& f = p_.module.functions[static_cast<std::size_t>(callee)];
  if (ctx.const_only) return fail(e.pos, fmt::format("`{}` cannot be called in a constant", f.name));
  if (f.stage != Stage::None) return fail(e.pos, fmt::format("entry point `{}` cannot be called", f.name));
  const FunctionInfo& info = p_.functions[static_cast<std::size_t>(callee)];
  if (e.args.size() != info.params.size()) {
    return fail(e.pos, fmt::format("`{}` takes {} arguments, not {}", f.name, info.params.size(), e.args.size()));
  }
  LOAM_TRY(resolve_args(e, ctx));
  for (std::size_t i = 0; i < e.args.size(); ++i) LOAM_TRY(convert(*e.args[i], info.params[i]));
  // A function without a result is refused here, so an expression that passes always has a type
  // that its user can read.
  if (info.result == types().void_type()) return fail(e.pos, fmt::format("`{}` returns no value", f.name));
  e.callee = callee;
  e.type = info.result;
  // One entry is added per call, so calling the same function twice leaves two entries, each with
  // its own position.
  current(ctx).calls.emplace_back(callee, e.pos);
  return {};
}

// Returns how many vector components one constructor argument supplies. A scalar is converted to
// the element type and counts as 1; a vector must already have that exact element type, since its
// components are not converted one by one.
Result<std::uint32_t> Resolver::components(Expr& a, Scalar element) {
  const TypeInfo& t = types()[a.type];
  if (t.kind == TypeKind::Scalar) {
    LOAM_TRY(convert(a, types().scalar(element)));
    return 1u;
  }
  if (t.kind == TypeKind::Vector && t.scalar == element) return t.count;
  return fail(a.pos, fmt::format("expected {} components, found {}", scalar_name(element), tn(a.type)));
}

Result<void> Resolver::construct(Expr& e, Ctx& ctx, TypeId type) {
  LOAM_TRY(resolve_args(e, ctx));
  return check_construct(e, type);
}

// Expects arguments that are already resolved. That is why `construct_inferred`, which has to look
// at their types first, calls this and not `construct`, which would resolve them a second time.
Result<void> Resolver::check_construct(Expr& e, TypeId type) {
  e.is_type_call = true;
  e.type = type;
  // Taken by value, so it stays usable whatever the type lookups and conversions below add to the
  // type table.
  const TypeInfo t = types()[type];
  const std::size_t n = e.args.size();
  // An empty argument list is the zero value of the type, so `vec3<f32>()` or an empty array
  // constructor passes without the count checks below. Textures and samplers have no such value.
  if (n == 0) {
    if (t.kind == TypeKind::Texture || t.kind == TypeKind::Sampler)
      return fail(e.pos, fmt::format("{} cannot be constructed", tn(type)));
    return {};
  }
  switch (t.kind) {
    case TypeKind::Scalar: {
      if (n != 1) return fail(e.pos, fmt::format("{} takes one value", tn(type)));
      Expr& a = *e.args[0];
      if (types().is_abstract(a.type)) {
        // A literal that the target cannot hold directly first takes its default type and is then
        // converted: `i32(1.5)` keeps an f32 argument. Other literals take the target type at
        // once, so `u32(4000000000)` never has to pass through i32, whose largest value is
        // 2147483647.
        if (t.scalar == Scalar::Bool || (a.constant->is_float && t.scalar != Scalar::F32)) {
          LOAM_TRY(concretize_default(a));
        } else {
          LOAM_TRY(concretize(a, type));
        }
      }
      if (types()[a.type].kind != TypeKind::Scalar)
        return fail(a.pos, fmt::format("{} cannot be converted to {}", tn(a.type), tn(type)));
      return {};
    }
    case TypeKind::Vector: {
      // A lone vector is a component-by-component conversion, so its element type may differ:
      // `vec3<i32>(v)` accepts a `vec3<f32>`. Only the count must agree.
      if (n == 1 && types()[e.args[0]->type].kind == TypeKind::Vector) {
        const TypeInfo& a = types()[e.args[0]->type];
        if (a.count != t.count)
          return fail(e.args[0]->pos, fmt::format("{} cannot be converted to {}", tn(e.args[0]->type), tn(type)));
        return {};
      }
      std::uint32_t total = 0;
      for (ExprPtr& a : e.args) total += LOAM_TRY(components(*a, t.scalar));
      // A single scalar fills every component, so `vec3<f32>(1.0)` passes with a total of 1.
      // Otherwise the sum must match exactly: `vec4<f32>(v, 0.0, 1.0)` with a two-component `v`
      // gives 2 + 1 + 1 = 4.
      if (!(n == 1 && total == 1) && total != t.count) {
        return fail(e.pos, fmt::format("{} needs {} components, found {}", tn(type), t.count, total));
      }
      return {};
    }
    case TypeKind::Matrix: {
      // Equal types share one id, so comparing ids is enough to recognise a copy of a matrix.
      if (n == 1 && e.args[0]->type == type) return {};
      const TypeId column = types().vector(Scalar::F32, 4);
      if (n == 4) {
        for (ExprPtr& a : e.args) LOAM_TRY(convert(*a, column));
        return {};
      }
      if (n == 16) {
        for (ExprPtr& a : e.args) LOAM_TRY(convert(*a, types().scalar(Scalar::F32)));
        return {};
      }
      return fail(e.pos, "mat4x4<f32> takes four columns or sixteen values");
    }
    case TypeKind::Array: {
      if (n != t.count) return fail(e.pos, fmt::format("{} needs {} elements, found {}", tn(type), t.count, n));
      for (ExprPtr& a : e.args) LOAM_TRY(convert(*a, t.element));
      return {};
    }
    case TypeKind::Struct: {
      const auto& members = p_.types.struct_members[static_cast<std::size_t>(t.struct_index)];
      if (n != members.size())
        return fail(e.pos, fmt::format("`{}` needs {} values, found {}", tn(type), members.size(), n));
      for (std::size_t i = 0; i < n; ++i) LOAM_TRY(convert(*e.args[i], members[i].type));
      return {};
    }
    default: return fail(e.pos, fmt::format("{} cannot be constructed", tn(type)));
  }
}

// Works out the type of `vec2`, `vec3`, `vec4` or `array` written without a template. The first
// argument with a concrete type decides, so in `vec2(1, x)` with a u32 `x` the literal becomes u32
// as well.
Result<void> Resolver::construct_inferred(Expr& e, Ctx& ctx) {
  LOAM_TRY(resolve_args(e, ctx));
  if (e.args.empty()) return fail(e.pos, fmt::format("`{}()` needs a template or values", e.name));
  TypeId element = kNoType;
  for (ExprPtr& a : e.args) {
    if (!types().is_abstract(a->type)) {
      element = a->type;
      break;
    }
  }
  if (element == kNoType) {
    // Reached only when every argument is abstract, and each of those carries a constant to
    // inspect. One float is enough to make all of them f32: `vec3(1, 2.5, 3)` is a `vec3<f32>`,
    // while `vec3(1, 2, 3)` is a `vec3<i32>`.
    bool any_float = false;
    for (ExprPtr& a : e.args) any_float |= a->constant->is_float;
    element = types().scalar(any_float ? Scalar::F32 : Scalar::I32);
  }
  TypeId type = kNoType;
  if (e.name == "array") {
    type = types().array(element, static_cast<std::uint32_t>(e.args.size()));
  } else {
    // The size is the fourth character of the name: '3' - '0' gives 3 for `vec3`. The caller lets
    // only `vec2`, `vec3`, `vec4` and `array` get this far.
    const std::uint32_t n = static_cast<std::uint32_t>(e.name[3] - '0');
    const TypeInfo& t = types()[element];
    if (t.kind == TypeKind::Vector && e.args.size() == 1 && t.count == n) {
      type = element;
    } else {
      if (t.kind != TypeKind::Scalar && t.kind != TypeKind::Vector)
        return fail(e.pos, fmt::format("`{}` cannot hold {}", e.name, tn(element)));
      // The deciding argument may itself be a vector, and then only its scalar is used: `vec4(v,
      // 1)` with a `vec3<f32>` `v` becomes `vec4<f32>`. Whether the components add up is left to
      // `check_construct`.
      type = types().vector(t.scalar, n);
    }
  }
  return check_construct(e, type);
}

// Brings the first `count` arguments to one type and returns it. The first concrete type wins, so
// `max(x, 0)` with an f32 `x` turns the 0 into f32; if all are abstract, `min(1, 2.5)` becomes
// f32. Call `arity` first, because the arguments are indexed without a bounds check.
Result<TypeId> Resolver::common_type(Expr& e, std::size_t count) {
  TypeId type = kNoType;
  for (std::size_t i = 0; i < count; ++i) {
    if (!types().is_abstract(e.args[i]->type)) {
      type = e.args[i]->type;
      break;
    }
  }
  if (type == kNoType) {
    bool any_float = false;
    for (std::size_t i = 0; i < count; ++i) any_float |= e.args[i]->constant->is_float;
    type = types().scalar(any_float ? Scalar::F32 : Scalar::I32);
  }
  for (std::size_t i = 0; i < count; ++i) LOAM_TRY(convert(*e.args[i], type));
  return type;
}

Result<void> Resolver::arity(const Expr& e, std::size_t n) {
  if (e.args.size() != n) return fail(e.pos, fmt::format("`{}` takes {} arguments, not {}", e.name, n, e.args.size()));
  return {};
}

// Accepts f32 and vectors of f32. Abstract arguments must have been made concrete before this
// runs.
Result<void> Resolver::float_type(const Expr& e, TypeId type) {
  if (!types().is_scalar_or_vector(type) || types().element_scalar(type) != Scalar::F32) {
    return fail(e.pos, fmt::format("`{}` needs f32 values, not {}", e.name, tn(type)));
  }
  return {};
}

Result<void> Resolver::numeric_type(const Expr& e, TypeId type) {
  if (!types().is_scalar_or_vector(type) || types().element_scalar(type) == Scalar::Bool) {
    return fail(e.pos, fmt::format("`{}` needs numbers, not {}", e.name, tn(type)));
  }
  return {};
}

Result<void> Resolver::builtin(Expr& e, Ctx& ctx) {
  const std::string& n = e.name;
  if (n.starts_with("texture")) return texture_builtin(e, ctx);
  // Every name in this list needs its own branch below, because whatever is left at the end is
  // treated as `select`.
  const bool known = n == "mix" || n == "clamp" || n == "min" || n == "max" || n == "pow" || n == "length" ||
                     n == "abs" || n == "select" || n == "dot" || n == "cross" || n == "normalize" ||
                     std::find(kFloatUnary.begin(), kFloatUnary.end(), n) != kFloatUnary.end();
  if (!known) return fail(e.pos, fmt::format("unknown function `{}`", n));
  if (ctx.const_only) return fail(e.pos, fmt::format("`{}` cannot be called in a constant", n));
  LOAM_TRY(resolve_args(e, ctx));
  TypeTable& ty = types();
  if (std::find(kFloatUnary.begin(), kFloatUnary.end(), n) != kFloatUnary.end() || n == "normalize" || n == "length") {
    LOAM_TRY(arity(e, 1));
    // An integer literal is turned into f32 here, so `sqrt(2)` is accepted although the built-in
    // takes floats only.
    if (ty.is_abstract(e.args[0]->type)) LOAM_TRY(concretize(*e.args[0], ty.scalar(Scalar::F32)));
    const TypeId t = e.args[0]->type;
    LOAM_TRY(float_type(e, t));
    if (n == "normalize" && ty[t].kind != TypeKind::Vector) return fail(e.pos, "`normalize` needs a vector");
    e.type = n == "length" ? ty.scalar(Scalar::F32) : t;
    return {};
  }
  if (n == "abs") {
    LOAM_TRY(arity(e, 1));
    // Unlike the float-only group, `abs` keeps integers, so a literal takes its own default type
    // rather than f32.
    LOAM_TRY(concretize_default(*e.args[0]));
    LOAM_TRY(numeric_type(e, e.args[0]->type));
    e.type = e.args[0]->type;
    return {};
  }
  if (n == "min" || n == "max" || n == "pow" || n == "dot" || n == "cross") {
    LOAM_TRY(arity(e, 2));
    const TypeId t = LOAM_TRY(common_type(e, 2));
    if (n == "min" || n == "max") {
      LOAM_TRY(numeric_type(e, t));
      e.type = t;
    } else {
      LOAM_TRY(float_type(e, t));
      if (n == "pow") {
        e.type = t;
      } else if (n == "dot") {
        if (ty[t].kind != TypeKind::Vector) return fail(e.pos, "`dot` needs vectors");
        e.type = ty.scalar(Scalar::F32);
      } else {
        if (t != ty.vector(Scalar::F32, 3)) return fail(e.pos, "`cross` needs vec3<f32> values");
        e.type = t;
      }
    }
    return {};
  }
  if (n == "clamp") {
    LOAM_TRY(arity(e, 3));
    const TypeId t = LOAM_TRY(common_type(e, 3));
    LOAM_TRY(numeric_type(e, t));
    e.type = t;
    return {};
  }
  if (n == "mix") {
    LOAM_TRY(arity(e, 3));
    // Only the two blended values share a type. The factor is checked apart, since a vector `mix`
    // may take either a matching vector or one f32 for all components.
    const TypeId t = LOAM_TRY(common_type(e, 2));
    LOAM_TRY(float_type(e, t));
    Expr& factor = *e.args[2];
    if (ty.is_abstract(factor.type)) LOAM_TRY(concretize(factor, ty.scalar(Scalar::F32)));
    if (factor.type != t && factor.type != ty.scalar(Scalar::F32)) {
      return fail(factor.pos, fmt::format("the factor of `mix` must be {} or f32, not {}", tn(t), tn(factor.type)));
    }
    e.type = t;
    return {};
  }
  // select(false_value, true_value, condition)
  LOAM_TRY(arity(e, 3));
  const TypeId t = LOAM_TRY(common_type(e, 2));
  if (!ty.is_scalar_or_vector(t)) return fail(e.pos, fmt::format("`select` cannot choose between {} values", tn(t)));
  const TypeId cond = e.args[2]->type;
  const TypeId scalar_bool = ty.scalar(Scalar::Bool);
  // A bool vector picks per component and so must have as many components as the values. A scalar
  // value accepts only a plain bool.
  const bool fits =
      cond == scalar_bool || (ty[t].kind == TypeKind::Vector && cond == ty.vector(Scalar::Bool, ty[t].count));
  if (!fits) return fail(e.args[2]->pos, fmt::format("the condition of `select` must be bool, not {}", tn(cond)));
  e.type = t;
  return {};
}

Result<void> Resolver::handle_arg(Expr& a, Ctx& ctx, TypeKind kind, std::string_view fn) {
  // The changed context is a copy, so permission to name a texture or sampler ends with this
  // argument and does not reach the others.
  Ctx handle_ctx = ctx;
  handle_ctx.allow_handle = true;
  LOAM_TRY(resolve_expr(a, handle_ctx));
  if (types()[a.type].kind != kind) {
    return fail(a.pos, fmt::format("`{}` needs a {} here, not {}", fn,
                                   kind == TypeKind::Texture ? "texture" : "sampler", tn(a.type)));
  }
  return {};
}

// Arguments are resolved one by one instead of through `resolve_args`, because only the texture
// and sampler positions may name a handle.
Result<void> Resolver::texture_builtin(Expr& e, Ctx& ctx) {
  const std::string& n = e.name;
  const bool sample = n == "textureSample";
  const bool level = n == "textureSampleLevel";
  const bool load = n == "textureLoad";
  const bool dims = n == "textureDimensions";
  if (!sample && !level && !load && !dims) return fail(e.pos, fmt::format("`{}` is not supported", n));
  if (ctx.const_only) return fail(e.pos, fmt::format("`{}` cannot be called in a constant", n));
  if (e.args.empty()) return fail(e.pos, fmt::format("`{}` needs a texture", n));
  LOAM_TRY(handle_arg(*e.args[0], ctx, TypeKind::Texture, n));
  const TypeInfo tex = types()[e.args[0]->type];
  TypeTable& ty = types();
  // Resolves and checks a whole-number argument; a literal becomes i32, while a concrete u32 is
  // left as it is.
  auto integer_arg = [&](Expr& a, std::string_view what) -> Result<void> {
    LOAM_TRY(resolve_expr(a, ctx));
    if (ty.is_abstract(a.type)) LOAM_TRY(concretize(a, ty.scalar(Scalar::I32)));
    const TypeInfo& t = ty[a.type];
    if (t.kind != TypeKind::Scalar || (t.scalar != Scalar::I32 && t.scalar != Scalar::U32)) {
      return fail(a.pos, fmt::format("the {} of `{}` must be i32 or u32, not {}", what, n, tn(a.type)));
    }
    return {};
  };
  if (sample || level) {
    LOAM_TRY(arity(e, sample ? 3 : 4));
    if (tex.scalar != Scalar::F32) return fail(e.args[0]->pos, fmt::format("`{}` needs an f32 texture", n));
    LOAM_TRY(handle_arg(*e.args[1], ctx, TypeKind::Sampler, n));
    LOAM_TRY(resolve_expr(*e.args[2], ctx));
    const TypeId coords = ty.vector(Scalar::F32, tex.shape == TextureShape::D2 ? 2 : 3);
    LOAM_TRY(convert(*e.args[2], coords));
    if (level) {
      LOAM_TRY(resolve_expr(*e.args[3], ctx));
      LOAM_TRY(convert(*e.args[3], ty.scalar(Scalar::F32)));
    } else if (!current(ctx).implicit_sample) {
      current(ctx).implicit_sample = e.pos;
    }
    e.type = ty.vector(Scalar::F32, 4);
    return {};
  }
  current(ctx).samplerless = true;
  if (load) {
    LOAM_TRY(arity(e, 3));
    if (tex.shape != TextureShape::D2) return fail(e.pos, "`textureLoad` needs a 2D texture");
    LOAM_TRY(resolve_expr(*e.args[1], ctx));
    const TypeInfo& c = ty[e.args[1]->type];
    if (c.kind != TypeKind::Vector || c.count != 2 || (c.scalar != Scalar::I32 && c.scalar != Scalar::U32)) {
      return fail(e.args[1]->pos, fmt::format("the coordinates of `textureLoad` must be vec2<i32> or vec2<u32>, not {}",
                                              tn(e.args[1]->type)));
    }
    LOAM_TRY(integer_arg(*e.args[2], "level"));
    // The result keeps the texture's own scalar, so loading from an i32 texture gives `vec4<i32>`,
    // whereas the sampling calls above always give `vec4<f32>`.
    e.type = ty.vector(tex.scalar, 4);
    return {};
  }
  if (e.args.size() > 2) return fail(e.pos, "`textureDimensions` takes a texture and an optional level");
  if (e.args.size() == 2) LOAM_TRY(integer_arg(*e.args[1], "level"));
  e.type = ty.vector(Scalar::U32, 2);
  return {};
}

}  // namespace loam::wgsl::detail
