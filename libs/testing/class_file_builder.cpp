/*
 * Assembles class files in memory, byte by byte. The builder's methods intern names, references
 * and literals in a constant pool and pass the resulting indices on to members, attributes and
 * bootstrap entries. Bytecode emits instructions and interns their operands in the builder it
 * points to, so code has to be emitted before build() is called; a constant added later is missing
 * from bytes already returned. build() then writes the pool, the class header, the members and the
 * attributes in the order the format fixes.
 */
#include "testing/class_file_builder.h"

#include "core/error.h"

namespace loam::testing {

namespace {

// Writes the high byte first, as the class file format is big-endian: 0x1234 becomes 12 34. Bits
// above the low sixteen are dropped.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put_u16(out, value >> 16);
  put_u16(out, value & 0xFFFF);
}

// Builds a pool entry from a tag byte and 16-bit values. Callers fill the list with nested
// interning calls, and a braced list is evaluated left to right, so the entries a constant refers
// to get their slots before it does and in a fixed order.
std::vector<std::uint8_t> tagged(std::uint8_t tag, std::initializer_list<std::uint16_t> values) {
  std::vector<std::uint8_t> out{tag};
  for (std::uint16_t value : values) put_u16(out, value);
  return out;
}

void put_attributes(std::vector<std::uint8_t>& out, const std::vector<ClassAttribute>& attributes) {
  put_u16(out, static_cast<std::uint32_t>(attributes.size()));
  for (const ClassAttribute& attribute : attributes) {
    put_u16(out, attribute.name);
    // The length covers the body alone, without the six bytes of name index and length before it.
    put_u32(out, static_cast<std::uint32_t>(attribute.body.size()));
    out.insert(out.end(), attribute.body.begin(), attribute.body.end());
  }
}

constexpr std::string_view kMetafactoryDescriptor =
    "(Ltarn/lang/invoke/MethodHandles$Lookup;Ltarn/lang/String;Ltarn/lang/invoke/MethodType;"
    "Ltarn/lang/invoke/MethodType;Ltarn/lang/invoke/MethodHandle;Ltarn/lang/invoke/MethodType;)"
    "Ltarn/lang/invoke/CallSite;";

}  // namespace

ClassFileBuilder::ClassFileBuilder(std::string_view name, std::string_view super_name) {
  this_index_ = class_ref(name);
  // Index 0 is the format's mark for a class without a superclass.
  super_index_ = super_name.empty() ? 0 : class_ref(super_name);
}

// The key is the whole encoded entry, tag included, so a class and a string over the same text
// stay apart while a repeated constant returns its first index.
std::uint16_t ClassFileBuilder::add(std::vector<std::uint8_t> bytes, std::uint16_t slots) {
  if (auto found = dedup_.find(bytes); found != dedup_.end()) return found->second;
  const std::uint16_t index = raw_constant(bytes, slots);
  dedup_.emplace(std::move(bytes), index);
  return index;
}

// Appends without consulting dedup_, so the same bytes given twice take up separate slots.
std::uint16_t ClassFileBuilder::raw_constant(std::vector<std::uint8_t> tag_and_bytes, std::uint16_t slots) {
  // next_slot_ is written as the 16-bit pool count, so it may not pass 65535: from 65534 a
  // one-slot constant still fits, while a two-slot one is fatal.
  if (std::uint32_t{next_slot_} + slots > 0xFFFF) fatal("class file builder: constant pool full");
  const std::uint16_t index = next_slot_;
  constants_.push_back(std::move(tag_and_bytes));
  next_slot_ = static_cast<std::uint16_t>(next_slot_ + slots);
  return index;
}

std::uint16_t ClassFileBuilder::utf8(std::string_view text) {
  std::vector<std::uint8_t> bytes{1};
  // The length counts bytes, not characters, and the text is stored as given.
  put_u16(bytes, static_cast<std::uint32_t>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  return add(std::move(bytes));
}

std::uint16_t ClassFileBuilder::class_ref(std::string_view name) { return add(tagged(7, {utf8(name)})); }
std::uint16_t ClassFileBuilder::string(std::string_view text) { return add(tagged(8, {utf8(text)})); }

std::uint16_t ClassFileBuilder::integer(std::int32_t value) {
  std::vector<std::uint8_t> bytes{3};
  put_u32(bytes, static_cast<std::uint32_t>(value));
  return add(std::move(bytes));
}

std::uint16_t ClassFileBuilder::long_constant(std::int64_t value) {
  std::vector<std::uint8_t> bytes{5};
  // The high word goes first: 0x100000002 is stored as the words 1 and 2.
  put_u32(bytes, static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) >> 32));
  put_u32(bytes, static_cast<std::uint32_t>(value));
  // A long is one entry but uses two pool indices, so the next constant's index is two higher.
  return add(std::move(bytes), 2);
}

std::uint16_t ClassFileBuilder::name_and_type(std::string_view name, std::string_view descriptor) {
  return add(tagged(12, {utf8(name), utf8(descriptor)}));
}

std::uint16_t ClassFileBuilder::field_ref(std::string_view owner, std::string_view name, std::string_view descriptor) {
  return add(tagged(9, {class_ref(owner), name_and_type(name, descriptor)}));
}

std::uint16_t ClassFileBuilder::method_ref(std::string_view owner, std::string_view name, std::string_view descriptor) {
  return add(tagged(10, {class_ref(owner), name_and_type(name, descriptor)}));
}

std::uint16_t ClassFileBuilder::method_handle(std::uint8_t kind, std::uint16_t reference) {
  std::vector<std::uint8_t> bytes{15, kind};
  put_u16(bytes, reference);
  return add(std::move(bytes));
}

std::uint16_t ClassFileBuilder::invoke_dynamic(std::uint16_t bootstrap, std::string_view name,
                                               std::string_view descriptor) {
  return add(tagged(18, {bootstrap, name_and_type(name, descriptor)}));
}

// Puts the handle first and the arguments after it, a layout build() relies on. Entries are not
// deduplicated, and the returned number indexes this list, not the constant pool.
std::uint16_t ClassFileBuilder::bootstrap(std::uint16_t method_handle, std::vector<std::uint16_t> arguments) {
  std::vector<std::uint16_t> entry{method_handle};
  entry.insert(entry.end(), arguments.begin(), arguments.end());
  bootstraps_.push_back(std::move(entry));
  return static_cast<std::uint16_t>(bootstraps_.size() - 1);
}

// Interns the call site constant for a function object whose apply method is carried out by the
// named method. The factory gets three arguments: the erased type, a handle on the implementation,
// and the instantiated type. The last reuses the implementation's descriptor, so that method
// should take one reference and return one. Each call adds its own bootstrap entry, so asking
// twice for the same lambda gives two constants.
std::uint16_t ClassFileBuilder::lambda(std::string_view factory_descriptor, std::uint8_t kind, std::string_view owner,
                                       std::string_view name, std::string_view descriptor) {
  const std::uint16_t metafactory =
      method_handle(6, method_ref("tarn/lang/invoke/LambdaMetafactory", "metafactory", kMetafactoryDescriptor));
  const std::uint16_t erased = add(tagged(16, {utf8("(Ltarn/lang/Object;)Ltarn/lang/Object;")}));
  const std::uint16_t implementation = method_handle(kind, method_ref(owner, name, descriptor));
  const std::uint16_t instantiated = add(tagged(16, {utf8(descriptor)}));
  const std::uint16_t index = bootstrap(metafactory, {erased, implementation, instantiated});
  return invoke_dynamic(index, "apply", factory_descriptor);
}

ClassFileBuilder& ClassFileBuilder::interface(std::string_view name) {
  interfaces_.push_back(class_ref(name));
  return *this;
}

ClassFileBuilder& ClassFileBuilder::field(std::uint16_t access, std::string_view name, std::string_view descriptor,
                                          std::optional<std::string_view> signature) {
  std::vector<ClassAttribute> attributes;
  if (signature) {
    ClassAttribute attribute{utf8("Signature"), {}};
    // The attribute's body is just the two-byte pool index of the signature text.
    put_u16(attribute.body, utf8(*signature));
    attributes.push_back(std::move(attribute));
  }
  return field_raw(access, utf8(name), utf8(descriptor), std::move(attributes));
}

ClassFileBuilder& ClassFileBuilder::field_raw(std::uint16_t access, std::uint16_t name, std::uint16_t descriptor,
                                              std::vector<ClassAttribute> attributes) {
  fields_.push_back({access, name, descriptor, std::move(attributes)});
  return *this;
}

// Every body gets the same limits, so the code passed in must manage with eight stack slots and
// one local, which in an instance method is already taken by the receiver.
ClassAttribute ClassFileBuilder::code_attribute(const std::vector<std::uint8_t>& code) {
  ClassAttribute attribute{utf8("Code"), {}};
  put_u16(attribute.body, 8);  // max stack
  put_u16(attribute.body, 1);  // max locals
  put_u32(attribute.body, static_cast<std::uint32_t>(code.size()));
  attribute.body.insert(attribute.body.end(), code.begin(), code.end());
  put_u16(attribute.body, 0);  // exception table
  put_u16(attribute.body, 0);  // attributes
  return attribute;
}

ClassFileBuilder& ClassFileBuilder::method(std::uint16_t access, std::string_view name, std::string_view descriptor,
                                           std::optional<std::vector<std::uint8_t>> code) {
  std::vector<ClassAttribute> attributes;
  // Without code the method has no Code attribute, as abstract and native methods require. An
  // empty vector is different: it still writes the attribute, with a code length of 0.
  if (code) attributes.push_back(code_attribute(*code));
  return method_raw(access, utf8(name), utf8(descriptor), std::move(attributes));
}

ClassFileBuilder& ClassFileBuilder::method_raw(std::uint16_t access, std::uint16_t name, std::uint16_t descriptor,
                                               std::vector<ClassAttribute> attributes) {
  methods_.push_back({access, name, descriptor, std::move(attributes)});
  return *this;
}

ClassFileBuilder& ClassFileBuilder::class_attribute(ClassAttribute attribute) {
  attributes_.push_back(std::move(attribute));
  return *this;
}

// Works on a copy of attributes_, so a second call does not list the bootstrap attribute twice;
// its name is then found in the pool and takes no new slot.
std::vector<std::uint8_t> ClassFileBuilder::build() {
  // The bootstrap attribute's name must be in the pool before the pool is written.
  std::vector<ClassAttribute> attributes = attributes_;
  if (!bootstraps_.empty()) {
    ClassAttribute attribute{utf8("BootstrapMethods"), {}};
    put_u16(attribute.body, static_cast<std::uint32_t>(bootstraps_.size()));
    for (const auto& entry : bootstraps_) {
      put_u16(attribute.body, entry[0]);
      // The handle at position 0 is not counted: an entry made by lambda holds four indices and is
      // written with an argument count of 3.
      put_u16(attribute.body, static_cast<std::uint32_t>(entry.size() - 1));
      for (std::size_t i = 1; i < entry.size(); ++i) put_u16(attribute.body, entry[i]);
    }
    attributes.push_back(std::move(attribute));
  }

  // The magic number, then minor version 0 and major version 61, two bytes each.
  std::vector<std::uint8_t> out{0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 61};
  // The format wants one more than the highest index, which is the next free slot. The size of
  // constants_ would fall short as soon as a long takes two slots.
  put_u16(out, next_slot_);
  for (const auto& constant : constants_) out.insert(out.end(), constant.begin(), constant.end());
  // Public (0x0001) and super (0x0020) access flags combined.
  put_u16(out, 0x0021);
  put_u16(out, this_index_);
  put_u16(out, super_index_);
  put_u16(out, static_cast<std::uint32_t>(interfaces_.size()));
  for (std::uint16_t index : interfaces_) put_u16(out, index);
  // Fields and methods share one layout, so one loop writes both; the format needs fields first.
  for (const auto* members : {&fields_, &methods_}) {
    put_u16(out, static_cast<std::uint32_t>(members->size()));
    for (const Member& member : *members) {
      put_u16(out, member.access);
      put_u16(out, member.name);
      put_u16(out, member.descriptor);
      put_attributes(out, member.attributes);
    }
  }
  put_attributes(out, attributes);
  return out;
}

Bytecode& Bytecode::op(std::uint8_t opcode) {
  bytes_.push_back(opcode);
  return *this;
}

Bytecode& Bytecode::op_u8(std::uint8_t opcode, std::uint8_t value) {
  bytes_.push_back(opcode);
  bytes_.push_back(value);
  return *this;
}

Bytecode& Bytecode::op_u16(std::uint8_t opcode, std::uint16_t value) {
  bytes_.push_back(opcode);
  put_u16(bytes_, value);
  return *this;
}

Bytecode& Bytecode::ldc(std::string_view text) {
  const std::uint16_t index = file_->string(text);
  // The short form has room for a one-byte index: 255 is emitted as 12 FF, while 256 needs the
  // wide form, 13 01 00.
  return index <= 0xFF ? op_u8(0x12, static_cast<std::uint8_t>(index)) : op_u16(0x13, index);
}

Bytecode& Bytecode::getstatic(std::string_view owner, std::string_view name, std::string_view descriptor) {
  return op_u16(0xb2, file_->field_ref(owner, name, descriptor));
}

Bytecode& Bytecode::putstatic(std::string_view owner, std::string_view name, std::string_view descriptor) {
  return op_u16(0xb3, file_->field_ref(owner, name, descriptor));
}

Bytecode& Bytecode::invokestatic(std::string_view owner, std::string_view name, std::string_view descriptor) {
  return op_u16(0xb8, file_->method_ref(owner, name, descriptor));
}

Bytecode& Bytecode::invokevirtual(std::string_view owner, std::string_view name, std::string_view descriptor) {
  return op_u16(0xb6, file_->method_ref(owner, name, descriptor));
}

Bytecode& Bytecode::invokespecial(std::string_view owner, std::string_view name, std::string_view descriptor) {
  return op_u16(0xb7, file_->method_ref(owner, name, descriptor));
}

Bytecode& Bytecode::new_object(std::string_view class_name) { return op_u16(0xbb, file_->class_ref(class_name)); }

Bytecode& Bytecode::invokedynamic(std::uint16_t index) {
  op_u16(0xba, index);
  // The instruction has four operand bytes, and the format requires the two after the index to be
  // zero.
  put_u16(bytes_, 0);
  return *this;
}

}  // namespace loam::testing
