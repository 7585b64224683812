#include "gui/menu_assets.h"

#include <fmt/format.h>
#include <re2/re2.h>
#include <spng.h>
#include <zip.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/saturating.h"
#include "core/utf8.h"
#include "gui/hud_sprites.h"
#include "gui/panorama.h"
#include "gui/player_skin.h"
#include "gui/resource_pack.h"
#include "platform/fs.h"
#include "resources/bounded_file.h"
#include "resources/json_record.h"
#include "resources/pack_fs.h"
#include "resources/png.h"

namespace loam {

GuiImage GuiImage::blank(std::uint32_t width, std::uint32_t height) {
  return GuiImage{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)};
}

GuiImage GuiImage::filled(std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
  GuiImage image = blank(width, height);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = static_cast<std::uint8_t>(rgba);
    image.pixels[i + 1] = static_cast<std::uint8_t>(rgba >> 8);
    image.pixels[i + 2] = static_cast<std::uint8_t>(rgba >> 16);
    image.pixels[i + 3] = static_cast<std::uint8_t>(rgba >> 24);
  }
  return image;
}

std::uint32_t GuiImage::rgba_at(std::uint32_t x, std::uint32_t y) const {
  const std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 4];
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

void GuiImage::set_rgba(std::uint32_t x, std::uint32_t y, std::uint32_t rgba) {
  std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 4];
  p[0] = static_cast<std::uint8_t>(rgba);
  p[1] = static_cast<std::uint8_t>(rgba >> 8);
  p[2] = static_cast<std::uint8_t>(rgba >> 16);
  p[3] = static_cast<std::uint8_t>(rgba >> 24);
}

UnifontGlyph UnifontGlyph::from_rows(const std::array<std::uint32_t, 16>& rows, std::uint32_t width) {
  UnifontGlyph glyph{rows, width, 0, width};
  std::uint32_t inked = 0;
  for (std::uint32_t row : rows) inked |= row;
  if (inked != 0) {
    glyph.left = static_cast<std::uint32_t>(std::countl_zero(inked)) + width - 32;
    glyph.right = width - 1 - static_cast<std::uint32_t>(std::countr_zero(inked));
  }
  return glyph;
}

}  // namespace loam

// ---- PNG decoding -------------------------------------------------------------------------------

namespace loam {

Result<GuiImage> decode_png_rgba(std::span<const std::uint8_t> bytes, std::uint32_t max_side, std::uint64_t max_bytes) {
  RgbaImage decoded = LOAM_TRY(png::decode_rgba(bytes, max_side, max_bytes));
  return GuiImage{decoded.width, decoded.height, std::move(decoded.pixels)};
}

GuiImage crop_image(const GuiImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                    std::uint32_t height) {
  GuiImage out = GuiImage::blank(width, height);
  const std::size_t row_bytes = std::size_t{width} * 4;
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::size_t from = (std::size_t{y + row} * image.width + x) * 4;
    std::memcpy(out.pixels.data() + row * row_bytes, image.pixels.data() + from, row_bytes);
  }
  return out;
}

void copy_image(GuiImage& target, const GuiImage& source, std::uint32_t x, std::uint32_t y) {
  if (x >= target.width || y >= target.height) return;
  const std::uint32_t width = std::min(source.width, target.width - x);
  const std::uint32_t height = std::min(source.height, target.height - y);
  for (std::uint32_t row = 0; row < height; ++row) {
    std::memcpy(target.pixels.data() + (std::size_t{y + row} * target.width + x) * 4,
                source.pixels.data() + std::size_t{row} * source.width * 4, std::size_t{width} * 4);
  }
}

// ---- GUI images and sprites -----------------------------------------------------------------------

using nlohmann::json;

std::optional<std::int32_t> json_as_i32(const json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > std::uint64_t{std::numeric_limits<std::int32_t>::max()}) return std::nullopt;
    return static_cast<std::int32_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int32_t>(number);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> json_as_u64(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // "-0" is an integer too, and not a negative one.
  if (value.is_number_integer() && value.get<std::int64_t>() == 0) return 0;
  return std::nullopt;
}

namespace {

constexpr std::string_view kVoxelmoorPrefix = "voxelmoor:";

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::int32_t> i32_member(const json& object, std::string_view key) {
  const json* value = member(object, key);
  return value == nullptr ? std::nullopt : json_as_i32(*value);
}

std::optional<GuiScaling> scaling_from_document(const json& document) {
  const json* gui = member(document, "gui");
  const json* scaling = gui == nullptr ? nullptr : member(*gui, "scaling");
  if (scaling == nullptr || !scaling->is_object()) return std::nullopt;
  const json* type_value = member(*scaling, "type");
  if (type_value == nullptr || !type_value->is_string()) return std::nullopt;
  std::string_view type = type_value->get_ref<const std::string&>();
  if (type.starts_with(kVoxelmoorPrefix)) type.remove_prefix(kVoxelmoorPrefix.size());
  if (type == "stretch") return GuiScaling::stretch();
  const auto width = i32_member(*scaling, "width");
  const auto height = i32_member(*scaling, "height");
  if (!width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  if (type == "tile") return GuiScaling::tile(*width, *height);
  if (type != "nine_slice") return std::nullopt;
  const json* border = member(*scaling, "border");
  if (border == nullptr) return std::nullopt;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (const auto all = json_as_i32(*border)) {
    left = top = right = bottom = *all;
  } else {
    const auto l = i32_member(*border, "left"), t = i32_member(*border, "top");
    const auto r = i32_member(*border, "right"), b = i32_member(*border, "bottom");
    if (!l || !t || !r || !b) return std::nullopt;
    left = *l, top = *t, right = *r, bottom = *b;
  }
  if (left < 0 || top < 0 || right < 0 || bottom < 0) return std::nullopt;
  if (std::int64_t{left} + right >= *width || std::int64_t{top} + bottom >= *height) return std::nullopt;
  bool stretch_inner = false;
  if (const json* flag = member(*scaling, "stretch_inner")) {
    if (!flag->is_boolean()) return std::nullopt;
    stretch_inner = flag->get<bool>();
  }
  return GuiScaling::nine_slice(*width, *height, left, top, right, bottom, stretch_inner);
}

Result<GuiImage> decode_gui_image(std::span<const std::uint8_t> bytes, std::string_view path) {
  return with_context(decode_png_rgba(bytes), [&] { return fmt::format("Invalid image {}", path); });
}

}  // namespace

GuiScaling gui_scaling_from_sidecar(std::span<const std::uint8_t> sidecar) {
  const auto document = json_record::parse_value(sidecar);
  if (!document) return GuiScaling::stretch();
  return scaling_from_document(*document).value_or(GuiScaling::stretch());
}

Result<GuiImage> read_gui_image(const GameResources& resources, std::string_view path) {
  const auto bytes = LOAM_TRY(resources.read_asset(path));
  if (!bytes) return fail(fmt::format("Missing {}", path));
  return decode_gui_image(*bytes, path);
}

Result<GuiSprite> load_gui_sprite(const GameResources& resources, std::string_view path) {
  const auto read = LOAM_TRY(resources.read_asset_metadata(path));
  if (!read) return fail(fmt::format("Missing {}", path));
  GuiSprite sprite{LOAM_TRY(decode_gui_image(read->asset, path)), GuiScaling::stretch()};
  if (read->metadata) sprite.scaling = gui_scaling_from_sidecar(*read->metadata);
  return sprite;
}

Result<GuiSprite> load_widget_sprite(const GameResources& resources, std::string_view name) {
  return load_gui_sprite(resources, fmt::format("assets/voxelmoor/textures/gui/sprites/widget/{}.png", name));
}

Result<GuiSprite> load_hud_sprite(const GameResources& resources, std::string_view name) {
  return load_gui_sprite(resources, fmt::format("assets/voxelmoor/textures/gui/sprites/hud/{}.png", name));
}

Result<GuiImage> read_recipe_book_image(const GameResources& resources, std::string_view name) {
  return read_gui_image(resources, fmt::format("assets/voxelmoor/textures/gui/sprites/recipe_book/{}.png", name));
}

// ---- Bitmap font ----------------------------------------------------------------------------------

namespace {

// The code points of a valid UTF-8 text (nlohmann has checked it).
std::vector<std::uint32_t> code_points(std::string_view text) {
  std::vector<std::uint32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out.push_back(code);
    i += length;
  }
  return out;
}

}  // namespace

Result<BitmapFont> load_bitmap_fonts(GuiImage sheet, std::vector<std::uint8_t> document) {
  const json root = LOAM_TRY(json_record::parse_value(document));
  const json* providers = member(root, "providers");
  const json* provider = nullptr;
  if (providers != nullptr && providers->is_array()) {
    for (const json& candidate : *providers) {
      const json* type = member(candidate, "type");
      const json* file = member(candidate, "file");
      if (type != nullptr && *type == "bitmap" && file != nullptr && *file == kNonLatinFontFile) {
        provider = &candidate;
        break;
      }
    }
  }
  if (provider == nullptr) return fail("Missing non-Latin font provider");
  const json* chars = member(*provider, "chars");
  if (chars == nullptr || !chars->is_array()) return fail("Missing font rows");
  if (chars->empty()) return fail("Empty font rows");
  if (!(*chars)[0].is_string()) return fail("Invalid font row");
  const std::size_t columns = code_points((*chars)[0].get_ref<const std::string&>()).size();
  const std::size_t rows = chars->size();
  if (columns == 0 || columns > kMaxFontGridCells || rows > kMaxFontGridCells) return fail("Invalid font grid");
  if (const json* height = member(*provider, "height"); height != nullptr) {
    if (const auto value = json_as_u64(*height); value && *value != 8) return fail("Unsupported font height");
  }
  const json* ascent = member(*provider, "ascent");
  if (ascent == nullptr || !ascent->is_number_integer() || ascent->get<std::int64_t>() != 7) {
    return fail("Unsupported font ascent");
  }
  const std::uint64_t grid_width = columns * 8, grid_height = rows * 8;
  const std::uint64_t width = sheet.width, height = sheet.height;
  if (width < grid_width || height < grid_height || width % grid_width != 0 || height % grid_height != 0 ||
      width / grid_width != height / grid_height) {
    return fail("Invalid font texture dimensions");
  }
  const auto scale = static_cast<std::uint32_t>(width / grid_width);
  const std::uint32_t cell = 8 * scale;

  BitmapFont font;
  for (std::size_t r = 0; r < rows; ++r) {
    const json& row_value = (*chars)[r];
    if (!row_value.is_string()) return fail("Invalid font row");
    const auto row = code_points(row_value.get_ref<const std::string&>());
    if (row.size() != columns) return fail("Inconsistent font row length");
    for (std::size_t c = 0; c < columns; ++c) {
      if (row[c] == 0) continue;
      std::uint32_t inked = 0;
      for (std::uint32_t n = cell; n >= 1 && inked == 0; --n) {
        const std::size_t x = c * cell + n - 1;
        for (std::size_t y = r * cell; y < r * cell + cell; ++y) {
          if (sheet.pixels[(y * sheet.width + x) * 4 + 3] != 0) {
            inked = n;
            break;
          }
        }
      }
      const float scaled = static_cast<float>(inked) * (8.0f / static_cast<float>(cell));
      const std::int32_t advance = saturating_cast<std::int32_t>(static_cast<double>(scaled) + 0.5) + 1;
      font.glyphs[row[c]] = BitmapGlyph{static_cast<std::uint32_t>(c * 8), static_cast<std::uint32_t>(r * 8), advance};
    }
  }
  if (width == grid_width && height == grid_height) {
    font.sheet = std::move(sheet);
  } else {
    font.sheet = GuiImage::blank(static_cast<std::uint32_t>(grid_width), static_cast<std::uint32_t>(grid_height));
    for (std::uint32_t j = 0; j < font.sheet.height; ++j) {
      for (std::uint32_t i = 0; i < font.sheet.width; ++i) {
        font.sheet.set_rgba(i, j, sheet.rgba_at(i * scale + scale / 2, j * scale + scale / 2));
      }
    }
  }
  return font;
}

// ---- Unihex font ----------------------------------------------------------------------------------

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
    if (value > 0xFFFF'FFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool is_scalar_value(std::uint32_t code) { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

// The code point of a text of exactly one character.
std::optional<std::uint32_t> single_character(const json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const auto points = code_points(value->get_ref<const std::string&>());
  if (points.size() != 1) return std::nullopt;
  return points.front();
}

std::optional<std::uint64_t> non_negative_integer(const json* value) {
  return value == nullptr ? std::nullopt : json_as_u64(*value);
}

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
  for (const SizeOverride& entry : overrides) {
    if (entry.from <= *code && *code <= entry.to) {
      glyph.left = entry.left;
      glyph.right = entry.right;
      break;
    }
  }
  glyphs.insert_or_assign(*code, glyph);
}

struct ZipHandle {
  zip_t* zip = nullptr;
  ~ZipHandle() {
    if (zip != nullptr) zip_discard(zip);
  }
};

}  // namespace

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
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  ZipHandle archive;
  if (source != nullptr) {
    archive.zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive.zip == nullptr) zip_source_free(source);
  }
  if (archive.zip == nullptr) {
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
    if (closed != 0 && got < limit) {
      zip_error_t close_error;
      zip_error_init_with_code(&close_error, closed);
      std::string text = zip_error_strerror(&close_error);
      zip_error_fini(&close_error);
      return fail(std::move(text));
    }
    buffer.resize(start + got);
    if (buffer.size() > kMaxUnihexArchiveBytes) return fail("Unicode font is too large");
  }
  return parse_unihex(buffer, overrides);
}

namespace {

constexpr std::string_view kUnifontDefinition = "voxelmoor/font/include/unifont.json";

// A read through the packs (or every layer), falling back to the asset index object of the same name.
Result<Bytes> read_with_index_fallback(ReadResult read, const AssetIndex& index, const GameFolder& folder,
                                       std::string_view name) {
  auto bytes = LOAM_TRY(std::move(read));
  if (bytes) return std::move(*bytes);
  return index.read_object(folder, name);
}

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
  return result;
}

// ---- Languages ------------------------------------------------------------------------------------

bool is_usable_language_code(std::string_view code) {
  if (code.empty()) return false;
  const bool allowed = std::ranges::all_of(code, [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '/' || ch == '_';
  });
  if (!allowed) return false;
  for (std::size_t start = 0;;) {
    const std::size_t slash = code.find('/', start);
    const std::string_view part = code.substr(start, slash == std::string_view::npos ? code.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

void read_language_definitions(LanguageList& languages, std::span<const std::uint8_t> document) {
  const auto root = json_record::parse_value(document);
  if (!root) return;
  const json* section = member(*root, "language");
  if (section == nullptr || !section->is_object()) return;
  std::vector<std::pair<std::string, LanguageDefinition>> found;
  for (const auto& [code, entry] : section->items()) {
    const std::size_t characters = code_points(code).size();
    if (characters == 0 || characters > kMaxLanguageCodeChars) return;
    const json* name = member(entry, "name");
    const json* region = member(entry, "region");
    const json* bidirectional = member(entry, "bidirectional");
    if (name == nullptr || !name->is_string() || name->get_ref<const std::string&>().empty()) return;
    if (region == nullptr || !region->is_string() || region->get_ref<const std::string&>().empty()) return;
    if (bidirectional != nullptr && !bidirectional->is_boolean()) return;
    found.emplace_back(code, LanguageDefinition{name->get<std::string>(), region->get<std::string>(),
                                                bidirectional != nullptr && bidirectional->get<bool>()});
  }
  for (auto& [code, definition] : found) {
    // A code that the language choice would refuse could never be selected; offering it would only
    // put a dead row on the language screen.
    if (!is_usable_language_code(code)) continue;
    languages.try_emplace(std::move(code), std::move(definition));
  }
}

std::string game_options_language(std::string_view options_text, const LanguageList& languages) {
  while (true) {
    const std::size_t end = options_text.find('\n');
    std::string_view line = options_text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("lang:")) {
      const std::string_view value = line.substr(5);
      if (!is_usable_language_code(value)) break;
      if (value == kDefaultLanguage || languages.contains(std::string(value))) return std::string(value);
      break;
    }
    if (end == std::string_view::npos) break;
    options_text.remove_prefix(end + 1);
  }
  return std::string(kDefaultLanguage);
}

namespace {

const RE2& placeholder_pattern() {
  static const RE2 pattern(R"(%([0-9]+\$)?[0-9.]*[df])");
  return pattern;
}

// Reads one language file as a flat object, keeping the source text of numbers. Nested values and
// null make the whole layer unusable, as does anything that is not a JSON object.
class LanguageLayerReader final : public nlohmann::json_sax<json> {
 public:
  std::vector<std::pair<std::string, std::string>> entries;

  bool null() override { return false; }
  bool boolean(bool value) override { return value_text(value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override { return value_text(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return value_text(std::to_string(value)); }
  bool number_float(number_float_t, const string_t& text) override { return value_text(text); }
  bool string(string_t& value) override { return value_text(std::move(value)); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    if (depth_ != 0) return false;
    ++depth_;
    return true;
  }
  bool key(string_t& key) override {
    key_ = std::move(key);
    return true;
  }
  bool end_object() override {
    --depth_;
    complete_ = true;
    return true;
  }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool complete() const { return complete_; }

 private:
  bool value_text(std::string text) {
    if (depth_ != 1) return false;
    entries.emplace_back(std::move(key_), std::move(text));
    return true;
  }

  int depth_ = 0;
  bool complete_ = false;
  std::string key_;
};

}  // namespace

std::string rewrite_placeholders(std::string text) {
  if (text.find('%') == std::string::npos) return text;
  RE2::GlobalReplace(&text, placeholder_pattern(), R"(%\1s)");
  return text;
}

bool apply_language_layer(LanguageTable& table, std::span<const std::uint8_t> bytes) {
  LanguageLayerReader reader;
  bool parsed = false;
  try {
    parsed = json::sax_parse(bytes.begin(), bytes.end(), &reader);
  } catch (const json::exception&) {
    parsed = false;
  }
  if (!parsed || !reader.complete()) return false;
  // Later duplicates in one file replace earlier ones, as they do across layers.
  for (auto& [key, text] : reader.entries)
    table.insert_or_assign(std::move(key), rewrite_placeholders(std::move(text)));
  return true;
}

Result<LanguageTable> load_language_table(const GameResources& resources, const NamespaceSet& namespaces,
                                          std::string_view code, const AssetIndex& index, const GameFolder& folder) {
  std::vector<std::string_view> codes{kDefaultLanguage};
  if (code != kDefaultLanguage) codes.push_back(code);
  LanguageTable table;
  for (const std::string_view language : codes) {
    for (const std::string& ns : namespaces) {
      const std::string name = fmt::format("{}/lang/{}.json", ns, language);
      std::vector<Bytes> layers = LOAM_TRY(resources.read_asset_layers(fmt::format("assets/{}", name)));
      if (ns == kDefaultNamespace) {
        if (auto object = index.read_object(folder, name)) apply_language_layer(table, *object);
      }
      for (const Bytes& layer : layers) apply_language_layer(table, layer);
    }
  }
  return table;
}

// ---- The loader -----------------------------------------------------------------------------------

bool options_left_handed(std::string_view options_text) {
  while (true) {
    const std::size_t end = options_text.find('\n');
    const std::string_view line = options_text.substr(0, end);
    if (line.starts_with("mainHand:")) {
      const std::string_view value = line.substr(9);
      const auto parsed =
          json_record::parse_value(std::span(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
      return parsed && parsed->is_string() && parsed->get_ref<const std::string&>() == "left";
    }
    if (end == std::string_view::npos) return false;
    options_text.remove_prefix(end + 1);
  }
}

namespace {

constexpr std::string_view kTextures = "assets/voxelmoor/textures/";
// "options.txt" is a small file; anything this large is not the game's and is read as empty.
constexpr std::uint64_t kMaxOptionsBytes = 1024 * 1024;

constexpr std::array kWoodNames = {"oak_log",      "spruce_log",   "birch_log",  "jungle_log",   "acacia_log",
                                   "dark_oak_log", "mangrove_log", "cherry_log", "pale_oak_log", "bamboo_block",
                                   "crimson_stem", "warped_stem",  "poplar_log"};
constexpr std::array kGroundFiles = {"coarse_dirt.png",
                                     "rooted_dirt.png",
                                     "podzol_top.png",
                                     "podzol_side.png",
                                     "mycelium_top.png",
                                     "mycelium_side.png",
                                     "dirt_path_top.png",
                                     "dirt_path_side.png",
                                     "farmland.png",
                                     "farmland_moist.png",
                                     "sand.png",
                                     "red_sand.png",
                                     "gravel.png",
                                     "hanging_roots.png",
                                     "coal_ore.png",
                                     "deepslate_coal_ore.png",
                                     "iron_ore.png",
                                     "deepslate_iron_ore.png",
                                     "copper_ore.png",
                                     "deepslate_copper_ore.png",
                                     "gold_ore.png",
                                     "deepslate_gold_ore.png",
                                     "diamond_ore.png",
                                     "deepslate_diamond_ore.png",
                                     "emerald_ore.png",
                                     "deepslate_emerald_ore.png",
                                     "lapis_ore.png",
                                     "deepslate_lapis_ore.png",
                                     "redstone_ore.png",
                                     "deepslate_redstone_ore.png",
                                     "nether_gold_ore.png",
                                     "nether_quartz_ore.png"};

std::string texture_path(std::string_view relative) { return fmt::format("{}{}", kTextures, relative); }

Result<GuiImage> read_texture(const GameResources& resources, std::string_view relative) {
  return read_gui_image(resources, texture_path(relative));
}

// A container texture of at least 256 by 256 pixels.
Result<GuiImage> read_container(const GameResources& resources, std::string_view relative, std::string_view invalid) {
  GuiImage image = LOAM_TRY(read_texture(resources, relative));
  if (image.width < 256 || image.height < 256) return fail(std::string(invalid));
  return image;
}

GuiImage container_panel(const GuiImage& image) {
  return crop_image(image, 0, 0, image.width * 176 / 256, image.height * 166 / 256);
}

// The top rows of a chest texture over its inventory rows, `top` rows high.
GuiImage chest_panel(const GuiImage& image, std::uint32_t top) {
  const std::uint32_t w = image.width * 176 / 256;
  const std::uint32_t f = image.height * 96 / 256;
  const std::uint32_t y0 = image.height * 126 / 256;
  GuiImage panel = GuiImage::blank(w, top + f);
  const std::uint32_t copy_width = std::min(image.width, w);
  copy_image(panel, crop_image(image, 0, 0, copy_width, std::min(image.height, top)), 0, 0);
  copy_image(panel, crop_image(image, 0, y0, copy_width, std::min(image.height - y0, f)), 0, top);
  return panel;
}

// A title-screen file: from the packs, else from the asset index.
Result<GuiImage> read_title_asset(const GameResources& resources, const AssetIndex& index, const GameFolder& folder,
                                  std::string_view name) {
  const Bytes bytes = LOAM_TRY(
      read_with_index_fallback(resources.read_asset_in_packs(fmt::format("assets/{}", name)), index, folder, name));
  return with_context(decode_png_rgba(bytes), [&] { return fmt::format("Invalid Voxelmoor asset: {}", name); });
}

struct Glint {
  GuiImage image;
  bool blur = false;
  bool clamp = false;
};

Result<Glint> read_glint(const GameResources& resources) {
  const auto read = LOAM_TRY(resources.read_asset_metadata(texture_path("misc/enchanted_glint_item.png")));
  if (!read) return fail("Missing enchanted item glint texture");
  Glint glint{LOAM_TRY(with_context(decode_png_rgba(read->asset), "Invalid enchanted item glint texture"))};
  if (glint.image.empty()) return fail("Empty enchanted item glint texture");
  if (read->metadata) {
    const json document =
        LOAM_TRY(with_context(json_record::parse_value(*read->metadata), "Invalid enchanted item glint metadata"));
    const json* texture = member(document, "texture");
    auto flag = [&](std::string_view key) {
      const json* value = texture == nullptr ? nullptr : member(*texture, key);
      return value != nullptr && value->is_boolean() && value->get<bool>();
    };
    glint.blur = flag("blur");
    glint.clamp = flag("clamp");
  }
  return glint;
}

// "options.txt" as text; empty when it is absent, unreadable, too large or not UTF-8.
std::string read_options_text(const std::filesystem::path& game_folder) {
  auto bytes = bounded_file::read_at_most(game_folder / "options.txt", kMaxOptionsBytes + 1);
  if (!bytes || bytes->size() > kMaxOptionsBytes) return {};
  std::string text(bytes->begin(), bytes->end());
  if (!is_valid_utf8(text)) return {};
  return text;
}

template <typename Fields, typename Read>
Result<void> read_each(Fields fields, Read&& read) {
  for (auto& [name, field] : fields) *field = LOAM_TRY(read(name));
  return {};
}

}  // namespace

Result<GuiAssets> load_menu_assets(const std::filesystem::path& game_folder,
                                   const std::vector<std::filesystem::path>& resource_packs,
                                   const std::optional<std::string>& language_code, bool force_unicode_font,
                                   bool japanese_glyph_variants) {
  const GameFolder folder{game_folder};
  GameResources resources = LOAM_TRY(GameResources::open(folder));
  for (const auto& pack : resource_packs) LOAM_TRY(resources.open_pack(pack));

  GuiAssets assets;
  RecipeBookSprites& book = assets.recipe_book;
  auto sprite_in = [&](std::string_view folder_name) {
    return [&resources, folder_name](std::string_view name) {
      return load_gui_sprite(resources, fmt::format("{}gui/sprites/{}/{}.png", kTextures, folder_name, name));
    };
  };
  auto image_in = [&](std::string_view folder_name) {
    return [&resources, folder_name](std::string_view name) {
      return read_gui_image(resources, fmt::format("{}gui/sprites/{}/{}.png", kTextures, folder_name, name));
    };
  };
  using SpriteField = std::pair<std::string_view, GuiSprite*>;
  using ImageField = std::pair<std::string_view, GuiImage*>;

  LOAM_TRY(read_each(
      std::array{SpriteField{"overlay_recipe", &book.overlay_recipe},
                 SpriteField{"crafting_overlay", &book.crafting_overlay},
                 SpriteField{"crafting_overlay_highlighted", &book.crafting_overlay_highlighted},
                 SpriteField{"crafting_overlay_disabled", &book.crafting_overlay_disabled},
                 SpriteField{"crafting_overlay_disabled_highlighted", &book.crafting_overlay_disabled_highlighted}},
      sprite_in("recipe_book")));
  LOAM_TRY(read_each(
      std::array{SpriteField{"slider", &assets.slider}, SpriteField{"slider_highlighted", &assets.slider_highlighted},
                 SpriteField{"slider_handle", &assets.slider_handle},
                 SpriteField{"slider_handle_highlighted", &assets.slider_handle_highlighted},
                 SpriteField{"scroller", &assets.scroller},
                 SpriteField{"scroller_background", &assets.scroller_background}},
      sprite_in("widget")));
  assets.hud = LOAM_TRY(load_hud_sprites(resources));
  LOAM_TRY(read_each(
      std::array{SpriteField{"background", &assets.tooltip_background}, SpriteField{"frame", &assets.tooltip_frame}},
      sprite_in("tooltip")));

  Glint glint = LOAM_TRY(read_glint(resources));
  assets.enchanted_glint = std::move(glint.image);

  assets.ascii_font_sheet = LOAM_TRY(read_texture(resources, "font/ascii.png"));
  if (assets.ascii_font_sheet.width < 128 || assets.ascii_font_sheet.height < 128) {
    return fail("Invalid Voxelmoor font texture");
  }
  GuiImage nonlatin_sheet = LOAM_TRY(read_texture(resources, "font/nonlatin_european.png"));

  LOAM_TRY(read_each(std::array{ImageField{"gui/title/voxelmoor.png", &assets.title_logo},
                                ImageField{"gui/title/edition.png", &assets.title_edition},
                                ImageField{"gui/sprites/widget/button.png", &assets.button},
                                ImageField{"gui/sprites/widget/button_highlighted.png", &assets.button_highlighted},
                                ImageField{"gui/sprites/widget/button_disabled.png", &assets.button_disabled},
                                ImageField{"gui/menu_background.png", &assets.menu_background},
                                ImageField{"misc/unknown_pack.png", &assets.unknown_pack},
                                ImageField{"gui/sprites/transferable_list/select.png", &assets.pack_select},
                                ImageField{"gui/sprites/transferable_list/unselect.png", &assets.pack_unselect},
                                ImageField{"gui/sprites/hud/hotbar.png", &assets.hotbar},
                                ImageField{"gui/sprites/hud/hotbar_selection.png", &assets.hotbar_selection},
                                ImageField{"gui/sprites/hud/hotbar_offhand_left.png", &assets.hotbar_offhand_left},
                                ImageField{"gui/sprites/hud/hotbar_offhand_right.png", &assets.hotbar_offhand_right}},
                     [&](std::string_view relative) { return read_texture(resources, relative); }));

  const GuiImage inventory =
      LOAM_TRY(read_container(resources, "gui/container/inventory.png", "Invalid inventory texture"));
  assets.inventory = container_panel(inventory);
  const GuiImage crafting =
      LOAM_TRY(read_container(resources, "gui/container/crafting_table.png", "Invalid crafting table texture"));
  assets.crafting_table = container_panel(crafting);
  const GuiImage chest = LOAM_TRY(read_container(resources, "gui/container/generic_54.png", "Invalid chest texture"));
  assets.chest_small = chest_panel(chest, chest.height * 71 / 256);
  assets.chest_large = chest_panel(chest, chest.height * 125 / 256);

  LOAM_TRY(read_each(std::array{ImageField{"button", &assets.recipe_book_button},
                                ImageField{"button_highlighted", &assets.recipe_book_button_highlighted}},
                     image_in("recipe_book")));
  const GuiImage book_texture =
      LOAM_TRY(read_container(resources, "gui/recipe_book.png", "Invalid recipe book texture"));
  {
    const std::uint32_t x = book_texture.width / 256, y = book_texture.height / 256;
    book.book = crop_image(book_texture, x, y, std::min(book_texture.width - x, book_texture.width * 147 / 256),
                           std::min(book_texture.height - y, book_texture.height * 166 / 256));
  }
  book.compass = LOAM_TRY(read_texture(resources, "item/compass_00.png"));
  LOAM_TRY(read_each(std::array{ImageField{"tab", &book.tab}, ImageField{"tab_selected", &book.tab_selected},
                                ImageField{"slot_craftable", &book.slot_craftable},
                                ImageField{"slot_uncraftable", &book.slot_uncraftable},
                                ImageField{"slot_many_craftable", &book.slot_many_craftable},
                                ImageField{"slot_many_uncraftable", &book.slot_many_uncraftable},
                                ImageField{"filter_enabled", &book.filter_enabled},
                                ImageField{"filter_enabled_highlighted", &book.filter_enabled_highlighted},
                                ImageField{"filter_disabled", &book.filter_disabled},
                                ImageField{"filter_disabled_highlighted", &book.filter_disabled_highlighted},
                                ImageField{"page_forward", &book.page_forward},
                                ImageField{"page_forward_highlighted", &book.page_forward_highlighted},
                                ImageField{"page_backward", &book.page_backward},
                                ImageField{"page_backward_highlighted", &book.page_backward_highlighted}},
                     [&](std::string_view name) { return read_recipe_book_image(resources, name); }));

  LOAM_TRY(
      read_each(std::array{ImageField{"block/grass_block_top.png", &assets.grass_block_top},
                           ImageField{"block/grass_block_side.png", &assets.grass_block_side},
                           ImageField{"block/dirt.png", &assets.dirt}, ImageField{"block/stone.png", &assets.stone},
                           ImageField{"block/stone_bricks.png", &assets.stone_bricks},
                           ImageField{"block/cobblestone.png", &assets.cobblestone},
                           ImageField{"entity/experience/experience_orb.png", &assets.experience_orb}},
                [&](std::string_view relative) { return read_texture(resources, relative); }));

  assets.wood_textures.reserve(kWoodNames.size() * 4);
  for (std::string_view name : kWoodNames) {
    for (const std::string& log : {std::string(name), fmt::format("stripped_{}", name)}) {
      assets.wood_textures.push_back(LOAM_TRY(read_texture(resources, fmt::format("block/{}.png", log))));
      assets.wood_textures.push_back(LOAM_TRY(read_texture(resources, fmt::format("block/{}_top.png", log))));
    }
  }
  assets.ground_textures.reserve(kGroundFiles.size());
  for (std::string_view file : kGroundFiles) {
    assets.ground_textures.push_back(LOAM_TRY(read_texture(resources, fmt::format("block/{}", file))));
  }
  for (int stage = 0; stage < 10; ++stage) {
    const std::string path = texture_path(fmt::format("block/destroy_stage_{}.png", stage));
    GuiImage image = LOAM_TRY(read_gui_image(resources, path));
    if (image.width == 0 || image.width != image.height) return fail(fmt::format("Invalid breaking texture {}", path));
    assets.destroy_stages.push_back(std::move(image));
  }

  if (auto document = LOAM_TRY(resources.read_asset("assets/voxelmoor/font/include/default.json"))) {
    if (auto font = load_bitmap_fonts(std::move(nonlatin_sheet), std::move(*document))) {
      assets.bitmap_font = std::move(*font);
    }
  }

  const AssetIndex index = LOAM_TRY(AssetIndex::load(folder));
  for (std::size_t face = 0; face < kPanoramaFaceCount; ++face) {
    assets.panorama_faces.push_back(LOAM_TRY(read_title_asset(
        resources, index, folder, fmt::format("voxelmoor/textures/gui/title/background/panorama_{}.png", face))));
  }
  LOAM_TRY(panorama::validate_faces(assets.panorama_faces));
  assets.panorama_overlay = LOAM_TRY(
      read_title_asset(resources, index, folder, "voxelmoor/textures/gui/title/background/panorama_overlay.png"));
  if (assets.panorama_overlay.empty()) return fail("Empty Voxelmoor panorama overlay");

  auto unifont = load_unifont(resources, index, folder, force_unicode_font, japanese_glyph_variants);
  if (force_unicode_font || japanese_glyph_variants) {
    assets.unifont = LOAM_TRY(std::move(unifont));
    if (assets.unifont.empty()) return fail("The selected font has no glyphs");
  } else if (unifont) {
    assets.unifont = std::move(*unifont);
  }

  const std::string options_text = read_options_text(game_folder);
  assets.chat_options = chat_options_from_options_txt(options_text);
  assets.left_handed = options_left_handed(options_text);

  if (auto document = index.read_object(folder, "pack.tdmeta")) read_language_definitions(assets.languages, *document);
  for (auto& metadata : resources.find_pack_metadata()) {
    if (metadata && *metadata) read_language_definitions(assets.languages, **metadata);
  }
  const std::string language_options = language_code ? fmt::format("lang:{}", *language_code) : options_text;
  assets.language_code = game_options_language(language_options, assets.languages);

  const NamespaceSet namespaces = LOAM_TRY(resources.asset_namespaces());
  assets.language_table = LOAM_TRY(load_language_table(resources, namespaces, assets.language_code, index, folder));

  assets.player_skin = Shared<PlayerSkin>::make(LOAM_TRY(load_player_skins(resources, std::nullopt)));
  auto trims = load_trim_definitions(resources);
  if (!trims) {
    platform::write_stderr_line("cannot load trim registry: " + trims.error().to_string());
    trims = TrimRegistry{};
  }
  assets.trims = Shared<TrimRegistry>::make(std::move(*trims));
  if (auto items = resources.item_registry()) assets.item_registry = Shared<ItemRegistry>::make(std::move(*items));

  assets.game_folder = game_folder;
  assets.resource_packs = resource_packs;
  assets.force_unicode_font = force_unicode_font;
  assets.japanese_glyph_variants = japanese_glyph_variants;
  assets.glint_blur = glint.blur;
  assets.glint_clamp = glint.clamp;
  return assets;
}

namespace asset_loader {

void run_menu_load(AssetLoadRequest request) {
  for (const auto& pack : request.resource_packs) {
    if (auto checked = resource_pack::validate(pack); !checked) {
      request.reply.send(std::unexpected(std::move(checked).error()));
      return;
    }
  }
  run_reload(std::move(request));
}

void run_reload(AssetLoadRequest request) {
  // A superseded request's receiver is gone; the result is then dropped with the channel.
  request.reply.send(load_menu_assets(request.game_folder, request.resource_packs, request.language_code,
                                      request.force_unicode_font, request.japanese_glyph_variants));
}

}  // namespace asset_loader

}  // namespace loam
