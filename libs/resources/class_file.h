#pragma once

// A reader of JVM class files that keeps only what the registry readers need: nothing is linked or
// executed, every length and index is checked before it is used.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/error.h"

namespace loam::class_file {

// Bounds-checked big-endian reader over one class file or one attribute slice.
class ClassCursor {
 public:
  ClassCursor(std::span<const std::uint8_t> bytes, std::string_view overflow_message)
      : bytes_(bytes), overflow_message_(overflow_message) {}

  Result<std::uint8_t> read_u8();
  Result<std::uint16_t> read_u16();
  Result<std::uint32_t> read_u32();
  Result<std::span<const std::uint8_t>> take(std::uint64_t count);
  Result<void> skip(std::uint64_t count);

  std::uint64_t position() const { return position_; }
  std::uint64_t size() const { return bytes_.size(); }
  bool at_end() const { return position_ == bytes_.size(); }
  // A cursor over a slice of this one's bytes, with the same overflow message.
  ClassCursor over(std::span<const std::uint8_t> slice) const { return ClassCursor(slice, overflow_message_); }

 private:
  Result<std::uint64_t> advance(std::uint64_t count);

  std::span<const std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
  std::string_view overflow_message_;
};

inline constexpr std::string_view kRegistryOverflow = "class size overflow";
inline constexpr std::string_view kEntityOverflow = "class length overflow";

struct ConstantEntry {
  enum class Kind : std::uint8_t { Other, Utf8, Class, String, MemberRef, NameAndType, MethodHandle, InvokeDynamic };

  Kind kind = Kind::Other;
  // Class: name; String: utf8; MemberRef: class, name-and-type; NameAndType: name, descriptor;
  // MethodHandle: reference; InvokeDynamic: bootstrap method, name-and-type.
  std::uint16_t first = 0;
  std::uint16_t second = 0;
  std::uint8_t reference_kind = 0;  // MethodHandle only
  std::string utf8;                 // raw bytes of a Utf8, decoded only when resolved
};

struct BootstrapMethod {
  std::uint16_t method_handle = 0;
  std::vector<std::uint16_t> arguments;
};

inline constexpr std::string_view kBlockFactoryDescriptor =
    "(Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)Lnet/voxelmoor/world/level/block/Block;";
inline constexpr std::string_view kBlockFactoryLambdaPrefix = "lambda$static$";

// Orders (name, descriptor) pairs and finds them by borrowed text.
struct MethodLess {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return std::pair<std::string_view, std::string_view>(a.first, a.second) <
           std::pair<std::string_view, std::string_view>(b.first, b.second);
  }
};

struct ClassFile {
  std::string name;
  std::optional<std::string> super_name;
  std::vector<std::string> interfaces;
  std::vector<ConstantEntry> constants;
  std::optional<std::vector<std::uint8_t>> initializer;
  std::unordered_map<std::string, std::vector<std::uint8_t>> block_factory_lambdas;
  std::vector<BootstrapMethod> bootstrap_methods;
  std::set<std::pair<std::string, std::string>, MethodLess> methods;  // (name, descriptor)
};

struct EntityTypeField {
  std::string name;
  std::optional<std::string> signature;
};

struct EntityClassFile {
  std::string name;
  std::optional<std::string> super_name;
  std::vector<EntityTypeField> entity_type_fields;  // only when asked to collect them
  bool defines_collision = false;
};

// Owner, name and descriptor of a field or method reference, borrowed from the class's pool.
struct MemberRef {
  std::string_view owner;
  std::string_view name;
  std::string_view descriptor;
};

Result<ClassFile> parse_for_registry(std::span<const std::uint8_t> bytes);
Result<EntityClassFile> parse_with_signature(std::span<const std::uint8_t> bytes, bool collect_entity_fields);

// Checks `bytes` as standard UTF-8 (no modified-UTF-8 NULs or surrogates).
Result<std::string_view> decode_utf8(std::string_view bytes);

Result<std::string_view> class_name_ref(std::span<const ConstantEntry> pool, std::uint16_t index);
// The text of the Utf8 constant at `index`, failing with "invalid UTF-8 reference".
Result<std::string_view> utf8_at(std::span<const ConstantEntry> pool, std::uint16_t index);
// The entity parser's resolvers, with their own messages; a decoding error is kept as the cause.
Result<std::string_view> utf8_ref(std::span<const ConstantEntry> pool, std::uint16_t index);
Result<std::string> class_utf8_ref(std::span<const ConstantEntry> pool, std::uint16_t index);
Result<MemberRef> member_ref(const ClassFile& file, std::uint16_t index);
bool has_method(const ClassFile& file, std::string_view name, std::string_view descriptor);

namespace op {
inline constexpr std::uint8_t kIconst0 = 0x03, kIconst5 = 0x08, kFconst0 = 0x0b, kFconst2 = 0x0d;
inline constexpr std::uint8_t kBipush = 0x10, kSipush = 0x11, kLdc = 0x12, kLdcW = 0x13;
inline constexpr std::uint8_t kAload0 = 0x2a, kAastore = 0x53, kDup = 0x59, kAreturn = 0xb0, kReturn = 0xb1;
inline constexpr std::uint8_t kGetstatic = 0xb2, kPutstatic = 0xb3, kGetfield = 0xb4, kPutfield = 0xb5;
inline constexpr std::uint8_t kInvokevirtual = 0xb6, kInvokespecial = 0xb7, kInvokestatic = 0xb8;
inline constexpr std::uint8_t kInvokeinterface = 0xb9, kInvokedynamic = 0xba, kNew = 0xbb, kAnewarray = 0xbd;
}  // namespace op

struct Instruction {
  std::uint8_t opcode = 0;
  std::optional<std::uint16_t> operand;  // a constant-pool index, for the instructions that take one

  friend bool operator==(const Instruction&, const Instruction&) = default;
};

// The class initialiser as a flat list, accepting only straight-line declaration code.
Result<std::vector<Instruction>> decode_initializer(const ClassFile& file);

// The text of an ldc/ldc_w operand when it names a String constant; none for numbers and out-of-range indices.
Result<std::optional<std::string_view>> string_literal(const ClassFile& file, std::uint16_t index);

// A block factory recognised from an invokedynamic or a lambda body: the class it constructs, or none.
using BlockFactory = std::optional<std::string>;

Result<BlockFactory> block_factory_lambda(const ClassFile& blocks, std::uint16_t index);
Result<BlockFactory> block_constructor(const ClassFile& blocks, std::string_view lambda_name);
Result<bool> lambda_supplier(const ClassFile& file, std::uint16_t index);

}  // namespace loam::class_file
