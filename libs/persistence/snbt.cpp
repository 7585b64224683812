/*
 * Turns SNBT text into a tree of NBT tags by recursive descent over its UTF-8 bytes. The entry
 * point converts and bounds the text, then hands it to a parser that reads one value, which must
 * be a compound with nothing but whitespace after it. Containers call back into the value reader
 * for their contents, while bare tokens get their type from their spelling. One cursor and one
 * value count are shared by the whole recursion, and the first failure ends the parse without a
 * partial result.
 */
#include "persistence/snbt.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/ascii.h"
#include "persistence/number_text.h"

namespace loam::snbt {
namespace {

// The characters of an unquoted token. Bytes of 0x80 and above are not among them, so non-ASCII
// text has to be quoted.
bool is_token_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '+' || c == '-' ||
         c == '.' || c == '_';
}

// A parse failure whose cause is the number parser's own error.
template <typename T>
Result<T> number_or(Result<T> parsed, std::string_view message) {
  if (!parsed) return std::unexpected(std::move(parsed).error().context(std::string(message)));
  return parsed;
}

// The entry count at which a compound stops scanning its keys and builds its index.
constexpr std::size_t kScannedEntries = 16;

// Serves a single parse: the cursor and value count are not reset. It keeps only a view, so the
// text must outlive it.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Picks the reader by the first character after whitespace. Quotes are tested here because the
  // token reader strips them: "5" in quotes must stay a string, while a bare 5 is classified as an
  // int.
  Result<NbtTag> parse_value(std::uint32_t depth) {
    if (depth > kMaxDepth) return fail("SNBT nesting too deep");
    // Containers count as well as scalars, keys do not: {a:[1,2]} counts four values.
    if (++values_ > kMaxValues) return fail("too many SNBT values");
    skip_whitespace();
    if (at_end()) return fail("missing SNBT value");
    const char c = text_[pos_];
    if (c == '{') return parse_compound(depth);
    if (c == '[') return parse_list(depth);
    if (c == '\'' || c == '"') return NbtTag(tarn::from_str(LOAM_TRY(next_token())));
    return classify(LOAM_TRY(next_token()));
  }

  void skip_whitespace() {
    while (!at_end()) {
      const std::size_t n = whitespace_length();
      if (n == 0) return;
      pos_ += n;
    }
  }

  bool at_end() const { return pos_ >= text_.size(); }

 private:
  // The byte length of the White_Space character at the position, or 0.
  std::size_t whitespace_length() const {
    // Reads as 0 past the end, so a sequence cut short by the end of the text matches nothing. The
    // unsigned cast matters where char is signed, since bytes such as 0xC2 would otherwise compare
    // as negative.
    const auto b = [&](std::size_t k) -> unsigned char {
      return pos_ + k < text_.size() ? static_cast<unsigned char>(text_[pos_ + k]) : 0;
    };
    const unsigned char c = b(0);
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return 1;
    if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;  // U+0085, U+00A0
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;    // U+1680
    if (c == 0xE2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF)) {
      return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
    }
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
    return 0;
  }

  bool consume_if(char c) {
    if (!at_end() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Consumes one character (for the separators after an entry or element), none at the end.
  std::optional<char> take() {
    if (at_end()) return std::nullopt;
    return text_[pos_++];
  }

  // Reads a quoted or a bare token, for keys and values alike. A quoted one may be empty; a bare
  // one may not, which also makes a trailing comma an error, as in {a:1,}.
  Result<std::string> next_token() {
    skip_whitespace();
    if (!at_end() && (text_[pos_] == '\'' || text_[pos_] == '"')) {
      const char quote = text_[pos_++];
      std::string out;
      for (;;) {
        if (at_end()) return fail("unterminated SNBT string");
        const char c = text_[pos_++];
        if (c == quote) return out;
        if (c == '\\') {
          if (at_end()) return fail("unterminated escape");
          const char escaped = text_[pos_++];
          // Only the backslash and the quote that opened the string can be escaped, so \n is
          // refused, and so is \" inside single quotes.
          if (escaped != '\\' && escaped != quote) return fail("unsupported SNBT string escape");
          out.push_back(escaped);
        } else {
          out.push_back(c);
        }
      }
    }
    const std::size_t start = pos_;
    while (!at_end() && is_token_char(text_[pos_])) ++pos_;
    if (pos_ == start) return fail("expected SNBT token");
    return std::string(text_.substr(start, pos_ - start));
  }

  Result<NbtTag> parse_compound(std::uint32_t depth) {
    ++pos_;  // "{"
    NbtCompound compound;
    // Repeated keys are found by a scan while the compound is small; past that an index keeps a text
    // of many keys from costing a scan per key.
    std::unordered_map<TarnString, std::size_t, TarnStringHash> index;
    skip_whitespace();
    if (consume_if('}')) return NbtTag(std::move(compound));
    for (;;) {
      TarnString key = tarn::from_str(LOAM_TRY(next_token()));
      skip_whitespace();
      if (!consume_if(':')) return fail(fmt::format("expected {}", ":"));
      NbtTag value = LOAM_TRY(parse_value(depth + 1));
      auto& entries = compound.entries;
      // An index equal to the entry count means the key is new.
      std::size_t existing = entries.size();
      if (index.empty()) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
          if (entries[i].name == key) {
            existing = i;
            break;
          }
        }
      } else if (const auto it = index.find(key); it != index.end()) {
        existing = it->second;
      }
      if (existing < entries.size()) {
        entries[existing].value = std::move(value);
      } else {
        // Must come before the push, which moves the key away and changes the size that is this
        // entry's index.
        if (!index.empty()) index.emplace(key, entries.size());
        entries.push_back(NbtEntry{std::move(key), std::move(value)});
        // An empty index means scanning is still in use. The sixteenth entry puts all sixteen in
        // at once, and from then on each new key is added as it arrives.
        if (index.empty() && entries.size() == kScannedEntries) {
          for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].name, i);
        }
      }
      skip_whitespace();
      const auto c = take();
      // At the end of the text there is no character, which equals neither separator and so falls
      // through to the error.
      if (c == ',') continue;
      if (c == '}') return NbtTag(std::move(compound));
      return fail("expected comma or closing brace");
    }
  }

  Result<NbtTag> parse_list(std::uint32_t depth) {
    ++pos_;  // "["
    skip_whitespace();
    char kind = 0;
    // The letter and semicolon must be adjacent; without the semicolon, as in [B,I], the letters
    // are ordinary string elements.
    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == ';' &&
        (text_[pos_] == 'B' || text_[pos_] == 'I' || text_[pos_] == 'L')) {
      kind = text_[pos_];
      pos_ += 2;
    }
    std::vector<NbtTag> elements;
    skip_whitespace();
    if (!consume_if(']')) {
      for (;;) {
        elements.push_back(LOAM_TRY(parse_value(depth + 1)));
        skip_whitespace();
        const auto c = take();
        if (c == ',') continue;
        if (c == ']') break;
        return fail("expected comma or closing bracket");
      }
    }
    switch (kind) {
      case 'B': return typed_array<std::int8_t>(elements, "invalid SNBT byte array");
      case 'I': return typed_array<std::int32_t>(elements, "invalid SNBT int array");
      case 'L': return typed_array<std::int64_t>(elements, "invalid SNBT long array");
      default: break;
    }
    NbtList list;
    // An empty list gets the End type. Otherwise the first element sets the type and the rest must
    // match, so [1,2b] fails as int against byte.
    list.element_type = elements.empty() ? TagId::End : elements.front().id();
    for (const auto& e : elements) {
      if (e.id() != list.element_type) return fail("unsupported mixed SNBT list");
    }
    list.elements = std::move(elements);
    return NbtTag(std::move(list));
  }

  // Elements must already have the exact type, with no widening or narrowing: [L;1] fails because
  // a bare 1 is an int, while [L;1l] passes.
  template <typename T>
  static Result<NbtTag> typed_array(const std::vector<NbtTag>& elements, std::string_view message) {
    std::vector<T> out;
    out.reserve(elements.size());
    for (const auto& e : elements) {
      const T* v = e.get_if<T>();
      if (!v) return fail(std::string(message));
      out.push_back(*v);
    }
    return NbtTag(std::move(out));
  }

  // Expects a non-empty token, which the bare token path ensures. Words are tested before numbers,
  // and a token that starts like a number never falls back to a string.
  static Result<NbtTag> classify(const std::string& t) {
    const std::string l = ascii_lower(t);
    if (t.size() >= 3 && t.size() <= 9 &&
        (l == "nan" || l == "nanf" || l == "nand" || l == "infinity" || l == "infinityf" || l == "infinityd")) {
      return fail("unsupported nonfinite SNBT value");
    }
    if (l == "true") return NbtTag(std::int8_t{1});
    if (l == "false") return NbtTag(std::int8_t{0});
    const char first = t[0];
    if (!((first >= '0' && first <= '9') || first == '+' || first == '-' || first == '.')) {
      return NbtTag(tarn::from_str(t));
    }
    const char suffix = l.back();
    const bool has_suffix = suffix == 'b' || suffix == 's' || suffix == 'l' || suffix == 'f' || suffix == 'd';
    // Cut from the original spelling; lowercasing keeps the length, so the suffix is the last
    // character of both.
    const std::string_view number = has_suffix ? std::string_view(t).substr(0, t.size() - 1) : std::string_view(t);
    switch (has_suffix ? suffix : 0) {
      case 'b': return NbtTag(LOAM_TRY(number_or(number_text::parse_int<std::int8_t>(number), "invalid SNBT byte")));
      case 's': return NbtTag(LOAM_TRY(number_or(number_text::parse_int<std::int16_t>(number), "invalid SNBT short")));
      case 'l': return NbtTag(LOAM_TRY(number_or(number_text::parse_int<std::int64_t>(number), "invalid SNBT long")));
      case 'f': {
        const float v = LOAM_TRY(number_or(number_text::parse_f32(number), "invalid SNBT float"));
        if (!std::isfinite(v)) return fail("nonfinite SNBT float");
        return NbtTag(v);
      }
      case 'd': return finite_double(number);
      default: break;
    }
    // Without a suffix, a point or exponent makes a double: 1.5 and 1e3 are doubles, 12 is an int.
    if (t.find_first_of(".eE") != std::string::npos) return finite_double(number);
    return NbtTag(LOAM_TRY(number_or(number_text::parse_int<std::int32_t>(number), "invalid SNBT int")));
  }

  static Result<NbtTag> finite_double(std::string_view number) {
    const double v = LOAM_TRY(number_or(number_text::parse_f64(number), "invalid SNBT double"));
    if (!std::isfinite(v)) return fail("nonfinite SNBT double");
    return NbtTag(v);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint32_t values_ = 0;
};

}  // namespace

Result<NbtTag> parse_root(const TarnString& text) {
  const auto utf8 = tarn::to_utf8(text);
  if (!utf8) {
    return std::unexpected(Error::msg("invalid utf-16: lone surrogate found").context("SNBT has invalid UTF-16"));
  }
  // The limit applies to the UTF-8 size, not to the count of UTF-16 units.
  if (utf8->size() > kMaxTextBytes) return fail("SNBT is too large");
  Parser parser(*utf8);
  NbtTag root = LOAM_TRY(parser.parse_value(0));
  parser.skip_whitespace();
  if (!parser.at_end()) return fail("trailing SNBT input");
  if (!root.compound()) return fail("SNBT root must be a compound");
  return root;
}

}  // namespace loam::snbt
