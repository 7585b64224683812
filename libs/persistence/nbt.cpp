#include "persistence/nbt.h"

#include <fmt/format.h>

#include <bit>
#include <cstring>

namespace loam::nbt {
namespace {

constexpr std::string_view kTooLargeForTarget = "number too large to fit in target type";

Error unknown_tag(std::uint8_t id) { return Error::msg(fmt::format("unknown NBT tag type {}", id)); }

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> input) : data_(input.data()), end_(input.data() + input.size()) {}

  bool at_end() const { return data_ == end_; }
  std::size_t left() const { return static_cast<std::size_t>(end_ - data_); }

  Result<std::uint8_t> u8() {
    if (data_ == end_) return truncated();
    return *data_++;
  }

  template <typename T>
  Result<T> number() {
    if (left() < sizeof(T)) return truncated();
    T v = load<T>(data_);
    data_ += sizeof(T);
    return v;
  }

  Result<TarnString> read_string() {
    if (left() < 2) return truncated();
    const std::size_t n = (std::size_t(data_[0]) << 8) | data_[1];
    data_ += 2;
    if (left() < n) return truncated();
    const std::uint8_t* p = data_;
    data_ += n;
    return decode_modified_utf8(p, n);
  }

  Result<NbtTag> read_payload(TagId t, std::uint32_t depth) {
    if (depth > kMaxDepth) return fail(fmt::format("NBT nesting exceeds {}", kMaxDepth));
    if (++tags_ > kMaxTags) return fail("NBT contains too many tags");
    switch (t) {
      case TagId::Byte: return NbtTag(static_cast<std::int8_t>(LOAM_TRY(u8())));
      case TagId::Short: return NbtTag(LOAM_TRY(number<std::int16_t>()));
      case TagId::Int: return NbtTag(LOAM_TRY(number<std::int32_t>()));
      case TagId::Long: return NbtTag(LOAM_TRY(number<std::int64_t>()));
      case TagId::Float: return NbtTag(LOAM_TRY(number<float>()));
      case TagId::Double: return NbtTag(LOAM_TRY(number<double>()));
      case TagId::ByteArray: return NbtTag(LOAM_TRY(array<std::int8_t>()));
      case TagId::IntArray: return NbtTag(LOAM_TRY(array<std::int32_t>()));
      case TagId::LongArray: return NbtTag(LOAM_TRY(array<std::int64_t>()));
      case TagId::String: return NbtTag(LOAM_TRY(read_string()));
      case TagId::List: return read_list(depth);
      case TagId::Compound: return read_compound(depth);
      case TagId::End: break;
    }
    return fail("NBT root cannot be an end tag");  // callers refuse End before reaching here
  }

 private:
  template <typename T>
  static T load(const std::uint8_t* p) {
    using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                 std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                                    std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
    U u;
    std::memcpy(&u, p, sizeof(U));
    if constexpr (std::endian::native == std::endian::little && sizeof(U) > 1) u = std::byteswap(u);
    return std::bit_cast<T>(u);
  }

  static std::unexpected<Error> truncated() { return fail("truncated NBT"); }

  static Result<TarnString> decode_modified_utf8(const std::uint8_t* p, std::size_t n) {
    TarnString out;
    out.resize(n);  // never more units than bytes
    std::size_t o = 0;
    std::size_t i = 0;
    while (i < n) {
      const std::uint8_t b = p[i];
      if (b < 0x80) {
        out[o++] = b;
        ++i;
      } else if ((b & 0xE0) == 0xC0) {
        if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return fail("invalid modified UTF-8");
        out[o++] = static_cast<char16_t>(((b & 0x1F) << 6) | (p[i + 1] & 0x3F));
        i += 2;
      } else if ((b & 0xF0) == 0xE0) {
        if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) {
          return fail("invalid modified UTF-8");
        }
        out[o++] = static_cast<char16_t>(((b & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
        i += 3;
      } else {
        return fail("invalid modified UTF-8");
      }
    }
    out.resize(o);
    return out;
  }

  Result<std::size_t> count(std::size_t element_size) {
    const auto c = LOAM_TRY(number<std::int32_t>());
    if (c < 0) return fail("negative NBT collection length");
    if (left() / element_size < static_cast<std::size_t>(c)) return fail("NBT collection exceeds remaining input");
    return static_cast<std::size_t>(c);
  }

  template <typename T>
  Result<std::vector<T>> array() {
    const std::size_t n = LOAM_TRY(count(sizeof(T)));
    std::vector<T> out(n);
    if constexpr (sizeof(T) == 1) {
      // An empty vector's data() may be null, and memcpy from or to null is undefined even for 0 bytes.
      if (n != 0) std::memcpy(out.data(), data_, n);
    } else {
      for (std::size_t i = 0; i < n; ++i) out[i] = load<T>(data_ + i * sizeof(T));
    }
    data_ += n * sizeof(T);
    return out;
  }

  Result<NbtTag> read_list(std::uint32_t depth) {
    const std::uint8_t element = LOAM_TRY(u8());
    if (element > kMaxTagId) return std::unexpected(unknown_tag(element));
    const std::size_t n = LOAM_TRY(count(1));
    if (n != 0 && element == 0) return fail("nonempty NBT list has end element type");
    if (kMaxTags - tags_ < n) return fail("NBT list contains too many tags");
    NbtList list;
    list.element_type = static_cast<TagId>(element);
    list.elements.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      list.elements.push_back(LOAM_TRY(read_payload(list.element_type, depth + 1)));
    }
    return NbtTag(std::move(list));
  }

  // A compound's length is known only at its end tag, so its entries wait on one stack shared by
  // every open compound and then move into a vector of exactly their number: growing each compound's
  // own vector would allocate several times per compound.
  Result<NbtTag> read_compound(std::uint32_t depth) {
    const std::size_t first = pending_.size();
    for (;;) {
      const std::uint8_t id = LOAM_TRY(u8());
      if (id == 0) break;
      if (id > kMaxTagId) return std::unexpected(unknown_tag(id));
      TarnString name = LOAM_TRY(read_string());
      NbtTag value = LOAM_TRY(read_payload(static_cast<TagId>(id), depth + 1));
      pending_.push_back(NbtEntry{std::move(name), std::move(value)});
    }
    NbtCompound compound;
    compound.entries.reserve(pending_.size() - first);
    for (std::size_t i = first; i < pending_.size(); ++i) compound.entries.push_back(std::move(pending_[i]));
    pending_.resize(first);
    return NbtTag(std::move(compound));
  }

  const std::uint8_t* data_;
  const std::uint8_t* end_;
  std::uint32_t tags_ = 0;
  std::vector<NbtEntry> pending_;  // entries of the compounds being read, innermost last
};

class Writer {
 public:
  std::vector<std::uint8_t> out;

  void u8(std::uint8_t b) { out.push_back(b); }

  template <typename T>
  void number(T v) {
    using U = std::conditional_t<sizeof(T) == 2, std::uint16_t,
                                 std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
    U u = std::bit_cast<U>(v);
    if constexpr (std::endian::native == std::endian::little) u = std::byteswap(u);
    const std::size_t at = out.size();
    out.resize(at + sizeof(U));
    std::memcpy(out.data() + at, &u, sizeof(U));
  }

  Result<void> write_string(const TarnString& s) {
    std::size_t encoded = 0;
    for (char16_t u : s) encoded += (u >= 1 && u < 0x80) ? 1 : (u < 0x800 ? 2 : 3);
    if (encoded > kMaxStringBytes) {
      return std::unexpected(
          Error::msg(std::string(kTooLargeForTarget)).context("Tarn NBT string exceeds 65535 encoded bytes"));
    }
    number(static_cast<std::uint16_t>(encoded));
    const std::size_t at = out.size();
    out.resize(at + encoded);
    std::uint8_t* p = out.data() + at;
    for (char16_t u : s) {
      if (u >= 1 && u < 0x80) {
        *p++ = static_cast<std::uint8_t>(u);
      } else if (u < 0x800) {
        *p++ = static_cast<std::uint8_t>(0xC0 | (u >> 6));
        *p++ = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
      } else {
        *p++ = static_cast<std::uint8_t>(0xE0 | (u >> 12));
        *p++ = static_cast<std::uint8_t>(0x80 | ((u >> 6) & 0x3F));
        *p++ = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
      }
    }
    return {};
  }

  Result<void> write_payload(const NbtTag& tag, std::uint32_t depth) {
    if (depth > kMaxDepth) return fail(fmt::format("NBT nesting exceeds {}", kMaxDepth));
    return std::visit([&](const auto& v) { return write_value(v, depth); }, tag.value);
  }

 private:
  static std::unexpected<Error> collection_too_long() {
    return std::unexpected(
        Error::msg(std::string(kTooLargeForTarget)).context("NBT collection exceeds signed 32-bit length"));
  }

  template <typename T>
  requires std::is_arithmetic_v<T> Result<void> write_value(T v, std::uint32_t) {
    if constexpr (sizeof(T) == 1) {
      u8(static_cast<std::uint8_t>(v));
    } else {
      number(v);
    }
    return {};
  }

  template <typename T>
  Result<void> write_value(const std::vector<T>& v, std::uint32_t) {
    if (v.size() > kMaxCollectionCount) return collection_too_long();
    number(static_cast<std::int32_t>(v.size()));
    if constexpr (sizeof(T) == 1) {
      out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(v.data()),
                 reinterpret_cast<const std::uint8_t*>(v.data()) + v.size());
    } else {
      for (T x : v) number(x);
    }
    return {};
  }

  Result<void> write_value(const TarnString& s, std::uint32_t) { return write_string(s); }

  Result<void> write_value(const NbtList& list, std::uint32_t depth) {
    if (list.element_type == TagId::End && !list.elements.empty()) {
      return fail("nonempty NBT list has end element type");
    }
    for (const auto& e : list.elements) {
      if (e.id() != list.element_type) return fail("NBT list has mixed element types");
    }
    u8(static_cast<std::uint8_t>(list.element_type));
    if (list.elements.size() > kMaxCollectionCount) return collection_too_long();
    number(static_cast<std::int32_t>(list.elements.size()));
    for (const auto& e : list.elements) LOAM_TRY(write_payload(e, depth + 1));
    return {};
  }

  Result<void> write_value(const NbtCompound& compound, std::uint32_t depth) {
    for (const auto& e : compound.entries) {
      u8(static_cast<std::uint8_t>(e.value.id()));
      LOAM_TRY(write_string(e.name));
      LOAM_TRY(write_payload(e.value, depth + 1));
    }
    u8(0);
    return {};
  }
};

}  // namespace

Result<NbtRoot> read_root(std::span<const std::uint8_t> input) {
  if (input.size() > kMaxInputBytes) return fail(fmt::format("NBT exceeds the {}-byte limit", kMaxInputBytes));
  Reader reader(input);
  const std::uint8_t id = LOAM_TRY(reader.u8());
  if (id > kMaxTagId) return std::unexpected(unknown_tag(id));
  if (id == 0) return fail("NBT root cannot be an end tag");
  NbtRoot root;
  root.name = LOAM_TRY(reader.read_string());
  root.tag = LOAM_TRY(reader.read_payload(static_cast<TagId>(id), 0));
  if (!reader.at_end()) return fail("trailing bytes after NBT root");
  return root;
}

Result<std::vector<std::uint8_t>> write_root(const TarnString& name, const NbtTag& value) {
  Writer writer;
  writer.u8(static_cast<std::uint8_t>(value.id()));
  LOAM_TRY(writer.write_string(name));
  LOAM_TRY(writer.write_payload(value, 0));
  if (writer.out.size() > kMaxSerializedBytes) {
    return fail(fmt::format("serialized NBT exceeds the {}-byte limit", kMaxSerializedBytes));
  }
  return std::move(writer.out);
}

}  // namespace loam::nbt
