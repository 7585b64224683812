#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace loam::wgsl {

using TypeId = int;
inline constexpr TypeId kNoType = -1;

enum class Scalar : std::uint8_t { Bool, I32, U32, F32, AbstractInt, AbstractFloat };

enum class TypeKind : std::uint8_t { Void, Scalar, Vector, Matrix, Array, Struct, Texture, Sampler };

enum class TextureShape : std::uint8_t { D2, Cube };

struct TypeInfo {
  TypeKind kind = TypeKind::Void;
  Scalar scalar = Scalar::F32;  // scalars, vector and matrix elements, texture sample type
  std::uint32_t count = 0;      // vector size, matrix columns, array length
  TypeId element = kNoType;     // array element, matrix column
  int struct_index = -1;
  TextureShape shape = TextureShape::D2;
  auto key() const { return std::tuple(kind, scalar, count, element, struct_index, shape); }
};

// A folded abstract value: only literals and operators on them are abstract, so every abstract
// expression has one.
struct Constant {
  bool is_float = false;
  std::int64_t int_value = 0;
  double float_value = 0.0;
  double as_double() const { return is_float ? float_value : static_cast<double>(int_value); }
};

struct StructMemberType {
  std::string name{};
  TypeId type = kNoType;
};

// Interned types: two ids are equal exactly when the types are.
class TypeTable {
 public:
  TypeTable();
  TypeId scalar(Scalar s);
  TypeId vector(Scalar s, std::uint32_t n);
  TypeId matrix4();
  TypeId array(TypeId element, std::uint32_t n);
  TypeId structure(int index);
  TypeId texture(TextureShape shape, Scalar sample);
  TypeId sampler();
  TypeId void_type() const { return 0; }

  const TypeInfo& operator[](TypeId id) const { return infos_[static_cast<std::size_t>(id)]; }
  // The WGSL spelling, for messages.
  std::string name(TypeId id) const;

  bool is_abstract(TypeId id) const;
  bool is_integer(TypeId id) const;  // i32 or u32 scalar or vector
  // The element scalar of a scalar, vector or matrix; Bool for anything else.
  Scalar element_scalar(TypeId id) const;
  // The same shape with another element scalar (scalars and vectors).
  TypeId with_scalar(TypeId id, Scalar s);
  // Whether a value of this type is a scalar or vector of numbers or booleans.
  bool is_scalar_or_vector(TypeId id) const;

  std::vector<std::string> struct_names{};
  std::vector<std::vector<StructMemberType>> struct_members{};

 private:
  TypeId intern(const TypeInfo& info);
  std::vector<TypeInfo> infos_{};
  std::map<decltype(TypeInfo{}.key()), TypeId> ids_{};
};

std::string_view scalar_name(Scalar s);

// Byte layout of a host-shareable type under WGSL's rules and under GLSL's std140.
struct Layout {
  std::uint64_t align = 0;
  std::uint64_t size = 0;
};
Layout wgsl_layout(const TypeTable& types, TypeId id);
Layout std140_layout(const TypeTable& types, TypeId id);

// The first place where the two layouts put a value differently, as "member `m` is at byte 4 in
// WGSL but 16 in std140", or empty when every scalar sits at the same offset and the sizes agree.
std::string layout_difference(const TypeTable& types, TypeId id);

}  // namespace loam::wgsl
