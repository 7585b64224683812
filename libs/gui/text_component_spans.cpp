/*
 * Turns a text component stored as NBT tags into a flat list of styled runs. A recursive resolver
 * walks the tree, passing each style down to the children and appending text to a list that tracks
 * its own byte length. Translated components are first built in a list of their own and then
 * appended. The failure of any part makes the whole resolution fail, so callers get all runs or
 * none. Text from components and templates passes through one UTF-16 decoder, which also handles
 * formatting codes.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/utf8.h"
#include "gui/text_component.h"

namespace loam::text_component {
namespace {

struct NamedColour {
  std::string_view name;
  std::array<std::uint8_t, 3> rgb;
};

// The order is part of the meaning: formatting codes index this table, 0 to 9 first and then a to
// f, so 'c' is entry 12, red. Moving an entry would change the colour of coded text.
constexpr std::array<NamedColour, 16> kColours{{
    {"black", {0x00, 0x00, 0x00}},
    {"dark_blue", {0x00, 0x00, 0xAA}},
    {"dark_green", {0x00, 0xAA, 0x00}},
    {"dark_aqua", {0x00, 0xAA, 0xAA}},
    {"dark_red", {0xAA, 0x00, 0x00}},
    {"dark_purple", {0xAA, 0x00, 0xAA}},
    {"gold", {0xFF, 0xAA, 0x00}},
    {"gray", {0xAA, 0xAA, 0xAA}},
    {"dark_gray", {0x55, 0x55, 0x55}},
    {"blue", {0x55, 0x55, 0xFF}},
    {"green", {0x55, 0xFF, 0x55}},
    {"aqua", {0x55, 0xFF, 0xFF}},
    {"red", {0xFF, 0x55, 0x55}},
    {"light_purple", {0xFF, 0x55, 0xFF}},
    {"yellow", {0xFF, 0xFF, 0x55}},
    {"white", {0xFF, 0xFF, 0xFF}},
}};

constexpr char16_t kSectionSign = u'\u00A7';
constexpr char32_t kReplacement = 0xFFFD;

// The hexadecimal number reader of colour texts: an optional leading '+' and at least one digit.
std::optional<std::uint32_t> read_hex(std::string_view digits) {
  // std::from_chars does not accept a plus sign, so one is removed here; a second one still fails.
  // "#+12345" thus reads as 0x012345.
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // The end is compared because std::from_chars stops quietly at the first character that is not a
  // digit.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<std::array<std::uint8_t, 3>> parse_colour(std::string_view text) {
  if (const auto named = named_colour(text)) return named;
  // Exactly six characters must follow the '#', so the value fits in 24 bits and short forms such
  // as "#FFF" are refused.
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  const std::optional<std::uint32_t> value = read_hex(text.substr(1));
  if (!value) return std::nullopt;
  // The casts keep the low 8 bits of each shift: 0xFFAA00 gives 0xFF, 0xAA and 0x00.
  return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(*value >> 16), static_cast<std::uint8_t>(*value >> 8),
                                     static_cast<std::uint8_t>(*value)};
}

// Changes `style` by one formatting code, in either letter case. An unknown code changes nothing,
// and `start` is the style that 'r' goes back to, including anything inherited from the component.
void apply_code(char16_t code, const TextStyle& start, TextStyle& style) {
  const char16_t c = (code >= u'A' && code <= u'Z') ? static_cast<char16_t>(code - u'A' + u'a') : code;
  int colour = -1;
  if (c >= u'0' && c <= u'9') colour = c - u'0';
  if (c >= u'a' && c <= u'f') colour = c - u'a' + 10;
  if (colour >= 0) {
    // A colour replaces the whole style, so the order of codes matters: bold and then red is only
    // red, while red and then bold is both.
    style = TextStyle{.has_colour = true, .colour = kColours[static_cast<std::size_t>(colour)].rgb};
    return;
  }
  switch (c) {
    case u'k': style.obfuscated = true; break;
    case u'l': style.bold = true; break;
    case u'm': style.strikethrough = true; break;
    case u'n': style.underlined = true; break;
    case u'o': style.italic = true; break;
    case u'r': style = start; break;
    default: break;
  }
}

// Writes the shortest digits that read back as the same number, without an exponent. The cast back
// to float matters: a float 0.1 comes out as "0.1", while its double value would show the digits
// of the rounding. The largest double has 309 digits before the point, so the buffer is wide
// enough. The value must be finite, which the caller checks.
std::string decimal_of_float(double value, bool single) {
  std::array<char, 512> buffer{};
  const auto result =
      single ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<float>(value),
                             std::chars_format::fixed)
             : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  return std::string(buffer.data(), result.ptr);
}

// The last entry named `key`, as `NbtTag::compound_get` finds it, without wrapping the compound.
const NbtTag* entry_of(const NbtCompound& compound, std::string_view key) {
  // Searched from the back, so that the last of several entries with the same name counts.
  for (auto it = compound.entries.rbegin(); it != compound.entries.rend(); ++it) {
    if (tarn::eq_str(it->name, key)) return &it->value;
  }
  return nullptr;
}

// False for an absent tag, a tag of another type or a string that has no UTF-8 form; `out` is then
// left as it was, so a default in it survives.
bool is_utf8_string(const NbtTag* tag, std::string& out) {
  if (tag == nullptr || tag->string() == nullptr) return false;
  std::optional<std::string> text = tarn::to_utf8(*tag->string());
  if (!text) return false;
  out = std::move(*text);
  return true;
}

// A list being filled with its text length kept up to date, so that the check after every component
// does not walk the list: runs are only appended or merged into the last span.
struct SpanList {
  std::vector<TextSpan> spans;
  std::size_t bytes = 0;

  template <typename Write>
  void write(Write&& write_spans) {
    const std::size_t count = spans.size();
    // The old length of the last span is needed because a write may extend that span instead of
    // adding one. With "ab" in the list, writing "cd" in the same style and "e" in another adds 4
    // - 2 and then 1, which makes 5 bytes.
    const std::size_t last = count > 0 ? spans.back().text.size() : 0;
    write_spans(spans);
    // Addressed by index, since the write may have moved the vector's storage and put new spans
    // behind this one.
    if (count > 0) bytes += spans[count - 1].text.size() - last;
    for (std::size_t i = count; i < spans.size(); ++i) bytes += spans[i].text.size();
  }
  void push(std::string_view text, const TextStyle& style) {
    write([&](std::vector<TextSpan>& out) { push_span(out, text, style); });
  }
  void push_units(std::u16string_view units, const TextStyle& style) {
    write([&](std::vector<TextSpan>& out) { decode_utf16(units, style, out); });
  }
  void push_utf8(std::string_view text, const TextStyle& style) {
    write([&](std::vector<TextSpan>& out) { push_text(text, style, out); });
  }
};

// Serves one root component: the count of resolved components runs across the entire tree, so a
// resolver that was used again would start with part of its allowance spent.
class Resolver {
 public:
  Resolver(const GuiAssets* assets, bool title) : assets_(assets), title_(title) {}

  // Entry point for the root and every nested component, so that the limits hold at each level. On
  // false, `out` may hold part of the text and must be dropped. The root has depth 0, so 64 levels
  // below it are allowed.
  bool resolve(const NbtTag& raw, const TextStyle& style, int depth, SpanList& out) {
    if (depth > kMaxComponentDepth || out.spans.size() > kMaxSpans) return false;
    // A template that names its argument twice doubles the work per level: 16 such levels below
    // the root need 131071 calls, which neither the depth nor, with empty texts, the byte limit
    // would stop.
    if (++resolved_ > kMaxComponents) return false;
    if (!resolve_value(unwrap_list_element(raw), style, depth, out)) return false;
    // The whole list is measured, not just this component's part: one hostile component must not
    // build text past the limit from pieces that each stay below it.
    return out.bytes <= kMaxTextBytes;
  }

 private:
  // The tag's id picks the case, so the pointers read in each case are not null. Byte, short and
  // the array tags are no text and make the component invalid.
  bool resolve_value(const NbtTag& tag, const TextStyle& style, int depth, SpanList& out) {
    switch (tag.id()) {
      case TagId::Int: out.push(std::to_string(*tag.get_if<std::int32_t>()), style); return true;
      case TagId::Long: out.push(std::to_string(*tag.get_if<std::int64_t>()), style); return true;
      case TagId::Float:
      case TagId::Double: {
        const bool single = tag.id() == TagId::Float;
        const double value = single ? *tag.get_if<float>() : *tag.get_if<double>();
        if (!std::isfinite(value)) return false;
        out.push(decimal_of_float(value, single), style);
        return true;
      }
      case TagId::String: out.push_units(*tag.string(), style); return true;
      case TagId::List: return resolve_list(*tag.list(), style, depth, out);
      case TagId::Compound: return resolve_compound(*tag.compound(), style, depth, out);
      default: return false;
    }
  }

  // A list's first element acts as the parent of the rest: in a list of a red "a" and a plain "b",
  // both come out red. An empty list has no first element and is invalid.
  bool resolve_list(const NbtList& list, const TextStyle& style, int depth, SpanList& out) {
    if (list.elements.empty()) return false;
    if (!resolve(list.elements[0], style, depth + 1, out)) return false;
    TextStyle following = style;
    // The style is parsed a second time because resolving the element does not hand it back. The
    // same unwrapping as in `resolve` is needed, or the style keys inside a wrapper would be
    // missed. A first element that is not a compound passes on the inherited style.
    if (const NbtCompound* first = unwrap_list_element(list.elements[0]).compound()) {
      const std::optional<TextStyle> own = parse_style(*first, style);
      if (!own) return false;
      following = *own;
    }
    for (std::size_t i = 1; i < list.elements.size(); ++i) {
      if (!resolve(list.elements[i], following, depth + 1, out)) return false;
    }
    return true;
  }

  bool resolve_compound(const NbtCompound& compound, const TextStyle& inherited, int depth, SpanList& out) {
    const std::optional<TextStyle> style = parse_style(compound, inherited);
    if (!style) return false;
    std::string key;
    // A "text" string takes precedence over "translate"; a "text" entry of another type is passed
    // over and "translate" is tried.
    if (const NbtTag* text = entry_of(compound, "text"); text != nullptr && text->string() != nullptr) {
      out.push_units(*text->string(), *style);
    } else if (is_utf8_string(entry_of(compound, "translate"), key)) {
      if (!resolve_translated(compound, key, *style, depth, out)) return false;
    } else {
      return false;
    }
    // Children follow the component's own text and inherit its style, not whatever formatting
    // codes in that text switched on. An "extra" that is not a list is an error, an empty one is
    // not.
    const NbtTag* extra = entry_of(compound, "extra");
    if (extra == nullptr) return true;
    const NbtList* children = extra->list();
    if (children == nullptr) return false;
    for (const NbtTag& child : children->elements) {
      if (!resolve(child, *style, depth + 1, out)) return false;
    }
    return true;
  }

  bool resolve_translated(const NbtCompound& compound, const std::string& key, const TextStyle& style, int depth,
                          SpanList& out) {
    // Without a "fallback" entry the key itself is shown when no translation exists. An entry that
    // is present but not valid text fails the component.
    std::string fallback = key;
    if (const NbtTag* given = entry_of(compound, "fallback")) {
      if (!is_utf8_string(given, fallback)) return false;
    }
    const std::string templ =
        title_ ? container_title(assets_, key, fallback) : translate_owned(assets_, key, fallback);
    const NbtList* arguments = nullptr;
    if (const NbtTag* with = entry_of(compound, "with")) {
      arguments = with->list();
      if (arguments == nullptr) return false;
    }
    const std::optional<std::vector<TemplateSegment>> segments = parse_template(templ);
    // Kept apart from `out` so that everything built from the template can be thrown away if a
    // later segment names a missing argument.
    SpanList parts;
    if (!segments) {
      parts.push_utf8(templ, style);
    } else {
      const std::size_t count = arguments ? arguments->elements.size() : 0;
      for (const TemplateSegment& segment : *segments) {
        if (const auto* literal = std::get_if<std::string>(&segment)) {
          parts.push_utf8(*literal, style);
          continue;
        }
        const std::size_t index = std::get<std::size_t>(segment);
        // The raw template replaces all pieces so far: "%s of %s" with one argument shows exactly
        // that, not the first argument alone. Arguments already resolved still count towards the
        // component limit, and a bad one has already failed the component.
        if (index >= count) {
          parts = SpanList{};
          parts.push_utf8(templ, style);
          break;
        }
        if (!resolve(arguments->elements[index], style, depth + 1, parts)) return false;
      }
    }
    // Formatting codes were decoded when the parts were built, so the runs are appended as plain
    // text. The byte limit for `out` is checked when the enclosing `resolve` call ends.
    for (const TextSpan& part : parts.spans) out.push(part.text, part.style);
    return true;
  }

  // Borrowed, and null when a title is resolved without assets.
  const GuiAssets* assets_;
  bool title_;
  std::size_t resolved_ = 0;
};

std::optional<std::vector<TextSpan>> resolve_root(const NbtTag& component, const TextStyle& style,
                                                  const GuiAssets* assets, bool title) {
  Resolver resolver(assets, title);
  SpanList spans;
  if (!resolver.resolve(component, style, 0, spans)) return std::nullopt;
  return std::move(spans.spans);
}

}  // namespace

std::optional<std::array<std::uint8_t, 3>> named_colour(std::string_view name) {
  for (const NamedColour& colour : kColours) {
    if (colour.name == name) return colour.rgb;
  }
  return std::nullopt;
}

bool same_style(const TextStyle& a, const TextStyle& b) {
  if (a.bold != b.bold || a.italic != b.italic || a.underlined != b.underlined || a.strikethrough != b.strikethrough ||
      a.obfuscated != b.obfuscated || a.has_colour != b.has_colour)
    return false;
  // The colour bytes mean nothing while `has_colour` is off, so they must not keep two equal runs
  // apart.
  return !a.has_colour || a.colour == b.colour;
}

// Returns a reference into the given tag or the tag itself, so the result lives as long as the
// argument. Only one layer is removed; a wrapper inside a wrapper stays.
const NbtTag& unwrap_list_element(const NbtTag& tag) {
  const NbtCompound* compound = tag.compound();
  if (compound != nullptr && compound->entries.size() == 1 && compound->entries[0].name.empty())
    return compound->entries[0].value;
  return tag;
}

// Keys that are absent keep the value from `base`, while a flag of 0 switches an inherited one
// off.
std::optional<TextStyle> parse_style(const NbtCompound& compound, const TextStyle& base) {
  TextStyle style = base;
  if (const NbtTag* colour = entry_of(compound, "color")) {
    std::string text;
    if (!is_utf8_string(colour, text)) return std::nullopt;
    const std::optional<std::array<std::uint8_t, 3>> rgb = parse_colour(text);
    if (!rgb) return std::nullopt;
    style.has_colour = true;
    style.colour = *rgb;
  }
  const std::array<std::pair<std::string_view, bool TextStyle::*>, 5> flags{{
      {"bold", &TextStyle::bold},
      {"italic", &TextStyle::italic},
      {"underlined", &TextStyle::underlined},
      {"strikethrough", &TextStyle::strikethrough},
      {"obfuscated", &TextStyle::obfuscated},
  }};
  for (const auto& [name, flag] : flags) {
    const NbtTag* value = entry_of(compound, name);
    if (value == nullptr) continue;
    const std::int8_t* byte = value->get_if<std::int8_t>();
    // Only a byte tag of 0 or 1 counts as a flag; an int tag holding 1 is as invalid as a byte of
    // 2.
    if (byte == nullptr || (*byte != 0 && *byte != 1)) return std::nullopt;
    style.*flag = *byte == 1;
  }
  return style;
}

void push_span(std::vector<TextSpan>& spans, std::string_view text, const TextStyle& style) {
  if (text.empty()) return;
  if (!spans.empty() && same_style(spans.back().style, style)) {
    spans.back().text += text;
    return;
  }
  spans.push_back({std::string(text), style});
}

void decode_utf16(std::u16string_view units, const TextStyle& style, std::vector<TextSpan>& spans) {
  TextStyle current = style;
  // Text gathered in the current style only; it has to be pushed before a code changes that style.
  std::string run;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit == kSectionSign) {
      push_span(spans, run, current);
      run.clear();
      // The code is consumed along with the sign, even when it is unknown, and a sign at the very
      // end simply vanishes. `style`, not `current`, is passed as the start, so 'r' undoes all
      // earlier codes.
      if (i + 1 < units.size()) apply_code(units[++i], style, current);
      continue;
    }
    char32_t ch = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // The pair carries 20 bits, ten in each half, counted from 0x10000: 0xD83D and 0xDE00 give
      // 0x10000 + 0xF400 + 0x200 = 0x1F600.
      ch = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(units[i + 1]) - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form, so the replacement character
      // stands in and the rest of the text is kept.
      ch = kReplacement;
    }
    append_utf8(run, ch);
  }
  push_span(spans, run, current);
}

void push_text(std::string_view text, const TextStyle& style, std::vector<TextSpan>& spans) {
  // Converted to UTF-16 first, so that template text obeys the same formatting codes as strings
  // held in tags.
  decode_utf16(tarn::from_str(text), style, spans);
}

std::string container_title(const GuiAssets* assets, std::string_view key, std::string_view fallback) {
  if (assets != nullptr) return translate_owned(assets, key, fallback);
  if (key == "container.chestDouble") return "Large Chest";
  if (key == "container.chest") return "Chest";
  return std::string(fallback);
}

std::optional<std::vector<TextSpan>> to_spans(const NbtTag& component, const TextStyle& style,
                                              const GuiAssets& assets) {
  return resolve_root(component, style, &assets, false);
}

std::optional<std::vector<TextSpan>> to_spans_for_title(const NbtTag& component, const TextStyle& style,
                                                        const GuiAssets* assets) {
  return resolve_root(component, style, assets, true);
}

}  // namespace loam::text_component
