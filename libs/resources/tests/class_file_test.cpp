/*
 * Tests two parsers of Java class files, one that keeps what registry analysis needs and one that
 * collects entity fields with their generic signatures, plus the decoder for static initializers.
 * Most inputs come from a builder that emits a well-formed class, into which a test injects one
 * broken index, attribute or constant. Results are compared as exact error strings, since the two
 * parsers word some of the same faults differently. Decoding and member lookup are separate steps
 * that work on an already parsed file, so a class can parse and still fail there.
 */
#include "resources/class_file.h"

#include <gtest/gtest.h>

#include "testing/class_file_builder.h"

namespace loam {
namespace {

using class_file::parse_for_registry;
using class_file::parse_with_signature;
using testing::Bytecode;
using testing::ClassFileBuilder;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kClassFileBlocks = "net/voxelmoor/world/level/block/Blocks";
constexpr std::string_view kClassFileFactory = class_file::kBlockFactoryDescriptor;

// Reduces a parse to one string, "ok" or the error text, so that success and failure fit the same
// comparison.
std::string registry_error(const Bytes& bytes) {
  auto parsed = parse_for_registry(bytes);
  return parsed ? "ok" : parsed.error().to_string();
}

// The same for the entity parser. Collection is on by default because field descriptors and
// signatures are examined only then.
std::string entity_error(const Bytes& bytes, bool collect = true) {
  auto parsed = parse_with_signature(bytes, collect);
  return parsed ? "ok" : parsed.error().to_string();
}

// A header with a chosen constant pool and nothing after it.
Bytes header(std::uint16_t count, Bytes pool) {
  // The pool first and the head in front of it: GCC 12 misjudges the bounds of a vector made from a
  // short list and then grown.
  Bytes out = std::move(pool);
  // Magic, minor version 0, major version 61, then the pool count, high byte first. The count is
  // one more than the number of usable slots, because slot 0 is never used: count 2 announces a
  // single constant.
  out.insert(out.begin(), {0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 61, static_cast<std::uint8_t>(count >> 8),
                           static_cast<std::uint8_t>(count)});
  return out;
}

TEST(ClassFileParse, KeepsNamesInitializerLambdasBootstrapsAndMethods) {
  ClassFileBuilder b(kClassFileBlocks, "tarn/lang/Object");
  b.interface("net/voxelmoor/A").interface("net/voxelmoor/B");
  b.field(testing::kAccPublicStaticFinal, "STONE", "Lnet/voxelmoor/world/level/block/Block;");
  b.clinit(Bytecode(b).return_void());
  // These three bytes are one instruction with no return after it. They are still kept, because
  // lambda bodies are stored raw and not decoded during parsing.
  b.method(testing::kAccStatic, "lambda$static$0", kClassFileFactory, Bytes{0xbb, 0, 1});
  // Nothing follows the prefix here, and the name still counts as a factory lambda.
  b.method(testing::kAccStatic, "lambda$static$", kClassFileFactory, Bytes{0xb0});
  b.method(testing::kAccStatic, "lambda$static$1", "()V", Bytes{0xb1});  // other descriptor: not kept
  b.method(0, "f", "()V").method(0, "f", "(I)V");                        // same name, other descriptor
  // Adds an invokedynamic constant together with its bootstrap entry; that entry is the single one
  // with three arguments checked below. Slot 0 is unusable, hence the assertion that the index is
  // positive.
  const std::uint16_t index = b.lambda("()Ltarn/util/function/Function;", 8, "net/voxelmoor/X", "<init>", "()V");
  ASSERT_GT(index, 0);
  auto file = parse_for_registry(b.build());
  ASSERT_TRUE(file) << file.error().to_string();
  EXPECT_EQ(file->name, kClassFileBlocks);
  EXPECT_EQ(file->super_name, "tarn/lang/Object");
  EXPECT_EQ(file->interfaces, (std::vector<std::string>{"net/voxelmoor/A", "net/voxelmoor/B"}));
  EXPECT_EQ(file->initializer, Bytes{0xb1});
  ASSERT_EQ(file->block_factory_lambdas.size(), 2u);
  EXPECT_EQ(file->block_factory_lambdas.at("lambda$static$0"), (Bytes{0xbb, 0, 1}));
  EXPECT_TRUE(file->block_factory_lambdas.contains("lambda$static$"));
  ASSERT_EQ(file->bootstrap_methods.size(), 1u);
  EXPECT_EQ(file->bootstrap_methods[0].arguments.size(), 3u);
  // Lookup needs name and descriptor to agree, and it also covers methods whose code was not kept,
  // such as the lambda with the other descriptor.
  EXPECT_TRUE(class_file::has_method(*file, "f", "(I)V"));
  EXPECT_TRUE(class_file::has_method(*file, "lambda$static$1", "()V"));
  EXPECT_FALSE(class_file::has_method(*file, "f", "(J)V"));
}

TEST(ClassFileParse, NoSuperClassAndNoInitializer) {
  ClassFileBuilder b("net/voxelmoor/Root", "");
  auto file = parse_for_registry(b.build());
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->super_name);
  EXPECT_FALSE(file->initializer);
  // A class without an initializer parses normally; the absence becomes an error only when
  // decoding is asked for.
  EXPECT_EQ(class_file::decode_initializer(*file).error().to_string(), "missing class initializer");
}

TEST(ClassFileParse, HeaderAndPoolFailuresOfBothParsers) {
  const Bytes valid = ClassFileBuilder("net/voxelmoor/A").build();
  Bytes bad_magic = valid;
  bad_magic[3] = 0xBF;
  Bytes trailing = valid;
  trailing.push_back(0);
  // Count 3 gives slots 1 and 2. Slot 1 holds a Class, and slot 2 starts a long (tag 5), which
  // needs slots 2 and 3, one more than the pool has.
  const Bytes long_last = header(3, {7, 0, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* what;
    Bytes bytes;
    std::string registry, entity;
  };
  // Both parsers read the same bytes. Their messages part only for faults in the pool itself: its
  // count, its tags and the wide constant. Nine bytes are eight of magic and versions plus half of
  // the count. In the row with slot 0 only, the four zero bytes serve as access flags and a class
  // index of 0. The row cut in the pool promises five text bytes and supplies one.
  const std::vector<Case> cases = {
      {"three bytes", {0xCA, 0xFE, 0xBA}, "truncated class", "truncated class"},
      {"bad magic", bad_magic, "invalid class magic", "invalid class magic"},
      {"nine bytes", Bytes(valid.begin(), valid.begin() + 9), "truncated class", "truncated class"},
      {"empty pool", header(0, {}), "empty constant pool", "invalid constant pool length"},
      {"unknown tag", header(2, {2}), "unsupported constant tag 2", "unsupported class constant tag 2"},
      {"tag 21", header(2, {21}), "unsupported constant tag 21", "unsupported class constant tag 21"},
      {"long in last slot", long_last, "invalid constant pool", "invalid wide constant"},
      {"pool of slot 0 only", header(1, {0, 0, 0, 0}), "invalid class reference", "invalid class reference"},
      {"cut in the pool", header(2, {1, 0, 5, 'a'}), "truncated class", "truncated class"},
      {"one trailing byte", trailing, "trailing class bytes", "trailing class bytes"},
      {"cut at the end", Bytes(valid.begin(), valid.end() - 1), "truncated class", "truncated class"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(registry_error(c.bytes), c.registry) << c.what;
    EXPECT_EQ(entity_error(c.bytes), c.entity) << c.what;
  }
}

TEST(ClassFileParse, LongBeforeTheLastSlotFillsIt) {
  ClassFileBuilder b("net/voxelmoor/A");
  // A long takes two slots, and the second must exist in the parsed table too, or the indices of
  // later constants would shift by one. This is the accepted neighbour of the "long in last slot"
  // case above.
  b.long_constant(7);  // the two last slots
  auto file = parse_for_registry(b.build());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->constants.back().kind, class_file::ConstantEntry::Kind::Other);
}

TEST(ClassFileParse, ClassReferenceFailures) {
  {
    ClassFileBuilder b("net/voxelmoor/A");
    b.set_this_index(b.utf8("x"));  // a Utf8, not a Class
    EXPECT_EQ(registry_error(b.build()), "invalid class reference");
  }
  {
    ClassFileBuilder b("net/voxelmoor/A");
    // The reference is a genuine Class entry, so the check of its kind passes and the failure
    // comes one link later, at the name. That is why the text differs from the block before.
    b.set_super_index(b.raw_constant({7, 0, 2}));  // names the Class in slot 2, not a Utf8
    EXPECT_EQ(registry_error(b.build()), "invalid class name");
    EXPECT_EQ(entity_error(b.build()), "invalid class UTF-8 reference");
  }
  {
    ClassFileBuilder b("net/voxelmoor/A");
    // C0 80 is legal in a class file but is an overlong form that strict UTF-8 forbids, so both
    // parsers refuse the name. Narrowing the slot number to one byte works because this pool is
    // far smaller than 256 entries.
    const auto nul = static_cast<std::uint8_t>(b.raw_constant({1, 0, 2, 0xC0, 0x80}));  // modified-UTF-8 NUL
    b.set_this_index(b.raw_constant({7, 0, nul}));
    EXPECT_NE(registry_error(b.build()).find("UTF-8"), std::string::npos);
    EXPECT_TRUE(entity_error(b.build()).starts_with("class identifier is not UTF-8: "));
  }
  {
    ClassFileBuilder b("net/voxelmoor/A");
    // 0x7000 is 28672, far past the end of the pool; it gives the same message as a slot of the
    // wrong kind.
    b.set_this_index(0x7000);
    EXPECT_EQ(registry_error(b.build()), "invalid class reference");
  }
}

TEST(ClassFileParse, MethodFailures) {
  // Applies one edit to a fresh class and returns the registry parser's verdict, so no case can
  // inherit constants or methods from another.
  const auto with = [](auto edit) {
    ClassFileBuilder b("net/voxelmoor/A");
    edit(b);
    return registry_error(b.build());
  };
  EXPECT_EQ(with([](ClassFileBuilder& b) { b.method_raw(0, b.class_ref("x"), b.utf8("()V"), {}); }),
            "invalid method name");
  // Slot 999 does not exist in this small pool. The name is valid, so the descriptor is the first
  // thing to fail.
  EXPECT_EQ(with([](ClassFileBuilder& b) { b.method_raw(0, b.utf8("m"), 999, {}); }), "invalid method descriptor");
  // Name and descriptor together identify a method: this pair collides, while f with ()V and (I)V
  // in the first test does not.
  EXPECT_EQ(with([](ClassFileBuilder& b) { b.method(0, "m", "()V").method(0, "m", "()V"); }), "duplicate class method");
  // Attribute names are resolved even for a method whose code is not kept.
  EXPECT_EQ(with([](ClassFileBuilder& b) {
              b.method_raw(0, b.utf8("m"), b.utf8("()V"), {{999, {}}});
            }),
            "invalid attribute name");
  // The method appears once but carries two Code attributes, which would leave the choice of body
  // ambiguous. The lambda case below follows the same rule with its own message.
  EXPECT_EQ(with([](ClassFileBuilder& b) {
              b.method_raw(8, b.utf8("<clinit>"), b.utf8("()V"), {b.code_attribute({0xb1}), b.code_attribute({0xb1})});
            }),
            "duplicate class initializer");
  EXPECT_EQ(with([](ClassFileBuilder& b) {
              b.method_raw(8, b.utf8("lambda$static$2"), b.utf8(kClassFileFactory),
                           {b.code_attribute({0xb0}), b.code_attribute({0xb0})});
            }),
            "duplicate block factory lambda");
  // A Code attribute cut short inside a kept method fails; in any other method it is never looked at.
  EXPECT_EQ(with([](ClassFileBuilder& b) {
              b.method_raw(8, b.utf8("<clinit>"), b.utf8("()V"), {{b.utf8("Code"), {0}}});
            }),
            "truncated class");
  EXPECT_EQ(with([](ClassFileBuilder& b) {
              b.method_raw(8, b.utf8("other"), b.utf8("()V"), {{b.utf8("Code"), {0}}});
            }),
            "ok");
  // The prefix matches but the descriptor is not the factory one, so this method is not kept and
  // its cut Code attribute goes unread.
  EXPECT_EQ(with([](ClassFileBuilder& b) {
              b.method_raw(8, b.utf8("lambda$static$3"), b.utf8("()V"), {{b.utf8("Code"), {0}}});
            }),
            "ok");
}

TEST(ClassFileParse, BootstrapAttributeFailures) {
  ClassFileBuilder b("net/voxelmoor/A");
  // The name is added before the copies are made, so the same index is valid in each of them.
  const std::uint16_t name = b.utf8("BootstrapMethods");
  ClassFileBuilder twice = b;
  // Two zero bytes are a complete table with no entries; each attribute is fine alone and only the
  // repetition is wrong.
  twice.class_attribute({name, {0, 0}}).class_attribute({name, {0, 0}});
  EXPECT_EQ(registry_error(twice.build()), "duplicate bootstrap methods");
  ClassFileBuilder longer = b;
  // The count of zero uses two bytes and leaves a third unread, so the declared length and the
  // content disagree.
  longer.class_attribute({name, {0, 0, 0}});
  EXPECT_EQ(registry_error(longer.build()), "invalid bootstrap methods length");
  ClassFileBuilder shorter = b;
  // Announces one entry and gives its method handle index, then ends where the argument count
  // should be.
  shorter.class_attribute({name, {0, 1, 0, 1}});
  EXPECT_EQ(registry_error(shorter.build()), "truncated class");
  ClassFileBuilder unnamed = b;
  unnamed.class_attribute({999, {1, 2, 3}});  // skipped, even with an invalid name
  EXPECT_EQ(registry_error(unnamed.build()), "ok");
}

TEST(ClassFileMemberRef, ChecksEachLinkInOrder) {
  ClassFileBuilder b("net/voxelmoor/A");
  const std::uint16_t good = b.field_ref("net/voxelmoor/B", "F", "I");
  const std::uint16_t utf = b.utf8("x");
  const std::uint16_t cls = b.class_ref("net/voxelmoor/B");
  const std::uint16_t nat = b.name_and_type("F", "I");
  // Tag 9 is a field reference: two bytes for the owner slot, two for the name-and-type slot. The
  // owner here is plain text instead of a Class, while the second link is good.
  const std::uint16_t bad_owner =
      b.raw_constant({9, 0, static_cast<std::uint8_t>(utf), 0, static_cast<std::uint8_t>(nat)});
  // Now the owner is good and the second link points at a Class, so the check gets one step
  // further.
  const std::uint16_t bad_nat =
      b.raw_constant({9, 0, static_cast<std::uint8_t>(cls), 0, static_cast<std::uint8_t>(cls)});
  // Both outer links are good. The fault is inside the name-and-type entry (tag 12), whose name
  // slot holds a Class instead of text.
  const std::uint16_t bad_name =
      b.raw_constant({9, 0, static_cast<std::uint8_t>(cls), 0,
                      static_cast<std::uint8_t>(
                          b.raw_constant({12, 0, static_cast<std::uint8_t>(cls), 0, static_cast<std::uint8_t>(utf)}))});
  // Parsing succeeds with these broken entries in the pool, because their links are followed only
  // when member_ref asks for them.
  auto file = parse_for_registry(b.build());
  ASSERT_TRUE(file);
  auto ref = class_file::member_ref(*file, good);
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->owner, "net/voxelmoor/B");
  EXPECT_EQ(ref->name, "F");
  EXPECT_EQ(ref->descriptor, "I");
  EXPECT_EQ(class_file::member_ref(*file, utf).error().message(), "invalid member reference");
  // An index past the pool is treated like a constant of the wrong kind.
  EXPECT_EQ(class_file::member_ref(*file, 60000).error().message(), "invalid member reference");
  EXPECT_EQ(class_file::member_ref(*file, bad_owner).error().message(), "invalid owner reference");
  EXPECT_EQ(class_file::member_ref(*file, bad_nat).error().message(), "invalid name/type reference");
  EXPECT_EQ(class_file::member_ref(*file, bad_name).error().message(), "invalid UTF-8 reference");
}

TEST(ClassFileEntity, CollectsPublicStaticFinalEntityTypeFieldsWithSignatures) {
  constexpr std::string_view kType = "Lnet/voxelmoor/world/entity/EntityType;";
  ClassFileBuilder b("net/voxelmoor/world/entity/EntityTypes");
  b.interface("net/voxelmoor/I");
  b.field(testing::kAccPublicStaticFinal, "ZOMBIE", kType, "Lnet/voxelmoor/world/entity/EntityType<LZ;>;");
  b.field(testing::kAccPublicStaticFinal, "PIG", kType);
  // Static and final with the right descriptor, so the missing public flag alone excludes it.
  b.field(testing::kAccStatic | 0x0010, "HIDDEN", kType, "x");  // not public
  // Has all the flags but another descriptor, and is left out for that.
  b.field(testing::kAccPublicStaticFinal, "OTHER", "I", "x");
  // A method with this name and descriptor is what sets defines_collision.
  b.method(1, "canBeCollidedWith", "(Lnet/voxelmoor/world/entity/Entity;)Z");
  auto file = parse_with_signature(b.build(), true);
  ASSERT_TRUE(file) << file.error().to_string();
  EXPECT_EQ(file->name, "net/voxelmoor/world/entity/EntityTypes");
  EXPECT_EQ(file->super_name, "tarn/lang/Object");
  ASSERT_EQ(file->entity_type_fields.size(), 2u);
  EXPECT_EQ(file->entity_type_fields[0].name, "ZOMBIE");
  EXPECT_EQ(file->entity_type_fields[0].signature, "Lnet/voxelmoor/world/entity/EntityType<LZ;>;");
  EXPECT_EQ(file->entity_type_fields[1].name, "PIG");
  // A missing Signature attribute is no error: the field is collected with an empty optional.
  EXPECT_FALSE(file->entity_type_fields[1].signature);
  EXPECT_TRUE(file->defines_collision);

  // The same bytes still parse with collection off; the field list just stays empty.
  auto uncollected = parse_with_signature(b.build(), false);
  ASSERT_TRUE(uncollected);
  EXPECT_TRUE(uncollected->entity_type_fields.empty());
}

TEST(ClassFileEntity, FieldFailuresDependOnTheCollectFlag) {
  constexpr std::string_view kType = "Lnet/voxelmoor/world/entity/EntityType;";
  {
    ClassFileBuilder b("net/voxelmoor/world/entity/EntityTypes");
    // Descriptor slot 999 does not exist. With collection off it is never resolved, so the class
    // passes; with it on, the lookup fails.
    b.field_raw(testing::kAccPublicStaticFinal, b.utf8("F"), 999, {});
    EXPECT_EQ(entity_error(b.build(), false), "ok");
    EXPECT_EQ(entity_error(b.build(), true), "invalid class UTF-8 reference");
  }
  {
    ClassFileBuilder b("net/voxelmoor/world/entity/EntityTypes");
    const std::uint16_t signature = b.utf8("Signature");
    // A Signature body is exactly one two-byte index, so a third byte makes it invalid.
    b.field_raw(testing::kAccPublicStaticFinal, b.utf8("F"), b.utf8(kType), {{signature, {0, 1, 0}}});
    EXPECT_EQ(entity_error(b.build()), "invalid class signature attribute");
  }
  {
    ClassFileBuilder b("net/voxelmoor/world/entity/EntityTypes");
    const std::uint16_t signature = b.utf8("Signature");
    const std::uint16_t value = b.utf8("S");
    // The index is stored high byte first. This body is valid by itself, which leaves the
    // duplicate attribute as the only fault.
    const Bytes body = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    b.field_raw(testing::kAccPublicStaticFinal, b.utf8("F"), b.utf8(kType), {{signature, body}, {signature, body}});
    EXPECT_EQ(entity_error(b.build()), "invalid class signature attribute");
  }
}

TEST(InitializerDecode, AcceptedOpcodesAndOperands) {
  ClassFileBuilder b("net/voxelmoor/A");
  Bytecode code(b);
  // Constant pool operands survive decoding but immediate values do not: 5 after 0x10 and 300
  // after 0x11 come out empty, while 7 after 0x12 and 0x0102 after 0x13 are kept. The latter also
  // shows the byte order.
  code.op(0x03).op(0x08).op(0x0b).op(0x0d).op_u8(0x10, 5).op_u16(0x11, 300).op_u8(0x12, 7).op_u16(0x13, 0x0102);
  code.op(0x53).dup().op_u16(0xb2, 1).op_u16(0xb3, 2).op_u16(0xb4, 3).op_u16(0xb5, 4).op_u16(0xb6, 5);
  // The first of the two returns does not end decoding; both appear in the result. The pool
  // indices are not resolved here, so they need not name suitable constants.
  code.op_u16(0xb7, 6).op_u16(0xb8, 7).invokedynamic(8).op_u16(0xbb, 9).op_u16(0xbd, 10).return_void().return_void();
  b.clinit(code);
  auto file = parse_for_registry(b.build());
  ASSERT_TRUE(file);
  auto decoded = class_file::decode_initializer(*file);
  ASSERT_TRUE(decoded) << decoded.error().to_string();
  using I = class_file::Instruction;
  const std::vector<I> expected = {{0x03, {}}, {0x08, {}},     {0x0b, {}}, {0x0d, {}}, {0x10, {}}, {0x11, {}},
                                   {0x12, 7},  {0x13, 0x0102}, {0x53, {}}, {0x59, {}}, {0xb2, 1},  {0xb3, 2},
                                   {0xb4, 3},  {0xb5, 4},      {0xb6, 5},  {0xb7, 6},  {0xb8, 7},  {0xba, 8},
                                   {0xbb, 9},  {0xbd, 10},     {0xb1, {}}, {0xb1, {}}};
  EXPECT_EQ(*decoded, expected);
}

TEST(InitializerDecode, Failures) {
  // Wraps the bytes in a class initializer, then parses and decodes. A parse error would be
  // returned as text too, so the expected messages also show which step failed.
  const auto decode = [](Bytes code) {
    ClassFileBuilder b("net/voxelmoor/A");
    b.clinit(code);
    auto file = parse_for_registry(b.build());
    if (!file) return file.error().to_string();
    auto decoded = class_file::decode_initializer(*file);
    return decoded ? std::string("ok") : decoded.error().to_string();
  };
  EXPECT_EQ(decode({0xb1}), "ok");
  EXPECT_EQ(decode({}), "initializer does not return");
  // A return must be the last instruction; one earlier in the code does not satisfy the check.
  EXPECT_EQ(decode({0xb1, 0x59}), "initializer does not return");
  // 0x11 takes two operand bytes and finds one.
  EXPECT_EQ(decode({0x11, 0x01}), "truncated class");
  // The two bytes after an invokedynamic index must be zero. This case sets the second of them and
  // the next sets the first, so checking just one would not pass both.
  EXPECT_EQ(decode({0xba, 0, 1, 0, 1, 0xb1}), "invalid invokedynamic");
  EXPECT_EQ(decode({0xba, 0, 1, 1, 0, 0xb1}), "invalid invokedynamic");
  EXPECT_EQ(decode({0xa7, 0, 0, 0xb1}), "unsupported initializer opcode 0xa7");
  // The opcode is printed in hex without padding, so zero appears as 0x0.
  EXPECT_EQ(decode({0x00, 0xb1}), "unsupported initializer opcode 0x0");
  EXPECT_EQ(decode({0xb9, 0, 1, 1, 0, 0xb1}), "unsupported initializer opcode 0xb9");
  // Sits directly below 0x03, which is accepted, and so marks the lower edge of that range.
  EXPECT_EQ(decode({0x02, 0xb1}), "unsupported initializer opcode 0x2");
}

}  // namespace
}  // namespace loam
