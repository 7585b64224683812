#pragma once

// Assembles JVM class files for tests: a deduplicating constant pool, fields, methods with code,
// bootstrap methods and raw entries for malformed inputs.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loam::testing {

inline constexpr std::uint16_t kAccPublicStaticFinal = 0x0019;
inline constexpr std::uint16_t kAccStatic = 0x0008;

struct ClassAttribute {
  std::uint16_t name = 0;
  std::vector<std::uint8_t> body;
};

class ClassFileBuilder {
 public:
  // An empty `super_name` writes a super-class index of 0.
  explicit ClassFileBuilder(std::string_view name, std::string_view super_name = "tarn/lang/Object");

  std::uint16_t utf8(std::string_view text);
  std::uint16_t class_ref(std::string_view name);
  std::uint16_t string(std::string_view text);
  std::uint16_t integer(std::int32_t value);
  std::uint16_t long_constant(std::int64_t value);
  std::uint16_t name_and_type(std::string_view name, std::string_view descriptor);
  std::uint16_t field_ref(std::string_view owner, std::string_view name, std::string_view descriptor);
  std::uint16_t method_ref(std::string_view owner, std::string_view name, std::string_view descriptor);
  std::uint16_t method_handle(std::uint8_t kind, std::uint16_t reference);
  std::uint16_t invoke_dynamic(std::uint16_t bootstrap, std::string_view name, std::string_view descriptor);
  // Appends a constant as given (tag first), taking `slots` pool slots; no deduplication.
  std::uint16_t raw_constant(std::vector<std::uint8_t> tag_and_bytes, std::uint16_t slots = 1);

  std::uint16_t bootstrap(std::uint16_t method_handle, std::vector<std::uint16_t> arguments);
  // An invokedynamic constant through LambdaMetafactory.metafactory whose implementation is the handle
  // (kind, owner.name descriptor); `factory_descriptor` is the call site's type.
  std::uint16_t lambda(std::string_view factory_descriptor, std::uint8_t kind, std::string_view owner,
                       std::string_view name, std::string_view descriptor);

  ClassFileBuilder& interface(std::string_view name);
  ClassFileBuilder& field(std::uint16_t access, std::string_view name, std::string_view descriptor,
                          std::optional<std::string_view> signature = std::nullopt);
  ClassFileBuilder& field_raw(std::uint16_t access, std::uint16_t name, std::uint16_t descriptor,
                              std::vector<ClassAttribute> attributes);
  ClassFileBuilder& method(std::uint16_t access, std::string_view name, std::string_view descriptor,
                           std::optional<std::vector<std::uint8_t>> code = std::nullopt);
  ClassFileBuilder& method_raw(std::uint16_t access, std::uint16_t name, std::uint16_t descriptor,
                               std::vector<ClassAttribute> attributes);
  ClassFileBuilder& clinit(std::vector<std::uint8_t> code) { return method(kAccStatic, "<clinit>", "()V", code); }
  ClassFileBuilder& class_attribute(ClassAttribute attribute);
  ClassAttribute code_attribute(const std::vector<std::uint8_t>& code);

  void set_this_index(std::uint16_t index) { this_index_ = index; }
  void set_super_index(std::uint16_t index) { super_index_ = index; }

  // Adds the bootstrap methods attribute (and its name constant) when there are any.
  std::vector<std::uint8_t> build();

 private:
  std::uint16_t add(std::vector<std::uint8_t> bytes, std::uint16_t slots = 1);

  struct Member {
    std::uint16_t access, name, descriptor;
    std::vector<ClassAttribute> attributes;
  };
  std::vector<std::vector<std::uint8_t>> constants_;  // encoded, one per used slot start
  std::uint16_t next_slot_ = 1;
  std::map<std::vector<std::uint8_t>, std::uint16_t> dedup_;
  std::uint16_t this_index_, super_index_;
  std::vector<std::uint16_t> interfaces_;
  std::vector<Member> fields_, methods_;
  std::vector<ClassAttribute> attributes_;
  std::vector<std::vector<std::uint16_t>> bootstraps_;
};

// Instruction bytes, with constants added to the class being built.
class Bytecode {
 public:
  explicit Bytecode(ClassFileBuilder& file) : file_(&file) {}

  Bytecode& op(std::uint8_t opcode);
  Bytecode& op_u8(std::uint8_t opcode, std::uint8_t value);
  Bytecode& op_u16(std::uint8_t opcode, std::uint16_t value);
  Bytecode& ldc(std::string_view text);  // ldc or ldc_w, by the index it gets
  Bytecode& getstatic(std::string_view owner, std::string_view name, std::string_view descriptor);
  Bytecode& putstatic(std::string_view owner, std::string_view name, std::string_view descriptor);
  Bytecode& invokestatic(std::string_view owner, std::string_view name, std::string_view descriptor);
  Bytecode& invokevirtual(std::string_view owner, std::string_view name, std::string_view descriptor);
  Bytecode& invokespecial(std::string_view owner, std::string_view name, std::string_view descriptor);
  Bytecode& new_object(std::string_view class_name);
  Bytecode& invokedynamic(std::uint16_t index);
  Bytecode& dup() { return op(0x59); }
  Bytecode& areturn() { return op(0xb0); }
  Bytecode& return_void() { return op(0xb1); }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  operator std::vector<std::uint8_t>() const { return bytes_; }

 private:
  ClassFileBuilder* file_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace loam::testing
