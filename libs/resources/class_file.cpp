/*
 * Parses compiled class bytes into small structures, then recognises a few fixed shapes in the
 * stored bytecode, such as a lambda that builds one block. Both parsers move front to back through
 * a bounds-checked ClassCursor and read the constant pool first, because later sections name their
 * text, classes and members by pool index. The registry parser keeps the pool, bootstrap methods
 * and selected code in a ClassFile, which the decoding and lambda functions then query; the entity
 * parser copies out what it needs and drops its pool. Malformed data comes back as an error,
 * whereas sound bytecode of another shape mostly gives an empty result, so callers must tell the
 * two apart.
 */
#include "resources/class_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "core/utf8.h"

namespace loam::class_file {

namespace {

using Kind = ConstantEntry::Kind;

constexpr std::uint32_t kMagic = 0xCAFEBABE;
constexpr std::uint64_t kHeaderSize = 10;  // magic, versions, constant-pool count
// Three access bits combined: public 0x0001, static 0x0008 and final 0x0010.
constexpr std::uint16_t kPublicStaticFinal = 0x0019;
// Method handle reference kinds: 6 calls a static method, 8 creates an object and runs its
// constructor.
constexpr std::uint8_t kInvokeStaticHandle = 6;
constexpr std::uint8_t kNewInvokeSpecialHandle = 8;

constexpr std::string_view kEntityTypeDescriptor = "Lnet/voxelmoor/world/entity/EntityType;";
constexpr std::string_view kCollisionMethod = "canBeCollidedWith";
constexpr std::string_view kCollisionDescriptor = "(Lnet/voxelmoor/world/entity/Entity;)Z";

// Call-site descriptors are compared as whole text. The empty parameter list matters: a lambda
// that captures variables takes them as call-site parameters, so it does not match.
constexpr std::string_view kFunctionFactory = "()Ltarn/util/function/Function;";
constexpr std::string_view kSupplierFactory = "()Ltarn/util/function/Supplier;";
constexpr std::string_view kMetafactoryOwner = "tarn/lang/invoke/LambdaMetafactory";
constexpr std::string_view kMetafactoryName = "metafactory";
constexpr std::string_view kConstructorDescriptor =
    "(Lnet/voxelmoor/world/level/block/state/BlockBehaviour$Properties;)V";

// The view borrows the bytes, so it must not outlive them.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Messages that the two parsers word differently.
struct PoolMessages {
  std::string_view overflow;
  std::string_view empty_pool;
  std::string_view unknown_tag;  // format with the tag in decimal
  std::string_view wide_in_last_slot;
};

constexpr PoolMessages kRegistryMessages{kRegistryOverflow, "empty constant pool", "unsupported constant tag {}",
                                         "invalid constant pool"};
constexpr PoolMessages kEntityMessages{kEntityOverflow, "invalid constant pool length",
                                       "unsupported class constant tag {}", "invalid wide constant"};

// Magic and the 10-byte minimum, then the pool. Leaves the cursor after the pool.
Result<std::vector<ConstantEntry>> read_header_and_pool(ClassCursor& cursor, std::span<const std::uint8_t> bytes,
                                                        const PoolMessages& messages) {
  // The magic is tested before the full header size, so a five-byte input reports a bad magic if
  // its first four bytes are wrong and truncation only if they are right.
  if (bytes.size() < 4) return fail("truncated class");
  if (LOAM_TRY(cursor.read_u32()) != kMagic) return fail("invalid class magic");
  if (bytes.size() < kHeaderSize) return fail("truncated class");
  LOAM_TRY(cursor.skip(4));  // minor and major version
  const std::uint16_t count = LOAM_TRY(cursor.read_u16());
  // The stored count is one more than the highest index, since slot 0 is reserved. A count of 1 is
  // therefore a pool without entries, and 0 cannot occur in a valid class.
  if (count == 0) return fail(std::string(messages.empty_pool));

  // The vector has a place for every index, including slot 0 and the second half of wide
  // constants, so a pool index from the file can be used directly. Slot 0 is never filled, so a
  // reference to 0 does not resolve to an entry.
  std::vector<ConstantEntry> pool(count);
  for (std::uint32_t slot = 1; slot < count; ++slot) {
    ConstantEntry& entry = pool[slot];
    const std::uint8_t tag = LOAM_TRY(cursor.read_u8());
    switch (tag) {
      case 1: {
        const std::uint16_t length = LOAM_TRY(cursor.read_u16());
        entry.kind = Kind::Utf8;
        // The raw bytes are copied without a UTF-8 check. Validation waits until the text is used,
        // so an odd string that nobody looks up does not fail the whole class.
        entry.utf8 = std::string(as_text(LOAM_TRY(cursor.take(length))));
        break;
      }
      // Constants that nothing here looks up are skipped but still take their slot; dropping one
      // would shift every later index.
      case 3:
      case 4: LOAM_TRY(cursor.skip(4)); break;
      case 5:
      case 6:
        // An eight-byte constant takes two slots. With a count of 5 the slots are 1 to 4: one
        // starting in slot 3 also covers 4, but one starting in slot 4 would need slot 5 and is
        // refused.
        if (slot + 1 >= count) return fail(std::string(messages.wide_in_last_slot));
        LOAM_TRY(cursor.skip(8));
        ++slot;  // the next slot stays Other
        break;
      case 7:
        entry.kind = Kind::Class;
        entry.first = LOAM_TRY(cursor.read_u16());
        break;
      case 8:
        entry.kind = Kind::String;
        entry.first = LOAM_TRY(cursor.read_u16());
        break;
      // Field, method and interface method references share one kind, so member_ref cannot say
      // which of them it resolved.
      case 9:
      case 10:
      case 11:
        entry.kind = Kind::MemberRef;
        entry.first = LOAM_TRY(cursor.read_u16());
        entry.second = LOAM_TRY(cursor.read_u16());
        break;
      case 12:
        entry.kind = Kind::NameAndType;
        entry.first = LOAM_TRY(cursor.read_u16());
        entry.second = LOAM_TRY(cursor.read_u16());
        break;
      case 15:
        entry.kind = Kind::MethodHandle;
        entry.reference_kind = LOAM_TRY(cursor.read_u8());
        entry.first = LOAM_TRY(cursor.read_u16());
        break;
      case 16: LOAM_TRY(cursor.skip(2)); break;
      case 17: LOAM_TRY(cursor.skip(4)); break;
      case 18:
        entry.kind = Kind::InvokeDynamic;
        // This is an index into the bootstrap method table, not into the pool; only the second
        // number is a pool index.
        entry.first = LOAM_TRY(cursor.read_u16());
        entry.second = LOAM_TRY(cursor.read_u16());
        break;
      case 19:
      case 20: LOAM_TRY(cursor.skip(2)); break;
      default: return std::unexpected(Error::msg(fmt::format(fmt::runtime(messages.unknown_tag), tag)));
    }
  }
  return pool;
}

// Every pool lookup goes through this check of range and kind, so an index from the file can
// neither run past the pool nor be read as another sort of entry. The pointer stays valid only as
// long as the pool's storage.
const ConstantEntry* entry_at(std::span<const ConstantEntry> pool, std::uint16_t index, Kind kind) {
  if (index >= pool.size() || pool[index].kind != kind) return nullptr;
  return &pool[index];
}

// A Utf8 entry's text, or `message` when the index does not name one.
Result<std::string_view> utf8_or(std::span<const ConstantEntry> pool, std::uint16_t index, std::string_view message) {
  const ConstantEntry* entry = entry_at(pool, index, Kind::Utf8);
  if (!entry) return fail(std::string(message));
  // Text that is present but badly encoded fails with the decoder's own error, not with `message`.
  return decode_utf8(entry->utf8);
}

// Skips `count` attributes: u16 name, u32 length, body.
Result<void> skip_attributes(ClassCursor& cursor) {
  const std::uint16_t count = LOAM_TRY(cursor.read_u16());
  for (std::uint32_t i = 0; i < count; ++i) {
    LOAM_TRY(cursor.skip(2));
    // The inner read consumes the length field first, then the skip passes the body. The length is
    // only compared with the bytes left, so a huge value fails without allocating anything.
    LOAM_TRY(cursor.skip(LOAM_TRY(cursor.read_u32())));
  }
  return {};
}

// The code bytes of a Code attribute; exception table and nested attributes are ignored.
Result<std::vector<std::uint8_t>> code_of(const ClassCursor& outer, std::span<const std::uint8_t> attribute) {
  // The cursor covers this attribute alone, so a code length that runs past the attribute fails
  // even when the class has more bytes after it.
  ClassCursor cursor = outer.over(attribute);
  LOAM_TRY(cursor.skip(4));  // max stack, max locals
  const std::uint32_t length = LOAM_TRY(cursor.read_u32());
  const auto code = LOAM_TRY(cursor.take(length));
  // The code is copied so that the parsed class does not depend on the caller's input buffer.
  return std::vector<std::uint8_t>(code.begin(), code.end());
}

Result<std::vector<BootstrapMethod>> read_bootstrap_methods(const ClassCursor& outer,
                                                            std::span<const std::uint8_t> attribute) {
  ClassCursor cursor = outer.over(attribute);
  const std::uint16_t count = LOAM_TRY(cursor.read_u16());
  // The table is sized before its entries are read, but a 16-bit count limits it to 65535
  // elements, and missing bytes fail at the first read.
  std::vector<BootstrapMethod> methods(count);
  for (BootstrapMethod& method : methods) {
    method.method_handle = LOAM_TRY(cursor.read_u16());
    const std::uint16_t arguments = LOAM_TRY(cursor.read_u16());
    method.arguments.resize(arguments);
    for (std::uint16_t& argument : method.arguments) argument = LOAM_TRY(cursor.read_u16());
  }
  // The entries must fill the attribute exactly. One method with three arguments needs 2 bytes for
  // the count, 2 for the handle, 2 for the argument count and 6 for the arguments, 12 in total.
  if (!cursor.at_end()) return fail("invalid bootstrap methods length");
  return methods;
}

}  // namespace

// Lookup used by the entity parser. It differs from utf8_at in its error text and in adding
// context to a decoding failure; the returned view points into the pool.
Result<std::string_view> utf8_ref(std::span<const ConstantEntry> pool, std::uint16_t index) {
  const ConstantEntry* entry = entry_at(pool, index, Kind::Utf8);
  if (!entry) return fail("invalid class UTF-8 reference");
  auto text = decode_utf8(entry->utf8);
  if (!text) return std::unexpected(std::move(text).error().context("class identifier is not UTF-8"));
  return *text;
}

// Follows a Class entry to the Utf8 entry holding its name. It returns an owned string because the
// entity parser's pool is local and gone when the result is used.
Result<std::string> class_utf8_ref(std::span<const ConstantEntry> pool, std::uint16_t index) {
  const ConstantEntry* entry = entry_at(pool, index, Kind::Class);
  if (!entry) return fail("invalid class reference");
  return std::string(LOAM_TRY(utf8_ref(pool, entry->first)));
}

// All reads and skips pass through here. The position changes only after both checks succeed: with
// 10 bytes, position 8 and count 4, the end would be 12, so the call fails and the position stays
// 8. The first check keeps the sum from wrapping round to a small value that would pass the
// second.
Result<std::uint64_t> ClassCursor::advance(std::uint64_t count) {
  if (count > std::numeric_limits<std::uint64_t>::max() - position_) return fail(std::string(overflow_message_));
  const std::uint64_t end = position_ + count;
  if (end > bytes_.size()) return fail("truncated class");
  const std::uint64_t start = position_;
  position_ = end;
  return start;
}

Result<std::uint8_t> ClassCursor::read_u8() { return bytes_[LOAM_TRY(advance(1))]; }

// Class files store numbers with the high byte first: bytes 0x01 0x2C give 0x012C, which is 300.
Result<std::uint16_t> ClassCursor::read_u16() {
  const std::uint64_t at = LOAM_TRY(advance(2));
  return static_cast<std::uint16_t>(bytes_[at] << 8 | bytes_[at + 1]);
}

// Each byte is widened to 32 unsigned bits before shifting; as a promoted int, a top byte of 0x80
// or more would be shifted into the sign bit.
Result<std::uint32_t> ClassCursor::read_u32() {
  const std::uint64_t at = LOAM_TRY(advance(4));
  return std::uint32_t{bytes_[at]} << 24 | std::uint32_t{bytes_[at + 1]} << 16 | std::uint32_t{bytes_[at + 2]} << 8 |
         std::uint32_t{bytes_[at + 3]};
}

// Returns a window onto the input without copying, so whoever keeps the bytes longer than the
// input must copy them.
Result<std::span<const std::uint8_t>> ClassCursor::take(std::uint64_t count) {
  const std::uint64_t at = LOAM_TRY(advance(count));
  return bytes_.subspan(at, count);
}

Result<void> ClassCursor::skip(std::uint64_t count) {
  LOAM_TRY(advance(count));
  return {};
}

// Only validates: on success the same view is handed back, still borrowing the caller's storage.
Result<std::string_view> decode_utf8(std::string_view bytes) {
  if (const auto at = utf8_error_offset(bytes)) return fail(fmt::format("invalid UTF-8 sequence at byte {}", *at));
  return bytes;
}

// Counterpart of class_utf8_ref for the registry side: it returns a view into the pool, and a bad
// name index has its own message.
Result<std::string_view> class_name_ref(std::span<const ConstantEntry> pool, std::uint16_t index) {
  const ConstantEntry* entry = entry_at(pool, index, Kind::Class);
  if (!entry) return fail("invalid class reference");
  return utf8_or(pool, entry->first, "invalid class name");
}

Result<std::string_view> utf8_at(std::span<const ConstantEntry> pool, std::uint16_t index) {
  return utf8_or(pool, index, "invalid UTF-8 reference");
}

// Resolves a member in two branches: its first index leads to the owner's Class entry and on to
// the owner's name, its second to a NameAndType entry and on to the name and descriptor. Each hop
// checks the entry's kind, so a wrong index fails instead of picking up unrelated text.
Result<MemberRef> member_ref(const ClassFile& file, std::uint16_t index) {
  const std::span<const ConstantEntry> pool = file.constants;
  const ConstantEntry* member = entry_at(pool, index, Kind::MemberRef);
  if (!member) return fail("invalid member reference");
  const ConstantEntry* owner = entry_at(pool, member->first, Kind::Class);
  if (!owner) return fail("invalid owner reference");
  const ConstantEntry* name_and_type = entry_at(pool, member->second, Kind::NameAndType);
  if (!name_and_type) return fail("invalid name/type reference");
  MemberRef ref;
  ref.owner = LOAM_TRY(utf8_at(pool, owner->first));
  ref.name = LOAM_TRY(utf8_at(pool, name_and_type->first));
  ref.descriptor = LOAM_TRY(utf8_at(pool, name_and_type->second));
  return ref;
}

// Compares name and descriptor together, so overloads count as different methods. Only methods
// declared in this class are found, not inherited ones.
bool has_method(const ClassFile& file, std::string_view name, std::string_view descriptor) {
  return file.methods.contains(std::pair{name, descriptor});
}

// Keeps method code only for the class initializer and the block factory lambdas; other bodies are
// stepped over. The sections must be read in file order, since each one's start is known only once
// the previous one has been consumed.
Result<ClassFile> parse_for_registry(std::span<const std::uint8_t> bytes) {
  ClassCursor cursor(bytes, kRegistryOverflow);
  ClassFile file;
  file.constants = LOAM_TRY(read_header_and_pool(cursor, bytes, kRegistryMessages));
  const std::span<const ConstantEntry> pool = file.constants;

  LOAM_TRY(cursor.skip(2));  // access flags
  file.name = std::string(LOAM_TRY(class_name_ref(pool, LOAM_TRY(cursor.read_u16()))));
  // Index 0 means there is no superclass, which leaves super_name as it was constructed.
  if (const std::uint16_t super = LOAM_TRY(cursor.read_u16()); super != 0) {
    file.super_name = std::string(LOAM_TRY(class_name_ref(pool, super)));
  }
  const std::uint16_t interfaces = LOAM_TRY(cursor.read_u16());
  file.interfaces.reserve(interfaces);
  for (std::uint32_t i = 0; i < interfaces; ++i) {
    file.interfaces.emplace_back(LOAM_TRY(class_name_ref(pool, LOAM_TRY(cursor.read_u16()))));
  }

  const std::uint16_t fields = LOAM_TRY(cursor.read_u16());
  for (std::uint32_t i = 0; i < fields; ++i) {
    // Access flags, name index and descriptor index, two bytes each.
    LOAM_TRY(cursor.skip(6));
    LOAM_TRY(skip_attributes(cursor));
  }

  const std::uint16_t methods = LOAM_TRY(cursor.read_u16());
  for (std::uint32_t i = 0; i < methods; ++i) {
    LOAM_TRY(cursor.skip(2));
    const std::uint16_t name_index = LOAM_TRY(cursor.read_u16());
    const std::uint16_t descriptor_index = LOAM_TRY(cursor.read_u16());
    const ConstantEntry* name_entry = entry_at(pool, name_index, Kind::Utf8);
    if (!name_entry) return fail("invalid method name");
    const ConstantEntry* descriptor_entry = entry_at(pool, descriptor_index, Kind::Utf8);
    if (!descriptor_entry) return fail("invalid method descriptor");
    const std::string_view name = LOAM_TRY(decode_utf8(name_entry->utf8));
    const std::string_view descriptor = LOAM_TRY(decode_utf8(descriptor_entry->utf8));
    // The set refuses an equal name and descriptor pair, which makes the insertion itself the
    // duplicate check. Overloads with different descriptors pass.
    if (!file.methods.emplace(std::string(name), std::string(descriptor)).second) {
      return fail("duplicate class method");
    }
    const bool is_initializer = name == "<clinit>";
    // Both the name prefix and the descriptor must match, so other generated lambdas do not get
    // their code stored.
    const bool is_factory_lambda = name.starts_with(kBlockFactoryLambdaPrefix) && descriptor == kBlockFactoryDescriptor;

    const std::uint16_t attributes = LOAM_TRY(cursor.read_u16());
    for (std::uint32_t a = 0; a < attributes; ++a) {
      const std::uint16_t attribute_name = LOAM_TRY(cursor.read_u16());
      const std::uint32_t length = LOAM_TRY(cursor.read_u32());
      // Taking the body moves the cursor to the next attribute before the name is looked at, so
      // the `continue` below cannot leave it in the middle of one.
      const auto body = LOAM_TRY(cursor.take(length));
      const ConstantEntry* attribute_entry = entry_at(pool, attribute_name, Kind::Utf8);
      if (!attribute_entry) return fail("invalid attribute name");
      if (attribute_entry->utf8 != "Code" || (!is_initializer && !is_factory_lambda)) continue;
      auto code = LOAM_TRY(code_of(cursor, body));
      if (is_initializer) {
        // Set already if one initializer carries two Code attributes, or if a second `<clinit>`
        // with another descriptor has code.
        if (file.initializer) return fail("duplicate class initializer");
        file.initializer = std::move(code);
      } else if (!file.block_factory_lambdas.emplace(std::string(name), std::move(code)).second) {
        // The map is keyed by name alone. That is enough because stored lambdas share one
        // descriptor and equal methods were refused above, so a clash means two Code attributes on
        // one method.
        return fail("duplicate block factory lambda");
      }
    }
  }

  bool seen_bootstrap = false;
  const std::uint16_t attributes = LOAM_TRY(cursor.read_u16());
  for (std::uint32_t a = 0; a < attributes; ++a) {
    const std::uint16_t attribute_name = LOAM_TRY(cursor.read_u16());
    const std::uint32_t length = LOAM_TRY(cursor.read_u32());
    const auto body = LOAM_TRY(cursor.take(length));
    const ConstantEntry* attribute_entry = entry_at(pool, attribute_name, Kind::Utf8);
    // Unlike a method attribute, a class attribute whose name index is bad is passed over rather
    // than refused.
    if (!attribute_entry || attribute_entry->utf8 != "BootstrapMethods") continue;
    if (seen_bootstrap) return fail("duplicate bootstrap methods");
    seen_bootstrap = true;
    file.bootstrap_methods = LOAM_TRY(read_bootstrap_methods(cursor, body));
  }

  // Leftover bytes mean the sections did not line up with the file, so the result is refused even
  // though each read succeeded.
  if (!cursor.at_end()) return fail("trailing class bytes");
  return file;
}

// Everything kept in the result is copied out of the local pool. With `collect_entity_fields`
// false, fields are skipped and entity_type_fields stays as constructed, while the search for the
// collision method still runs.
Result<EntityClassFile> parse_with_signature(std::span<const std::uint8_t> bytes, bool collect_entity_fields) {
  ClassCursor cursor(bytes, kEntityOverflow);
  const std::vector<ConstantEntry> pool = LOAM_TRY(read_header_and_pool(cursor, bytes, kEntityMessages));
  EntityClassFile file;

  LOAM_TRY(cursor.skip(2));
  file.name = LOAM_TRY(class_utf8_ref(pool, LOAM_TRY(cursor.read_u16())));
  if (const std::uint16_t super = LOAM_TRY(cursor.read_u16()); super != 0) {
    file.super_name = LOAM_TRY(class_utf8_ref(pool, super));
  }
  // Interfaces are not kept; each is a two-byte index, so three of them skip 6 bytes.
  LOAM_TRY(cursor.skip(std::uint64_t{LOAM_TRY(cursor.read_u16())} * 2));

  const std::uint16_t fields = LOAM_TRY(cursor.read_u16());
  for (std::uint32_t i = 0; i < fields; ++i) {
    const std::uint16_t access = LOAM_TRY(cursor.read_u16());
    const std::uint16_t name_index = LOAM_TRY(cursor.read_u16());
    const std::uint16_t descriptor_index = LOAM_TRY(cursor.read_u16());
    bool entity_type_field = false;
    if (collect_entity_fields) {
      // The descriptor is resolved only when fields are collected, so a bad descriptor index goes
      // unreported otherwise.
      const std::string_view descriptor = LOAM_TRY(utf8_ref(pool, descriptor_index));
      // All three access bits must be set, and further ones are allowed: 0x4019 passes, while
      // 0x0018 fails because it is not public.
      entity_type_field = descriptor == kEntityTypeDescriptor && (access & kPublicStaticFinal) == kPublicStaticFinal;
    }
    if (!entity_type_field) {
      LOAM_TRY(skip_attributes(cursor));
      continue;
    }
    std::optional<std::string> signature;
    const std::uint16_t attributes = LOAM_TRY(cursor.read_u16());
    for (std::uint32_t a = 0; a < attributes; ++a) {
      const std::string_view attribute_name = LOAM_TRY(utf8_ref(pool, LOAM_TRY(cursor.read_u16())));
      const std::uint32_t length = LOAM_TRY(cursor.read_u32());
      if (attribute_name != "Signature") {
        LOAM_TRY(cursor.skip(length));
        continue;
      }
      // The body of a Signature attribute is a single pool index, hence exactly two bytes, and a
      // field may have at most one.
      if (length != 2 || signature) return fail("invalid class signature attribute");
      signature = std::string(LOAM_TRY(utf8_ref(pool, LOAM_TRY(cursor.read_u16()))));
    }
    // A field without a Signature attribute is still recorded, with an empty signature.
    file.entity_type_fields.push_back({std::string(LOAM_TRY(utf8_ref(pool, name_index))), std::move(signature)});
  }

  const std::uint16_t methods = LOAM_TRY(cursor.read_u16());
  for (std::uint32_t i = 0; i < methods; ++i) {
    LOAM_TRY(cursor.skip(2));
    const std::uint16_t name_index = LOAM_TRY(cursor.read_u16());
    const std::uint16_t descriptor_index = LOAM_TRY(cursor.read_u16());
    // Names and descriptors are resolved for every method, even after the match is found, so a
    // broken reference in a later one still fails the parse.
    const std::string_view name = LOAM_TRY(utf8_ref(pool, name_index));
    const std::string_view descriptor = LOAM_TRY(utf8_ref(pool, descriptor_index));
    if (name == kCollisionMethod && descriptor == kCollisionDescriptor) file.defines_collision = true;
    LOAM_TRY(skip_attributes(cursor));
  }

  LOAM_TRY(skip_attributes(cursor));
  if (!cursor.at_end()) return fail("trailing class bytes");
  return file;
}

// Turns the stored initializer into a flat instruction list. The accepted opcodes include no
// branch, so a reader can follow the list in order without tracking jump targets.
Result<std::vector<Instruction>> decode_initializer(const ClassFile& file) {
  if (!file.initializer) return fail("missing class initializer");
  const std::vector<std::uint8_t>& code = *file.initializer;
  ClassCursor cursor(code, kRegistryOverflow);
  std::vector<Instruction> out;
  while (!cursor.at_end()) {
    const std::uint8_t opcode = LOAM_TRY(cursor.read_u8());
    Instruction instruction{opcode, std::nullopt};
    switch (opcode) {
      case 0x03:
      case 0x04:
      case 0x05:
      case 0x06:
      case 0x07:
      case 0x08:
      case 0x0b:
      case 0x0c:
      case 0x0d:
      case op::kAastore:
      case op::kDup:
      case op::kReturn: break;
      // The literal's bytes are passed over and not recorded: the operand stays empty, so the list
      // shows that a number was pushed but not which one.
      case op::kBipush: LOAM_TRY(cursor.skip(1)); break;
      case op::kSipush: LOAM_TRY(cursor.skip(2)); break;
      // The short form has a one-byte pool index and the wide form below a two-byte one; both end
      // up in the same operand field.
      case op::kLdc: instruction.operand = LOAM_TRY(cursor.read_u8()); break;
      case op::kLdcW:
      case op::kGetstatic:
      case op::kPutstatic:
      case op::kGetfield:
      case op::kPutfield:
      case op::kInvokevirtual:
      case op::kInvokespecial:
      case op::kInvokestatic:
      case op::kNew:
      case op::kAnewarray: instruction.operand = LOAM_TRY(cursor.read_u16()); break;
      case op::kInvokedynamic:
        instruction.operand = LOAM_TRY(cursor.read_u16());
        // Two bytes after the call-site index are reserved and must be zero.
        if (LOAM_TRY(cursor.read_u16()) != 0) return fail("invalid invokedynamic");
        break;
      // Decoding cannot go on past an unknown opcode: its operand length is unknown, so operand
      // bytes would be taken for instructions.
      default: return fail(fmt::format("unsupported initializer opcode 0x{:x}", opcode));
    }
    out.push_back(instruction);
  }
  // The emptiness test must come first, as back() on an empty vector is undefined.
  if (out.empty() || out.back().opcode != op::kReturn) return fail("initializer does not return");
  return out;
}

// Gives no value when the index names something other than a string, since the same load
// instructions also push numbers and classes. A String entry whose text cannot be resolved is an
// error instead.
Result<std::optional<std::string_view>> string_literal(const ClassFile& file, std::uint16_t index) {
  const ConstantEntry* entry = entry_at(file.constants, index, Kind::String);
  if (!entry) return std::optional<std::string_view>();
  return std::optional<std::string_view>(LOAM_TRY(utf8_at(file.constants, entry->first)));
}

namespace {

// Steps shared by the function and supplier factories: the call site's descriptor, then a
// LambdaMetafactory bootstrap with three arguments. Gives the bootstrap, or none when the shape differs.
struct IndyMessages {
  std::string_view not_indy;
  std::string_view bad_signature;
  std::string_view missing_bootstrap;
};

Result<const BootstrapMethod*> metafactory_bootstrap(const ClassFile& file, std::uint16_t index,
                                                     std::string_view factory_descriptor,
                                                     const IndyMessages& messages) {
  const ConstantEntry* indy = entry_at(file.constants, index, Kind::InvokeDynamic);
  if (!indy) return fail(std::string(messages.not_indy));
  const ConstantEntry* name_and_type = entry_at(file.constants, indy->second, Kind::NameAndType);
  if (!name_and_type) return fail(std::string(messages.bad_signature));
  // Another factory type is a legitimate call site that the caller did not ask for, so it gives
  // null rather than an error.
  if (LOAM_TRY(utf8_at(file.constants, name_and_type->second)) != factory_descriptor) {
    return static_cast<const BootstrapMethod*>(nullptr);
  }
  if (indy->first >= file.bootstrap_methods.size()) return fail(std::string(messages.missing_bootstrap));
  const BootstrapMethod& bootstrap = file.bootstrap_methods[indy->first];
  const ConstantEntry* handle = entry_at(file.constants, bootstrap.method_handle, Kind::MethodHandle);
  if (!handle || handle->reference_kind != kInvokeStaticHandle) return static_cast<const BootstrapMethod*>(nullptr);
  const MemberRef target = LOAM_TRY(member_ref(file, handle->first));
  // The count of three is also what lets block_factory_lambda read arguments[1] without its own
  // bounds check.
  if (target.owner != kMetafactoryOwner || target.name != kMetafactoryName || bootstrap.arguments.size() != 3) {
    return static_cast<const BootstrapMethod*>(nullptr);
  }
  // Points into the file's bootstrap table, so the ClassFile must outlive it and keep that table
  // unchanged.
  return &bootstrap;
}

constexpr std::string_view kLeavesBlock = "net/voxelmoor/world/level/block/LeavesBlock";
constexpr std::string_view kUntintedLeavesBlock = "net/voxelmoor/world/level/block/UntintedParticleLeavesBlock";
constexpr std::string_view kSulfurSpikeBlock = "net/voxelmoor/world/level/block/SulfurSpikeBlock";
constexpr std::string_view kChestBlock = "net/voxelmoor/world/level/block/ChestBlock";

// Static calls a block lambda may make while it builds its constructor's arguments.
bool accepted_static_call(const MemberRef& call, std::string_view constructed) {
  // These number providers are accepted for every block, whereas the calls below are tied to
  // particular leaves classes.
  if (call.name == "of") {
    return (call.owner == "net/voxelmoor/util/valueproviders/ConstantInt" &&
            call.descriptor == "(I)Lnet/voxelmoor/util/valueproviders/ConstantInt;") ||
           (call.owner == "net/voxelmoor/util/valueproviders/UniformInt" &&
            call.descriptor == "(II)Lnet/voxelmoor/util/valueproviders/UniformInt;");
  }
  if (call.name == "noAmbientSound") {
    return call.owner == "net/voxelmoor/world/level/block/sounds/AmbientLeavesBlockSoundPlayer" &&
           call.descriptor == "()Lnet/voxelmoor/world/level/block/sounds/AmbientLeavesBlockSoundPlayer;" &&
           (constructed == kLeavesBlock || constructed == kUntintedLeavesBlock);
  }
  if (call.name == "create") {
    return call.owner == "net/voxelmoor/core/particles/ColorParticleOption" &&
           call.descriptor ==
               "(Lnet/voxelmoor/core/particles/ParticleType;I)Lnet/voxelmoor/core/particles/ColorParticleOption;" &&
           constructed == kUntintedLeavesBlock;
  }
  return false;
}

}  // namespace

// Handles two ways of writing a factory. A lambda has its body in a static method of this class,
// which block_constructor then examines; a direct constructor reference names the block class as
// the owner of `<init>`. Anything else gives an empty BlockFactory.
Result<BlockFactory> block_factory_lambda(const ClassFile& blocks, std::uint16_t index) {
  const BootstrapMethod* bootstrap = LOAM_TRY(metafactory_bootstrap(
      blocks, index, kFunctionFactory,
      {"invalid invokedynamic reference", "invalid invokedynamic signature", "missing bootstrap entry"}));
  if (!bootstrap) return BlockFactory();
  // Of the three metafactory arguments, the second is the handle of the method that implements the
  // lambda; the others describe its type.
  const ConstantEntry* implementation = entry_at(blocks.constants, bootstrap->arguments[1], Kind::MethodHandle);
  if (!implementation) return BlockFactory();
  const MemberRef target = LOAM_TRY(member_ref(blocks, implementation->first));
  // The owner must be this class because only its own lambda bodies were stored during parsing.
  if (implementation->reference_kind == kInvokeStaticHandle && target.owner == blocks.name &&
      target.descriptor == kBlockFactoryDescriptor) {
    return block_constructor(blocks, target.name);
  }
  if (implementation->reference_kind == kNewInvokeSpecialHandle && target.name == "<init>" &&
      target.descriptor == kConstructorDescriptor) {
    return BlockFactory(std::string(target.owner));
  }
  return BlockFactory();
}

// Accepts a body only if it creates an object, duplicates the reference, prepares arguments with
// permitted instructions, runs that class's constructor and returns at once. The stack is not
// simulated; the allowed opcodes and their order decide. The result is the constructed class name,
// or empty for any other shape.
Result<BlockFactory> block_constructor(const ClassFile& blocks, std::string_view lambda_name) {
  const auto found = blocks.block_factory_lambdas.find(std::string(lambda_name));
  if (found == blocks.block_factory_lambdas.end()) return BlockFactory();
  const std::vector<std::uint8_t>& code = found->second;
  if (code.empty()) return fail("truncated class");
  if (code[0] != op::kNew) return BlockFactory();
  if (code.size() < 3) return fail("truncated class");
  // Joins the two index bytes, high byte first: 0x01 and 0x05 give pool index 0x0105, or 261.
  const std::uint16_t class_index = static_cast<std::uint16_t>(code[1] << 8 | code[2]);
  const ConstantEntry* class_entry = entry_at(blocks.constants, class_index, Kind::Class);
  if (!class_entry) return fail("invalid block constructor class");
  const std::string constructed(LOAM_TRY(utf8_at(blocks.constants, class_entry->first)));
  if (code.size() < 4) return fail("truncated class");
  if (code[3] != op::kDup) return BlockFactory();

  ClassCursor cursor(code, kRegistryOverflow);
  // Passes the four bytes checked above: the `new` opcode, its two index bytes and `dup`.
  LOAM_TRY(cursor.skip(4));
  bool constructed_flag = false;
  while (!cursor.at_end()) {
    const std::uint8_t opcode = LOAM_TRY(cursor.read_u8());
    // Once the block's own constructor has run, only the return may follow; a further call could
    // change or replace the object.
    if (constructed_flag && opcode != op::kAreturn) return BlockFactory();
    switch (opcode) {
      case 3:
      case 4:
      case 5:
      case 6:
      case 7:
      case 8:
      case 11:
      case 12:
      case 13:
      case op::kAload0:
      case op::kDup: break;
      case op::kBipush:
      // Pushed values do not affect which class is built, so operands are stepped over without
      // being resolved.
      case op::kLdc: LOAM_TRY(cursor.skip(1)); break;
      case op::kSipush:
      case op::kLdcW:
      case op::kGetstatic:
      case op::kNew: LOAM_TRY(cursor.skip(2)); break;
      case op::kInvokespecial: {
        const MemberRef call = LOAM_TRY(member_ref(blocks, LOAM_TRY(cursor.read_u16())));
        if (call.name != "<init>") return BlockFactory();
        // Arguments may create objects of other classes, whose constructors pass here without
        // setting the flag.
        if (call.owner == constructed) constructed_flag = true;  // a second one is caught by the check above
        break;
      }
      case op::kInvokestatic: {
        const MemberRef call = LOAM_TRY(member_ref(blocks, LOAM_TRY(cursor.read_u16())));
        if (!accepted_static_call(call, constructed)) return BlockFactory();
        break;
      }
      case op::kInvokevirtual: {
        // Instance calls are refused except for this one block class, and there only the exact
        // defaultBlockState call below is allowed.
        if (constructed != kSulfurSpikeBlock) return BlockFactory();
        const MemberRef call = LOAM_TRY(member_ref(blocks, LOAM_TRY(cursor.read_u16())));
        if (call.owner != "net/voxelmoor/world/level/block/Block" || call.name != "defaultBlockState" ||
            call.descriptor != "()Lnet/voxelmoor/world/level/block/state/BlockState;") {
          return BlockFactory();
        }
        break;
      }
      case op::kInvokedynamic: {
        if (constructed != kChestBlock) return BlockFactory();
        const std::uint16_t index = LOAM_TRY(cursor.read_u16());
        if (LOAM_TRY(cursor.read_u16()) != 0) return BlockFactory();
        // Only the supplier's call-site shape is checked; the method it wraps is not examined.
        if (!LOAM_TRY(lambda_supplier(blocks, index))) return BlockFactory();
        break;
      }
      case op::kAreturn:
        // The return must also be the last byte, so code following it makes the body unrecognised.
        if (constructed_flag && cursor.at_end()) return BlockFactory(constructed);
        return BlockFactory();
      default: return BlockFactory();
    }
  }
  // Reached when the code runs out without a return instruction.
  return BlockFactory();
}

// False means a sound call site that is not a plain metafactory supplier; broken references come
// back as errors.
Result<bool> lambda_supplier(const ClassFile& file, std::uint16_t index) {
  const BootstrapMethod* bootstrap = LOAM_TRY(metafactory_bootstrap(
      file, index, kSupplierFactory,
      {"invalid supplier invocation", "invalid supplier signature", "missing supplier bootstrap"}));
  return bootstrap != nullptr;
}

}  // namespace loam::class_file
