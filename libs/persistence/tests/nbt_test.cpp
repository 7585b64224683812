#include "persistence/nbt.h"

#include <gtest/gtest.h>

#include <bit>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::Bytes;
using testing::Compound;
using testing::list;
using testing::str;

std::string read_error(const Bytes& bytes) {
  auto r = nbt::read_root(bytes);
  return r ? "ok" : r.error().to_string();
}

// A root Byte whose name is the given raw string bytes.
Bytes named_byte(Bytes name) {
  // The name goes in first and the fixed bytes around it: GCC 12 misjudges the bounds of a vector
  // made from a short list and then grown.
  Bytes out = std::move(name);
  out.insert(out.begin(), {1, 0, static_cast<std::uint8_t>(out.size())});
  out.push_back(7);
  return out;
}

void append_be32(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

TEST(BinaryNbt, ReadsAndWritesTheSmallestDocuments) {
  const auto root = nbt::read_root(Bytes{0x0A, 0, 0, 0}).value();
  EXPECT_TRUE(root.name.empty());
  EXPECT_EQ(root.tag, NbtTag(NbtCompound{}));
  EXPECT_EQ(nbt::write_root(u"", NbtTag(std::int32_t{1})).value(), (Bytes{3, 0, 0, 0, 0, 0, 1}));
}

TEST(BinaryNbt, RefusesMalformedDocuments) {
  Bytes list_count5{9, 0, 0, 1};
  append_be32(list_count5, 5);
  list_count5.insert(list_count5.end(), {1, 2, 3, 4});
  Bytes negative{7, 0, 0};
  append_be32(negative, 0xFFFFFFFF);
  Bytes nonempty_end{9, 0, 0, 0};
  append_be32(nonempty_end, 1);
  nonempty_end.push_back(0);
  Bytes compound_bad_id{10, 0, 0, 13};
  Bytes list_bad_id{9, 0, 0, 13, 0, 0, 0, 0};
  struct Case {
    Bytes input;
    std::string error;
  };
  const Case cases[] = {
      {{}, "truncated NBT"},
      {{0}, "NBT root cannot be an end tag"},
      {{13}, "unknown NBT tag type 13"},
      {{0xFF}, "unknown NBT tag type 255"},
      {{1, 0}, "truncated NBT"},
      {{1, 0, 0}, "truncated NBT"},
      {{3, 0, 0, 0, 0, 1}, "truncated NBT"},
      {{1, 0, 0, 5, 6}, "trailing bytes after NBT root"},
      {{10, 0, 0}, "truncated NBT"},
      {compound_bad_id, "unknown NBT tag type 13"},
      {list_bad_id, "unknown NBT tag type 13"},
      {list_count5, "NBT collection exceeds remaining input"},
      {negative, "negative NBT collection length"},
      {nonempty_end, "nonempty NBT list has end element type"},
      {named_byte({0xC3}), "invalid modified UTF-8"},
      {named_byte({0xF0, 0x9F, 0x98, 0x80}), "invalid modified UTF-8"},
      {named_byte({0x80}), "invalid modified UTF-8"},
      {named_byte({0xE0, 0x80}), "invalid modified UTF-8"},
      {named_byte({0xC3, 0x41}), "invalid modified UTF-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.input), c.error) << ::testing::PrintToString(c.input);
  EXPECT_EQ(read_error(Bytes(nbt::kMaxInputBytes + 1, 0)), "NBT exceeds the 67108864-byte limit");
}

TEST(BinaryNbt, StringsKeepEveryCodeUnit) {
  // A raw 0x00 byte, C0 80, a lone surrogate, an overlong 'A' and a three-byte character.
  const auto root = nbt::read_root(named_byte({0x00, 0xC0, 0x80, 0xED, 0xA0, 0x80, 0xC1, 0x81, 0xE4, 0xB8, 0xAD}));
  ASSERT_TRUE(root) << root.error().to_string();
  const TarnString expected{char16_t(0), char16_t(0), char16_t(0xD800), u'A', char16_t(0x4E2D)};
  EXPECT_EQ(root->name, expected);
  // U+0000 is written as C0 80; the lone surrogate as ED A0 80.
  EXPECT_EQ(nbt::write_root(expected, NbtTag(std::int8_t{7})).value(),
            named_byte({0xC0, 0x80, 0xC0, 0x80, 0xED, 0xA0, 0x80, 0x41, 0xE4, 0xB8, 0xAD}));
}

// Identifiers are read eight bytes at a time; a character or a fault anywhere in a long string, in
// a whole group of eight or in the bytes after the last one, is decoded or refused as in a short one.
TEST(BinaryNbt, LongStringsAreDecodedWhereverTheirCharactersLie) {
  const auto units = [](std::string_view ascii) { return TarnString(ascii.begin(), ascii.end()); };
  const auto bytes = [](std::string_view ascii) { return Bytes(ascii.begin(), ascii.end()); };
  const auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  struct Case {
    Bytes name;
    std::optional<TarnString> expected;  // none: refused
  };
  const Case cases[] = {
      {bytes("voxelmoor:stone_bricks"), units("voxelmoor:stone_bricks")},
      {join({bytes("voxelmoo"), {0xC3, 0xA9}, bytes("stone")}), units("voxelmoo") + u"\u00E9" + units("stone")},
      {join({{0xC3, 0xA9}, bytes("0123456789")}), u"\u00E9" + units("0123456789")},
      {join({bytes("0123456789abcdef"), {0xE4, 0xB8, 0xAD}}), units("0123456789abcdef") + u"\u4E2D"},
      {join({bytes("0123456789abcdef"), {0xC0, 0x80}}), units("0123456789abcdef") + TarnString(1, 0)},
      {join({bytes("01234567"), {0x80}, bytes("abcdefgh")}), std::nullopt},
      {join({bytes("0123456789"), {0xC3}}), std::nullopt},
      {join({bytes("0123456789abcdef"), {0xF0, 0x9F, 0x98, 0x80}}), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto root = nbt::read_root(named_byte(c.name));
    if (c.expected) {
      ASSERT_TRUE(root) << ::testing::PrintToString(c.name) << ": " << root.error().to_string();
      EXPECT_EQ(root->name, *c.expected) << ::testing::PrintToString(c.name);
    } else {
      EXPECT_EQ(read_error(named_byte(c.name)), "invalid modified UTF-8") << ::testing::PrintToString(c.name);
    }
  }
}

TEST(BinaryNbt, RoundTripsBitForBit) {
  const float nan = std::bit_cast<float>(std::uint32_t{0x7FC12345});
  const NbtTag tree = Compound{
      {"a", NbtTag(std::int32_t{1})},
      {"a", NbtTag(std::int32_t{2})},
      {"nan", NbtTag(nan)},
      {"negzero", NbtTag(-0.0)},
      {"empty_end", list(TagId::End, {})},
      {"empty_int", list(TagId::Int, {})},
      {"lists", list(TagId::List, {list(TagId::Byte, {NbtTag(std::int8_t{-1})}), list(TagId::String, {str("s")})})},
      {"bytes", NbtTag(NbtByteArray{-128, 0, 127})},
      {"empty_bytes", NbtTag(NbtByteArray{})},
      {"ints", NbtTag(NbtIntArray{-1, 2147483647})},
      {"longs", NbtTag(NbtLongArray{-9223372036854775807 - 1})},
      {"short", NbtTag(std::int16_t{-2})},
      {"long", NbtTag(std::int64_t{0x0102030405060708})},
      {"nested", Compound{{"", str("\U0001F600")}}},
  };
  const TarnString name{u'r', char16_t(0xDC00)};
  const Bytes bytes = nbt::write_root(name, tree).value();
  const auto back = nbt::read_root(bytes).value();
  EXPECT_EQ(back.name, name);
  EXPECT_EQ(back.tag, tree);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*back.tag.compound_get("nan")->get_if<float>()), 0x7FC12345u);
  EXPECT_EQ(back.tag.compound_get("empty_int")->list()->element_type, TagId::Int);
  EXPECT_EQ(back.tag.compound()->entries.size(), 14u);
  EXPECT_EQ(nbt::write_root(back.name, back.tag).value(), bytes);
}

// Compounds open inside compounds and lists while their parents still have entries to come: each
// keeps exactly its own entries, in order.
TEST(BinaryNbt, NestedCompoundsKeepTheirOwnEntries) {
  const NbtTag tree = Compound{
      {"first", Compound{{"x", NbtTag(std::int8_t{1})}, {"inner", Compound{}}, {"y", NbtTag(std::int8_t{2})}}},
      {"items", list(TagId::Compound, {Compound{{"id", str("a")}, {"n", NbtTag(std::int32_t{3})}}, Compound{},
                                       Compound{{"id", str("b")}, {"tags", Compound{{"t", str("u")}}}}})},
      {"last", NbtTag(std::int16_t{4})},
  };
  const auto back = nbt::read_root(nbt::write_root({}, tree).value()).value();
  EXPECT_EQ(back.tag, tree);
  EXPECT_EQ(back.tag.compound()->entries.size(), 3u);
  EXPECT_EQ(back.tag.compound_get("first")->compound()->entries.size(), 3u);
  EXPECT_EQ(back.tag.compound_get("items")->list()->elements[2].compound()->entries.size(), 2u);
}

// Compounds of one depth are read into room sized like the one before them; siblings of other
// sizes, larger and smaller, still hold exactly their own entries and no room beyond them.
TEST(BinaryNbt, SiblingCompoundsOfEverySizeKeepExactlyTheirEntries) {
  std::vector<NbtTag> siblings;
  for (const int size : {3, 1, 5, 0, 5, 9, 2, 2}) {
    Compound c;
    for (int i = 0; i < size; ++i) c.put("k" + std::to_string(i), NbtTag(std::int32_t{size * 10 + i}));
    siblings.push_back(c.build());
  }
  const NbtTag tree = Compound{{"list", list(TagId::Compound, siblings)}};
  const auto back = nbt::read_root(nbt::write_root({}, tree).value()).value();
  EXPECT_EQ(back.tag, tree);
  for (const NbtTag& read : back.tag.compound_get("list")->list()->elements)
    EXPECT_EQ(read.compound()->entries.capacity(), read.compound()->entries.size());
}

// A document whose tree fills several slabs, with blocks too large for one: a compound of many
// entries, a long string and a long name, beside the ordinary small ones.
NbtTag storage_document(std::uint64_t seed) {
  Compound wide;
  for (int i = 0; i < 200; ++i) wide.put("entry_" + std::to_string(i), str("value number " + std::to_string(i)));
  return Compound{{"chunk", testing::realistic_chunk(1, 2, seed)},
                  {"wide", std::move(wide)},
                  {"long", str(std::string(5000, 'l'))},
                  {std::string(3000, 'n'), NbtTag(std::int8_t{7})}};
}

// The small blocks of a read tree share slabs with their neighbours. A value moved out of the tree
// stays whole once the rest is gone and the reading thread has ended, and goes back wherever it is
// dropped (the sanitizer's leak check sees a slab never given back).
TEST(BinaryNbt, ValuesTakenFromAReadTreeOutliveItAndItsThread) {
  const NbtTag doc = storage_document(5);
  const Bytes bytes = testing::nbt_bytes(doc);
  NbtTag chunk;
  NbtTag wide;
  TarnString name;
  {
    std::jthread reader([&] {
      NbtRoot root = nbt::read_root(bytes).value();
      NbtCompound& top = *root.tag.get_if<NbtCompound>();
      chunk = std::move(top.entries[0].value);
      wide = top.entries[1].value;
      name = std::move(top.entries[3].name);
    });
  }
  EXPECT_EQ(chunk, *doc.compound_get("chunk"));
  EXPECT_EQ(wide, *doc.compound_get("wide"));
  EXPECT_EQ(name, TarnString(3000, u'n'));
  // Grown and copied outside a read, they are ordinary values.
  name += u"!";
  wide.get_if<NbtCompound>()->entries.push_back(NbtEntry{u"more", str("x")});
  EXPECT_EQ(wide.compound_get("more")->string()->size(), 1u);
  EXPECT_EQ(name.size(), 3001u);
}

// Trees read on one thread and dropped on another while the reader goes on with the next ones: the
// count of every slab is shared between the two.
TEST(BinaryNbt, TreesReadOnOneThreadAreDroppedOnAnother) {
  constexpr int kDocuments = 24;
  std::vector<Bytes> documents;
  for (int i = 0; i < kDocuments; ++i) documents.push_back(testing::nbt_bytes(storage_document(i % 3)));
  const std::vector<NbtTag> expected = {storage_document(0), storage_document(1), storage_document(2)};
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<NbtRoot> read;
  {
    std::jthread reader([&] {
      for (const Bytes& d : documents) {
        NbtRoot root = nbt::read_root(d).value();
        const std::lock_guard lock(mutex);
        read.push_back(std::move(root));
        ready.notify_one();
      }
    });
    for (int i = 0; i < kDocuments; ++i) {
      std::unique_lock lock(mutex);
      ready.wait(lock, [&] { return !read.empty(); });
      NbtRoot root = std::move(read.front());
      read.pop_front();
      lock.unlock();
      EXPECT_EQ(root.tag, expected[i % 3]) << "document " << i;
    }
  }
}

// Blocks cut from slabs and blocks of the heap, of every small size and past the slabs' largest,
// made inside and outside a read's scope and dropped interleaved, inside and outside another: each
// keeps its every byte until it goes, and goes back where it came from (the sanitizer sees a block
// freed the wrong way, and a slab never given back).
TEST(NbtStorage, BlocksOfEverySizeGoBackWhereTheyCameFrom) {
  struct Block {
    std::byte* at;
    std::size_t bytes;
    std::byte fill;
  };
  std::vector<std::size_t> sizes;
  for (std::size_t n = 1; n <= 72; ++n) sizes.push_back(n);
  for (std::size_t n = 73; n <= nbt_storage::kMaxSlabBlock + 100; n += 61) sizes.push_back(n);
  std::vector<Block> blocks;
  const auto make = [&](std::size_t bytes) {
    const auto fill = static_cast<std::byte>(blocks.size() * 7 + 1);
    auto* at = static_cast<std::byte*>(nbt_storage::allocate(bytes));
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % 8, 0u) << bytes;
    std::memset(at, static_cast<int>(fill), bytes);
    blocks.push_back({at, bytes, fill});
  };
  for (int round = 0; round < 3; ++round) {
    for (std::size_t bytes : sizes) make(bytes);
    const nbt_storage::Scope scope;
    for (std::size_t bytes : sizes) make(bytes);
  }
  const auto drop = [](const Block& b) {
    for (std::size_t i = 0; i < b.bytes; ++i) ASSERT_EQ(b.at[i], b.fill) << b.bytes << " bytes, at " << i;
    nbt_storage::deallocate(b.at, b.bytes);
  };
  for (std::size_t i = 0; i < blocks.size(); i += 2) drop(blocks[i]);
  const nbt_storage::Scope scope;
  for (std::size_t i = 1; i < blocks.size(); i += 2) drop(blocks[i]);
}

// Slab blocks lie 8 past a multiple of 16, heap blocks on one. A scope closed inside another leaves
// the outer one open: its blocks still come from the slabs until the outer one closes too.
TEST(NbtStorage, NestedScopesKeepSlabsOpenUntilTheOutermostCloses) {
  const auto from_slab = [](std::size_t bytes) {
    void* block = nbt_storage::allocate(bytes);
    const bool slab = reinterpret_cast<std::uintptr_t>(block) % 16 == 8;
    nbt_storage::deallocate(block, bytes);
    return slab;
  };
  EXPECT_FALSE(from_slab(24));
  {
    const nbt_storage::Scope outer;
    EXPECT_TRUE(from_slab(24));
    EXPECT_FALSE(from_slab(nbt_storage::kMaxSlabBlock + 1));
    {
      const nbt_storage::Scope inner;
      EXPECT_TRUE(from_slab(nbt_storage::kMaxSlabBlock));
    }
    EXPECT_TRUE(from_slab(0));
    EXPECT_TRUE(from_slab(24));
  }
  EXPECT_FALSE(from_slab(0));
  EXPECT_FALSE(from_slab(24));
}

// A document nesting `depth` compounds below the root compound, the innermost holding `inner`.
NbtTag nested(std::uint32_t depth, NbtTag inner) {
  NbtTag tag = std::move(inner);
  for (std::uint32_t i = 0; i < depth; ++i) tag = Compound{{"c", std::move(tag)}};
  return tag;
}

TEST(BinaryNbt, NestingLimitAppliesToReaderAndWriter) {
  // The root is at depth 0, so 512 wrappings put the innermost value at depth 512.
  const NbtTag deepest = nested(512, NbtTag(std::int8_t{1}));
  const Bytes ok = nbt::write_root(u"", deepest).value();
  EXPECT_TRUE(nbt::read_root(ok));
  const NbtTag too_deep = nested(512, list(TagId::Byte, {NbtTag(std::int8_t{1})}));
  EXPECT_EQ(nbt::write_root(u"", too_deep).error().to_string(), "NBT nesting exceeds 512");
  EXPECT_TRUE(nbt::write_root(u"", nested(512, list(TagId::Byte, {}))));

  // Hand-built bytes, so the reader's own check is exercised: 512 compounds, then a non-empty list.
  Bytes bytes{10, 0, 0};
  for (int i = 0; i < 511; ++i) bytes.insert(bytes.end(), {10, 0, 1, 'c'});
  bytes.insert(bytes.end(), {9, 0, 1, 'l', 1, 0, 0, 0, 1, 5});
  for (int i = 0; i < 512; ++i) bytes.push_back(0);
  EXPECT_EQ(read_error(bytes), "NBT nesting exceeds 512");
}

TEST(BinaryNbt, TagBudgetCountsEveryPayload) {
  const auto byte_list = [](std::uint32_t n) {
    Bytes b{9, 0, 0, 1};
    append_be32(b, n);
    b.resize(b.size() + n, 0);
    return b;
  };
  EXPECT_TRUE(nbt::read_root(byte_list(999'999)));
  EXPECT_EQ(read_error(byte_list(1'000'000)), "NBT list contains too many tags");
  // A list of 999,998 empty compounds leaves room for exactly one more tag.
  Bytes compounds{10, 0, 0, 9, 0, 1, 'l', 10};
  append_be32(compounds, 999'998);
  compounds.resize(compounds.size() + 999'998, 0);
  compounds.insert(compounds.end(), {1, 0, 1, 'b', 0, 0});
  EXPECT_EQ(read_error(compounds), "NBT contains too many tags");
  compounds.erase(compounds.end() - 6, compounds.end() - 1);
  EXPECT_EQ(read_error(compounds), "ok");
}

// Reading with an entry held out must refuse and accept exactly the documents a whole read does, and
// give the same tree without the root's entries of that name.
void expect_held_out_read_as_whole(const Bytes& bytes, std::string_view why) {
  const auto whole = nbt::read_root(bytes);
  const auto held = nbt::read_root_holding_out(bytes, "sections");
  ASSERT_EQ(held.has_value(), whole.has_value()) << why;
  if (!whole) {
    EXPECT_EQ(held.error().to_string(), whole.error().to_string()) << why;
    return;
  }
  NbtRoot expected = *whole;
  if (auto* c = expected.tag.get_if<NbtCompound>())
    std::erase_if(c->entries, [](const NbtEntry& e) { return tarn::eq_str(e.name, "sections"); });
  EXPECT_EQ(held->root, expected) << why;
}

TEST(BinaryNbt, AHeldOutEntryIsCheckedButNotBuilt) {
  const NbtTag doc = Compound{{"a", NbtTag(1)},
                              {"sections", list(TagId::Byte, {NbtTag(std::int8_t{1})})},
                              {"b", Compound{{"sections", NbtTag(5)}}},
                              {"sections", str("x")}};
  const Bytes bytes = testing::nbt_bytes(doc);
  const auto held = nbt::read_root_holding_out(bytes, "sections").value();
  // The last one is given, as its payload's bytes; one deeper down is an ordinary value.
  ASSERT_TRUE(held.held_out);
  EXPECT_EQ(held.held_out->id, TagId::String);
  EXPECT_EQ(Bytes(held.held_out->bytes.begin(), held.held_out->bytes.end()), (Bytes{0, 1, 'x'}));
  EXPECT_EQ(held.root.tag, (NbtTag(Compound{{"a", NbtTag(1)}, {"b", Compound{{"sections", NbtTag(5)}}}})));
  EXPECT_FALSE(nbt::read_root_holding_out(testing::nbt_bytes(Compound{{"a", NbtTag(1)}}), "sections")->held_out);
  EXPECT_FALSE(nbt::read_root_holding_out(testing::nbt_bytes(list(TagId::Int, {})), "sections")->held_out);

  // A name is compared by its units: an overlong form of its first letter still names the entry.
  Bytes overlong{10, 0, 0, 1, 0, 9, 0xC1, 0xB3};
  for (char c : std::string_view("ections")) overlong.push_back(static_cast<std::uint8_t>(c));
  overlong.insert(overlong.end(), {7, 0});
  const auto odd = nbt::read_root_holding_out(overlong, "sections").value();
  ASSERT_TRUE(odd.held_out);
  EXPECT_EQ(odd.held_out->id, TagId::Byte);
  EXPECT_EQ(odd.root.tag, NbtTag(NbtCompound{}));
}

// A decoder offered the held-out payloads decides only whether they are walked again: the reader
// goes on from the end it gives, with its count, and says whether it vouched for the last payload.
TEST(BinaryNbt, AHeldOutDecoderVouchesForPayloadsItReads) {
  const NbtTag doc = Compound{{"sections", list(TagId::Byte, {NbtTag(std::int8_t{1}), NbtTag(std::int8_t{2})})},
                              {"a", NbtTag(1)},
                              {"sections", str("xy")},
                              {"b", NbtTag(2)}};
  const Bytes bytes = testing::nbt_bytes(doc);
  const auto plain = nbt::read_root_holding_out(bytes, "sections").value();
  EXPECT_FALSE(plain.decoded);
  // A byte list of two is seven bytes and three tags; a string "xy" four bytes and one tag.
  const auto vouch_for = [](std::optional<TagId> taken) {
    return nbt::HeldOutDecoder([taken](TagId id, std::span<const std::uint8_t> rest) {
      if (!taken || id != *taken) return std::optional<nbt::CheckedPayload>();
      return std::optional(nbt::CheckedPayload{rest.data() + (id == TagId::List ? 7 : 4), id == TagId::List ? 3u : 1u});
    });
  };
  for (const auto& [taken, decoded] : std::initializer_list<std::pair<std::optional<TagId>, bool>>{
           {std::nullopt, false}, {TagId::List, false}, {TagId::String, true}}) {
    const auto held = nbt::read_root_holding_out(bytes, "sections", vouch_for(taken)).value();
    EXPECT_EQ(held.decoded, decoded);
    EXPECT_EQ(held.root, plain.root);
    ASSERT_TRUE(held.held_out);
    EXPECT_EQ(Bytes(held.held_out->bytes.begin(), held.held_out->bytes.end()), (Bytes{0, 2, 'x', 'y'}));
  }
  // The count goes on from the decoder's. A count that passes the limit is not taken: the walk that
  // follows decides, and names a failure where the whole read does.
  Bytes big{10, 0, 0, 9, 0, 8, 's', 'e', 'c', 't', 'i', 'o', 'n', 's', 1};
  append_be32(big, 999'998);
  big.resize(big.size() + 999'998, 0);
  big.insert(big.end(), {1, 0, 1, 'b', 0, 0});
  const auto over = [](std::uint32_t tags) {
    return nbt::HeldOutDecoder([tags](TagId, std::span<const std::uint8_t> rest) {
      return std::optional(nbt::CheckedPayload{rest.data() + 5 + 999'998, tags});
    });
  };
  EXPECT_EQ(nbt::read_root_holding_out(big, "sections", over(999'999)).error().to_string(),
            "NBT contains too many tags");
  EXPECT_EQ(nbt::read_root_holding_out(big, "sections", over(1'000'000)).error().to_string(),
            "NBT contains too many tags");
  big.erase(big.end() - 6, big.end() - 1);
  EXPECT_TRUE(nbt::read_root_holding_out(big, "sections", over(999'999)).value().decoded);
  EXPECT_FALSE(nbt::read_root_holding_out(big, "sections", over(1'000'000)).value().decoded);
}

TEST(BinaryNbt, AHeldOutEntryFailsAsTheWholeReadFails) {
  const NbtTag inner = Compound{
      {"palette", list(TagId::String, {str("voxelmoor:stone"), str("x\u00e9")})},
      {"data", testing::long_array({1, 2, 3})},
      {"light", NbtTag(NbtByteArray(16, 3))},
      {"ints", NbtTag(NbtIntArray{1, 2})},
      {"shorts", list(TagId::Short, {NbtTag(std::int16_t{1}), NbtTag(std::int16_t{-2})})},
      {"doubles", list(TagId::Double, {NbtTag(0.5), NbtTag(-1.0)})},
      {"arrays", list(TagId::IntArray, {NbtTag(NbtIntArray{7}), NbtTag(NbtIntArray{})})},
      {"numbers",
       Compound{
           {"s", NbtTag(std::int16_t{2})}, {"l", NbtTag(std::int64_t{3})}, {"f", NbtTag(1.5f)}, {"d", NbtTag(2.5)}}}};
  const Bytes whole = testing::nbt_bytes(
      Compound{{"xPos", NbtTag(1)}, {"sections", list(TagId::Compound, {inner, inner})}, {"after", str("z")}});
  expect_held_out_read_as_whole(whole, "whole");
  // Every cut, and every byte changed to a few telling values, is refused or accepted alike.
  for (std::size_t n = 0; n < whole.size(); ++n)
    expect_held_out_read_as_whole(Bytes(whole.begin(), whole.begin() + n), "cut");
  for (std::size_t i = 0; i < whole.size(); ++i) {
    for (const std::uint8_t v : {0x00, 0x01, 0x0A, 0x0D, 0x80, 0xC3, 0xFF}) {
      Bytes changed = whole;
      changed[i] = v;
      expect_held_out_read_as_whole(changed, "byte " + std::to_string(i) + " = " + std::to_string(v));
    }
  }
  // Nesting and the tag budget count inside the held-out entry as anywhere else.
  Bytes deep{10, 0, 0, 9, 0, 8, 's', 'e', 'c', 't', 'i', 'o', 'n', 's'};
  for (int i = 0; i < 520; ++i) {
    deep.push_back(9);
    append_be32(deep, 1);
  }
  expect_held_out_read_as_whole(deep, "deep");
  // Lists and compounds of leaves at the last depth allowed and past it, whole and cut short.
  for (int lists = 508; lists <= 512; ++lists) {
    for (const Bytes& leaves : {Bytes{3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2}, Bytes{8, 0, 0, 0, 1, 0, 1, 'a'},
                                Bytes{10, 0, 0, 0, 1, 3, 0, 1, 'i', 0, 0, 0, 1, 0}, Bytes{1, 0, 0, 0, 0}}) {
      Bytes nested{10, 0, 0, 9, 0, 8, 's', 'e', 'c', 't', 'i', 'o', 'n', 's'};
      for (int i = 0; i < lists; ++i) {
        nested.push_back(9);
        append_be32(nested, 1);
      }
      nested.insert(nested.end(), leaves.begin(), leaves.end());
      nested.push_back(0);
      const std::string why = "leaves after " + std::to_string(lists) + " lists";
      expect_held_out_read_as_whole(nested, why);
      expect_held_out_read_as_whole(Bytes(nested.begin(), nested.end() - 3), why + ", cut");
    }
  }
  Bytes compounds{10, 0, 0, 9, 0, 8, 's', 'e', 'c', 't', 'i', 'o', 'n', 's', 10};
  append_be32(compounds, 999'998);
  compounds.resize(compounds.size() + 999'998, 0);
  compounds.insert(compounds.end(), {1, 0, 1, 'b', 0, 0});
  expect_held_out_read_as_whole(compounds, "one tag too many");
  EXPECT_EQ(nbt::read_root_holding_out(compounds, "sections").error().to_string(), "NBT contains too many tags");
  compounds.erase(compounds.end() - 6, compounds.end() - 1);
  expect_held_out_read_as_whole(compounds, "budget");
}

// Every payload kind, spelled out byte by byte: the writer sizes its output before it writes, so a
// kind measured wrong shows here as missing or stray bytes, and a wrong byte order as a wrong word.
TEST(BinaryNbt, WritesEveryPayloadAsItsBytes) {
  const NbtTag tree = Compound{
      {"b", NbtTag(std::int8_t{-2})},
      {"s", NbtTag(std::int16_t{0x0102})},
      {"i", NbtTag(std::int32_t{0x01020304})},
      {"l", NbtTag(std::int64_t{0x0102030405060708})},
      {"f", NbtTag(1.0f)},
      {"d", NbtTag(-2.0)},
      {"B", NbtTag(NbtByteArray{1, -1})},
      {"t", NbtTag(TarnString{u'a', char16_t(0), char16_t(0xE9), char16_t(0x4E2D)})},
      {"L", list(TagId::Short, {NbtTag(std::int16_t{-1}), NbtTag(std::int16_t{3})})},
      {"e", list(TagId::End, {})},
      {"c", Compound{}},
      {"I", NbtTag(NbtIntArray{0x0A0B0C0D, -1})},
      {"J", NbtTag(NbtLongArray{0x0102030405060708})},
  };
  const Bytes expected = {
      10, 0, 1, 'r',                                                             // root compound "r"
      1,  0, 1, 'b', 0xFE,                                                       // byte
      2,  0, 1, 's', 1,    2,                                                    // short
      3,  0, 1, 'i', 1,    2,    3,   4,                                         // int
      4,  0, 1, 'l', 1,    2,    3,   4,    5,    6,    7,    8,                 // long
      5,  0, 1, 'f', 0x3F, 0x80, 0,   0,                                         // float
      6,  0, 1, 'd', 0xC0, 0,    0,   0,    0,    0,    0,    0,                 // double
      7,  0, 1, 'B', 0,    0,    0,   2,    1,    0xFF,                          // byte array
      8,  0, 1, 't', 0,    8,    'a', 0xC0, 0x80, 0xC3, 0xA9, 0xE4, 0xB8, 0xAD,  // string, 1 + 2 + 2 + 3 bytes
      9,  0, 1, 'L', 2,    0,    0,   0,    2,    0xFF, 0xFF, 0,    3,           // list of shorts
      9,  0, 1, 'e', 0,    0,    0,   0,    0,                                   // empty list
      10, 0, 1, 'c', 0,                                                          // empty compound
      11, 0, 1, 'I', 0,    0,    0,   2,    0x0A, 0x0B, 0x0C, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF,  // int array
      12, 0, 1, 'J', 0,    0,    0,   1,    1,    2,    3,    4,    5,    6,    7,    8,     // long array
      0,
  };
  EXPECT_EQ(nbt::write_root(u"r", tree).value(), expected);
}

// Checked before anything is written: the first fault in document order is the one reported, and a
// document over the size limit is refused only when it has no other fault.
TEST(BinaryNbt, WriterReportsTheFirstFaultInDocumentOrder) {
  const NbtTag mixed = list(TagId::Int, {NbtTag(std::int8_t{1})});
  const NbtTag long_text = NbtTag(TarnString(65'536, u'a'));
  const NbtTag huge = NbtTag(NbtByteArray(nbt::kMaxSerializedBytes));
  EXPECT_EQ(nbt::write_root(u"", Compound{{"a", mixed}, {"b", long_text}}).error().to_string(),
            "NBT list has mixed element types");
  EXPECT_EQ(nbt::write_root(u"", Compound{{"a", long_text}, {"b", mixed}}).error().message(),
            "Tarn NBT string exceeds 65535 encoded bytes");
  EXPECT_EQ(nbt::write_root(u"", Compound{{"a", huge}, {"b", mixed}}).error().to_string(),
            "NBT list has mixed element types");
  EXPECT_EQ(nbt::write_root(u"", Compound{{"a", huge}}).error().to_string(),
            "serialized NBT exceeds the 67108864-byte limit");
}

TEST(BinaryNbt, WriterRefusesBrokenLists) {
  EXPECT_EQ(nbt::write_root(u"", list(TagId::Float, {NbtTag(std::int32_t{1})})).error().to_string(),
            "NBT list has mixed element types");
  EXPECT_EQ(
      nbt::write_root(u"", list(TagId::Int, {NbtTag(std::int32_t{1}), NbtTag(std::int8_t{1})})).error().to_string(),
      "NBT list has mixed element types");
  EXPECT_EQ(nbt::write_root(u"", list(TagId::End, {NbtTag(std::int8_t{1})})).error().to_string(),
            "nonempty NBT list has end element type");
}

TEST(BinaryNbt, WriterLimitsStringLength) {
  const TarnString fits(21'845, char16_t(0x4E2D));
  EXPECT_TRUE(nbt::write_root(fits, NbtTag(std::int8_t{0})));
  const TarnString too_long(21'846, char16_t(0x4E2D));
  const auto e = nbt::write_root(u"", NbtTag(too_long)).error();
  EXPECT_EQ(e.message(), "Tarn NBT string exceeds 65535 encoded bytes");
  ASSERT_EQ(e.causes().size(), 1u);
  EXPECT_EQ(e.causes()[0], "number too large to fit in target type");
  // U+0000 takes two bytes each.
  EXPECT_FALSE(nbt::write_root(TarnString(32'768, char16_t(0)), NbtTag(std::int8_t{0})));
  EXPECT_TRUE(nbt::write_root(TarnString(32'767, char16_t(0)), NbtTag(std::int8_t{0})));
}

TEST(BinaryNbt, WriterLimitsTotalSize) {
  const NbtTag big = Compound{{"a", NbtTag(NbtByteArray(nbt::kMaxSerializedBytes / 2))},
                              {"b", NbtTag(NbtByteArray(nbt::kMaxSerializedBytes / 2))}};
  EXPECT_EQ(nbt::write_root(u"", big).error().to_string(), "serialized NBT exceeds the 67108864-byte limit");
}

}  // namespace
}  // namespace loam
