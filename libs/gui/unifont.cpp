/*
 * Builds a table from code point to bitmap glyph. load_unifont reads a JSON definition, picks the
 * "unihex" providers whose filter matches the options, and hands each one's zip archive to
 * read_unihex_archive, which joins the .hex entries into one text for parse_unihex. Within an
 * archive the last line for a code point wins, but between providers the first one does. Malformed
 * lines and size overrides are skipped, whereas an unreadable file or archive fails the whole
 * load.
 */
#include "gui/unifont.h"

#include <fmt/format.h>
#include <zip.h>

#include <bit>
#include <nlohmann/json.hpp>

#include "gui/asset_documents.h"
#include "resources/json_record.h"

namespace loam {

using asset_documents::code_points;
using asset_documents::kVoxelmoorPrefix;
using asset_documents::member;
using asset_documents::read_with_index_fallback;
using nlohmann::json;

// Each row holds its pixels in the low `width` bits, the leftmost in the highest of them. The rows
// are ORed together to find the outermost inked columns, both inclusive. With width 8 and inked
// 0x18, left is 27 + 8 - 32 = 3 and right is 7 - 3 = 4.
UnifontGlyph UnifontGlyph::from_rows(const std::array<std::uint32_t, 16>& rows, std::uint32_t width) {
  UnifontGlyph glyph{rows, width, 0, width};
  std::uint32_t inked = 0;
  for (std::uint32_t row : rows) inked |= row;
  // A blank glyph keeps its initial values: for zero both bit counts are 32, and the subtraction
  // for `right` would wrap.
  if (inked != 0) {
    glyph.left = static_cast<std::uint32_t>(std::countl_zero(inked)) + width - 32;
    glyph.right = width - 1 - static_cast<std::uint32_t>(std::countr_zero(inked));
  }
  return glyph;
}

namespace {

// The value of each byte as a hexadecimal digit, 0xFF for any other byte.
constexpr std::array<std::uint8_t, 256> kHexDigit = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(0xFF);
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) {
    table['a' + i] = static_cast<std::uint8_t>(10 + i);
    table['A' + i] = static_cast<std::uint8_t>(10 + i);
  }
  return table;
}();

// Hexadecimal digits after an optional "+", at least one, fitting in 32 bits.
std::optional<std::uint32_t> parse_hex_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char ch : text) {
    const std::uint8_t digit = kHexDigit[static_cast<unsigned char>(ch)];
    if (digit == 0xFF) return std::nullopt;
    value = value << 4 | digit;
    // Tested after each digit, so the 64-bit value cannot overflow however long the text is;
    // leading zeros do no harm.
    if (value > 0xFFFF'FFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Surrogates are not characters on their own, so they are refused along with anything above
// U+10FFFF.
bool is_scalar_value(std::uint32_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

// The code point of a text of exactly one character.
std::optional<std::uint32_t> single_character(const json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const auto points = code_points(value->get_ref<const std::string&>());
  if (points.size() != 1) return std::nullopt;
  return points.front();
}

std::optional<std::uint64_t> non_negative_integer(const json* value) {
  return value == nullptr ? std::nullopt : json_record::json_as_u64(*value);
}

// Reads "code:digits", where the digits are 16 rows of equal length. 32 digits make 2 a row and a
// glyph 8 pixels wide; 64, 96 and 128 make it 16, 24 and 32 wide. A line of another shape returns
// before the table is touched.
void parse_unihex_line(std::string_view line, std::span<const SizeOverride> overrides, UnifontGlyphs& glyphs) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const auto code = parse_hex_u32(line.substr(0, colon));
  if (!code || !is_scalar_value(*code)) return;
  const std::string_view data = line.substr(colon + 1);
  const std::size_t digits = data.size() / 16;
  if (data.size() % 16 != 0 || (digits != 2 && digits != 4 && digits != 6 && digits != 8)) return;
  if (std::ranges::any_of(data, [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; })) return;
  std::array<std::uint32_t, 16> rows{};
  for (std::size_t i = 0; i < 16; ++i) {
    const auto row = parse_hex_u32(data.substr(i * digits, digits));
    if (!row) return;
    rows[i] = *row;
  }
  const auto width = static_cast<std::uint32_t>(digits * 4);
  UnifontGlyph glyph = UnifontGlyph::from_rows(rows, width);
  // The first range that contains the code point wins. It replaces only the measured left and
  // right edges; the rows and the width stay.
  for (const SizeOverride& entry : overrides) {
    if (entry.from <= *code && *code <= entry.to) {
      glyph.left = entry.left;
      glyph.right = entry.right;
      break;
    }
  }
  glyphs.insert_or_assign(*code, glyph);
}

// Owns the open archive, so that every early return releases it. Discarding closes it without
// writing anything.
struct ZipHandle {
  zip_t* zip = nullptr;
  ~ZipHandle() {
    if (zip != nullptr) zip_discard(zip);
  }
};

}  // namespace

// Gives no value when a member is missing or of the wrong kind, or when a range is reversed.
// `right` must be below 32, the widest row, and as `left` may not exceed it, that bounds both.
std::optional<SizeOverride> parse_size_override(const json& element) {
  const auto from = single_character(member(element, "from"));
  const auto to = single_character(member(element, "to"));
  const auto left = non_negative_integer(member(element, "left"));
  const auto right = non_negative_integer(member(element, "right"));
  if (!from || !to || !left || !right || *left > 0xFFFF'FFFFull || *right >= 32) return std::nullopt;
  if (*to < *from || *right < *left) return std::nullopt;
  return SizeOverride{*from, *to, static_cast<std::uint32_t>(*left), static_cast<std::uint32_t>(*right)};
}

UnifontGlyphs parse_unihex(std::string_view text, std::span<const SizeOverride> overrides) {
  UnifontGlyphs glyphs;
  // One glyph a line at most; sizing the table once spares the rehashing of a large font.
  glyphs.reserve(static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A carriage return is removed only in front of a line feed. On a last line without one it
    // stays and spoils the digit count, so that line is skipped.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    parse_unihex_line(line, overrides, glyphs);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return glyphs;
}

Result<UnifontGlyphs> read_unihex_archive(std::span<const std::uint8_t> bytes,
                                          std::span<const SizeOverride> overrides) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. It reads straight from `bytes`, which must
  // therefore outlive the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  ZipHandle archive;
  if (source != nullptr) {
    archive.zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    // An opened archive takes over the source; after a failed open it still belongs to this
    // function.
    if (archive.zip == nullptr) zip_source_free(source);
  }
  if (archive.zip == nullptr) {
    // The message is copied before zip_error_fini, which may free the storage behind it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(std::move(text));
  }
  zip_error_fini(&error);

  std::string buffer;
  const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
  for (zip_int64_t index = 0; index < count; ++index) {
    const auto entry = static_cast<zip_uint64_t>(index);
    const char* raw_name = zip_get_name(archive.zip, entry, ZIP_FL_ENC_RAW);
    if (raw_name == nullptr) return fail(zip_strerror(archive.zip));
    const std::string_view name(raw_name);
    if (name.size() < 4 || !name.ends_with(".hex")) continue;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.zip, entry, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
      return fail(zip_strerror(archive.zip));
    }
    // Tested before the buffer grows. The entry's own limit comes first, so the sum after it
    // cannot wrap.
    if (stat.size > kMaxUnihexEntryBytes || buffer.size() + stat.size > kMaxUnihexArchiveBytes) {
      return fail("Unicode font is too large");
    }
    zip_file_t* file = zip_fopen_index(archive.zip, entry, 0);
    if (file == nullptr) return fail(zip_strerror(archive.zip));
    // The declared size bounds the buffer; a stream longer than it declared stops one byte past it.
    const std::size_t start = buffer.size();
    const std::size_t limit = static_cast<std::size_t>(stat.size) + 1;
    buffer.resize(start + limit);
    std::size_t got = 0;
    while (got < limit) {
      const zip_int64_t read = zip_fread(file, buffer.data() + start + got, limit - got);
      if (read < 0) {
        std::string text = zip_file_strerror(file);
        zip_fclose(file);
        return fail(std::move(text));
      }
      if (read == 0) break;
      got += static_cast<std::size_t>(read);
    }
    const int closed = zip_fclose(file);
    // A close error counts only if the loop reached the end of the stream. With got == limit the
    // reading stopped early, and the result of closing is ignored.
    if (closed != 0 && got < limit) {
      zip_error_t close_error;
      zip_error_init_with_code(&close_error, closed);
      std::string text = zip_error_strerror(&close_error);
      zip_error_fini(&close_error);
      return fail(std::move(text));
    }
    buffer.resize(start + got);
    // The extra byte that may have been read can take the total one past the limit tested above.
    if (buffer.size() > kMaxUnihexArchiveBytes) return fail("Unicode font is too large");
  }
  return parse_unihex(buffer, overrides);
}

namespace {

constexpr std::string_view kUnifontDefinition = "voxelmoor/font/include/unifont.json";

// A provider passes unless a condition is present as a boolean and differs from the option; a
// missing filter, or a condition of another type, restricts nothing.
bool filter_passes(const json& provider, bool force_unicode_font, bool japanese_glyph_variants) {
  const json* filter = member(provider, "filter");
  if (filter == nullptr || !filter->is_object()) return true;
  const json* jp = member(*filter, "jp");
  if (jp != nullptr && jp->is_boolean() && jp->get<bool>() != japanese_glyph_variants) return false;
  const json* uniform = member(*filter, "uniform");
  if (uniform != nullptr && uniform->is_boolean() && uniform->get<bool>() != force_unicode_font) return false;
  return true;
}

}  // namespace

Result<UnifontGlyphs> load_unifont(const GameResources& resources, const AssetIndex& index, const GameFolder& folder,
                                   bool force_unicode_font, bool japanese_glyph_variants) {
  const Bytes definition = LOAM_TRY(read_with_index_fallback(
      resources.read_asset_in_packs(fmt::format("assets/{}", kUnifontDefinition)), index, folder, kUnifontDefinition));
  const json document = LOAM_TRY(with_context(json_record::parse_value(definition), "Invalid unicode font definition"));
  const json* providers = member(document, "providers");
  if (providers == nullptr || !providers->is_array()) return fail("Missing unicode font providers");

  UnifontGlyphs result;
  for (const json& provider : *providers) {
    const json* type_value = member(provider, "type");
    if (type_value == nullptr || !type_value->is_string()) continue;
    std::string_view type = type_value->get_ref<const std::string&>();
    // The type is matched with or without the prefix. Providers of other types are passed over,
    // but a matching one without a file name is an error.
    if (type.starts_with(kVoxelmoorPrefix)) type.remove_prefix(kVoxelmoorPrefix.size());
    if (type != "unihex") continue;
    if (!filter_passes(provider, force_unicode_font, japanese_glyph_variants)) continue;
    const json* hex_file = member(provider, "hex_file");
    if (hex_file == nullptr || !hex_file->is_string()) return fail("Missing unicode font file");
    const ResourceId id = LOAM_TRY(ResourceId::parse(hex_file->get_ref<const std::string&>()));
    const std::string name = fmt::format("{}/{}", id.ns, id.path);
    const Bytes archive =
        LOAM_TRY(read_with_index_fallback(resources.read_asset(fmt::format("assets/{}", name)), index, folder, name));
    std::vector<SizeOverride> overrides;
    if (const json* list = member(provider, "size_overrides"); list != nullptr && list->is_array()) {
      for (const json& element : *list) {
        // A rejected override is left out, and the glyphs it would have covered keep their
        // measured edges.
        if (auto entry = parse_size_override(element)) overrides.push_back(*entry);
      }
    }
    UnifontGlyphs glyphs = LOAM_TRY(read_unihex_archive(archive, overrides));
    if (result.empty()) {
      result = std::move(glyphs);
    } else {
      result.merge(glyphs);  // keeps what an earlier provider defined
    }
  }
  // Empty, and not an error, when no provider matched.
  return result;
}

}  // namespace loam
