/*
 * Keeps the table of types and works out how their values lie in memory under WGSL and std140.
 * Types are interned, so an id is an index into infos_ and comparing ids compares types. The
 * layout code reads that table recursively: layout_of gives alignment and size, scalar_offsets
 * lists where each scalar lands, and layout_difference runs both rule sets and words the first
 * disagreement. Struct types hold just an index, so struct_names and struct_members have to be
 * filled in for it before a struct is named or measured.
 */
#include "gpu/wgsl/types.h"

#include <fmt/format.h>

namespace loam::wgsl {

std::string_view scalar_name(Scalar s) {
  switch (s) {
    case Scalar::Bool: return "bool";
    case Scalar::I32: return "i32";
    case Scalar::U32: return "u32";
    case Scalar::F32: return "f32";
    case Scalar::AbstractInt: return "abstract-int";
    case Scalar::AbstractFloat: return "abstract-float";
  }
  return "?";
}

// Void is interned first and so gets id 0, the value void_type() returns without a lookup.
TypeTable::TypeTable() { intern(TypeInfo{}); }

TypeId TypeTable::intern(const TypeInfo& info) {
  // The id offered is the current size, which is the index where push_back then stores the info,
  // so ids_ and infos_ have to grow together. For a known key nothing is inserted and the earlier
  // id comes back.
  const auto [it, inserted] = ids_.try_emplace(info.key(), static_cast<TypeId>(infos_.size()));
  if (inserted) infos_.push_back(info);
  return it->second;
}

TypeId TypeTable::scalar(Scalar s) { return intern({.kind = TypeKind::Scalar, .scalar = s}); }
TypeId TypeTable::vector(Scalar s, std::uint32_t n) {
  return intern({.kind = TypeKind::Vector, .scalar = s, .count = n});
}
TypeId TypeTable::matrix4() {
  // The column type is interned while the argument is built, so its id exists before the matrix
  // gets one.
  return intern({.kind = TypeKind::Matrix, .scalar = Scalar::F32, .count = 4, .element = vector(Scalar::F32, 4)});
}
TypeId TypeTable::array(TypeId element, std::uint32_t n) {
  return intern({.kind = TypeKind::Array, .count = n, .element = element});
}
TypeId TypeTable::structure(int index) { return intern({.kind = TypeKind::Struct, .struct_index = index}); }
TypeId TypeTable::texture(TextureShape shape, Scalar sample) {
  return intern({.kind = TypeKind::Texture, .scalar = sample, .shape = shape});
}
TypeId TypeTable::sampler() { return intern({.kind = TypeKind::Sampler}); }

std::string TypeTable::name(TypeId id) const {
  const TypeInfo& t = (*this)[id];
  switch (t.kind) {
    case TypeKind::Void: return "no value";
    case TypeKind::Scalar: return std::string(scalar_name(t.scalar));
    case TypeKind::Vector: return fmt::format("vec{}<{}>", t.count, scalar_name(t.scalar));
    case TypeKind::Matrix: return "mat4x4<f32>";
    case TypeKind::Array: return fmt::format("array<{}, {}>", name(t.element), t.count);
    case TypeKind::Struct: return struct_names[static_cast<std::size_t>(t.struct_index)];
    case TypeKind::Texture:
      return fmt::format("{}<{}>", t.shape == TextureShape::D2 ? "texture_2d" : "texture_cube", scalar_name(t.scalar));
    case TypeKind::Sampler: return "sampler";
  }
  return "?";
}

bool TypeTable::is_abstract(TypeId id) const {
  const TypeInfo& t = (*this)[id];
  return (t.kind == TypeKind::Scalar || t.kind == TypeKind::Vector) &&
         (t.scalar == Scalar::AbstractInt || t.scalar == Scalar::AbstractFloat);
}

bool TypeTable::is_integer(TypeId id) const {
  const TypeInfo& t = (*this)[id];
  return (t.kind == TypeKind::Scalar || t.kind == TypeKind::Vector) &&
         (t.scalar == Scalar::I32 || t.scalar == Scalar::U32);
}

Scalar TypeTable::element_scalar(TypeId id) const {
  const TypeInfo& t = (*this)[id];
  if (t.kind == TypeKind::Scalar || t.kind == TypeKind::Vector || t.kind == TypeKind::Matrix) return t.scalar;
  // A bool and a struct both give Bool here, so the result alone does not show that a type is
  // boolean.
  return Scalar::Bool;
}

TypeId TypeTable::with_scalar(TypeId id, Scalar s) {
  // A copy, since interning below can grow infos_ and move its elements, which would leave a
  // reference dangling.
  const TypeInfo t = (*this)[id];
  if (t.kind == TypeKind::Vector) return vector(s, t.count);
  return scalar(s);
}

bool TypeTable::is_scalar_or_vector(TypeId id) const {
  const TypeKind k = (*this)[id].kind;
  return k == TypeKind::Scalar || k == TypeKind::Vector;
}

namespace {

// Alignment comes first and must not be 0. For example, round_up(16, 20) is 35 / 16 * 16 = 32.
std::uint64_t round_up(std::uint64_t align, std::uint64_t n) { return (n + align - 1) / align * align; }

Layout layout_of(const TypeTable& types, TypeId id, bool std140) {
  const TypeInfo& t = types[id];
  switch (t.kind) {
    case TypeKind::Scalar: return {4, 4};
    // A vec3 is aligned like a vec4 but takes only 12 bytes, so an f32 after it lands at byte 12.
    case TypeKind::Vector: return {t.count == 2 ? 8u : 16u, 4ull * t.count};
    case TypeKind::Matrix: return {16, 64};
    case TypeKind::Array: {
      const Layout e = layout_of(types, t.element, std140);
      std::uint64_t stride = round_up(e.align, e.size);
      std::uint64_t align = e.align;
      if (std140) {
        // std140 spaces array elements by multiples of 16: an f32 element has a stride of 4 in
        // WGSL and 16 here, so four of them take 16 and 64 bytes.
        stride = round_up(16, stride);
        align = round_up(16, align);
      }
      return {align, stride * t.count};
    }
    case TypeKind::Struct: {
      std::uint64_t offset = 0;
      std::uint64_t align = 1;
      for (const StructMemberType& m : types.struct_members[static_cast<std::size_t>(t.struct_index)]) {
        const Layout l = layout_of(types, m.type, std140);
        offset = round_up(l.align, offset) + l.size;
        align = std::max(align, l.align);
      }
      if (std140) align = round_up(16, align);
      return {align, round_up(align, offset)};
    }
    default: return {1, 0};
  }
}

// Appends (offset, path) for every scalar the type holds, so that two layouts compare value by value.
void scalar_offsets(const TypeTable& types, TypeId id, bool std140, std::uint64_t base, const std::string& path,
                    std::vector<std::pair<std::uint64_t, std::string>>& out) {
  const TypeInfo& t = types[id];
  switch (t.kind) {
    case TypeKind::Scalar: out.emplace_back(base, path); break;
    case TypeKind::Vector:
      for (std::uint32_t i = 0; i < t.count; ++i) out.emplace_back(base + 4ull * i, fmt::format("{}[{}]", path, i));
      break;
    case TypeKind::Matrix:
      for (std::uint32_t c = 0; c < 4; ++c)
        scalar_offsets(types, t.element, std140, base + 16ull * c, fmt::format("{}[{}]", path, c), out);
      break;
    case TypeKind::Array: {
      // This stride has to follow the same rule as the array case in layout_of, or the offsets
      // would disagree with the sizes.
      const Layout e = layout_of(types, t.element, std140);
      std::uint64_t stride = round_up(e.align, e.size);
      if (std140) stride = round_up(16, stride);
      for (std::uint32_t i = 0; i < t.count; ++i) {
        scalar_offsets(types, t.element, std140, base + stride * i, fmt::format("{}[{}]", path, i), out);
      }
      break;
    }
    case TypeKind::Struct: {
      std::uint64_t offset = 0;
      for (const StructMemberType& m : types.struct_members[static_cast<std::size_t>(t.struct_index)]) {
        const Layout l = layout_of(types, m.type, std140);
        offset = round_up(l.align, offset);
        // A member of the outermost struct has no leading dot, so nested paths read `i.x` or
        // `a[1]`.
        scalar_offsets(types, m.type, std140, base + offset, path.empty() ? m.name : path + "." + m.name, out);
        offset += l.size;
      }
      break;
    }
    default: break;
  }
}

}  // namespace

Layout wgsl_layout(const TypeTable& types, TypeId id) { return layout_of(types, id, false); }
Layout std140_layout(const TypeTable& types, TypeId id) { return layout_of(types, id, true); }

std::string layout_difference(const TypeTable& types, TypeId id) {
  std::vector<std::pair<std::uint64_t, std::string>> wgsl;
  std::vector<std::pair<std::uint64_t, std::string>> std140;
  scalar_offsets(types, id, false, 0, "", wgsl);
  scalar_offsets(types, id, true, 0, "", std140);
  // Both walks visit the same type in the same order, so the lists have equal length and index i
  // means the same scalar in each.
  for (std::size_t i = 0; i < wgsl.size(); ++i) {
    if (wgsl[i].first != std140[i].first) {
      const std::string& what = wgsl[i].second;
      return fmt::format("{} is at byte {} in WGSL but {} in std140", what.empty() ? "the value" : "`" + what + "`",
                         wgsl[i].first, std140[i].first);
    }
  }
  const Layout a = wgsl_layout(types, id);
  const Layout b = std140_layout(types, id);
  // Equal offsets are not enough: a struct of one vec2<f32> starts at 0 in both, yet takes 8 bytes
  // in WGSL and 16 in std140.
  if (a.size != b.size) return fmt::format("it is {} bytes in WGSL but {} in std140", a.size, b.size);
  return {};
}

}  // namespace loam::wgsl
