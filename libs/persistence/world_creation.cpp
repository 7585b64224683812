/*
 * Turns a world title into a folder name that Windows accepts and that is still free under the
 * saves folder. choose_folder checks the saves folder and trims the title, then hands it to
 * folder_name_for, which replaces forbidden characters, wraps reserved names, cuts to the length
 * limit and tries counter suffixes until is_free agrees. Text is UTF-8 throughout, while lengths
 * are counted in UTF-16 units. Nothing is created on disk.
 */
#include "persistence/world_creation.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>

#include "platform/fs.h"
#include "platform/os_text.h"

namespace loam::saves {
namespace {

// The explicit length keeps the leading zero byte in the set; read as a plain C string, the
// literal would end there and leave the set empty.
constexpr std::string_view kForbiddenChars("\0\t\n\f\r\"*./:<>?\\`|", 16);

// The length in bytes of the UTF-8 sequence starting with `lead`, 0 when `lead` cannot start one.
std::size_t utf8_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool has_control_char(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

// True when the name is free: nothing of that name, not even a dangling link, is there.
Result<bool> is_free(const std::filesystem::path& saves_folder, std::string_view candidate) {
  auto attributes = platform::entry_attributes_no_follow(saves_folder / os_text::path_from_utf8(candidate));
  if (!attributes) return std::unexpected(std::move(attributes).error().context("cannot inspect world folder"));
  return !attributes->has_value();
}

}  // namespace

std::string sanitize_title_chars(std::string_view title) {
  std::string out(title);
  for (char& c : out)
    if (kForbiddenChars.find(c) != std::string_view::npos) c = '_';
  return out;
}

// Windows reserves device names in any letter case and with any extension, so the part before the
// first dot is compared in upper case: "nul.txt" gives the stem "NUL".
bool is_reserved_name(std::string_view name) {
  if (!name.empty() && name.back() == '.') return true;
  std::string stem(name.substr(0, name.find('.')));
  for (char& c : stem) c = ascii_upper(c);
  switch (stem.size()) {
    case 3: return stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "COM";
    case 4: return (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
    case 6: return stem == "CLOCK$";
    default: return false;
  }
}

Result<std::string_view> truncate_folder_name(std::string_view text, std::size_t max_units) {
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (units == max_units) return text.substr(0, at);
    const std::size_t length = utf8_length(static_cast<std::uint8_t>(text[at]));
    if (length == 0 || at + length > text.size()) return fail("folder name is not valid UTF-8");
    // A four-byte sequence encodes a character above U+FFFF, which takes a surrogate pair in
    // UTF-16.
    const std::size_t char_units = length == 4 ? 2 : 1;
    if (units + char_units > max_units) return fail("folder truncation splits a UTF-16 surrogate pair");
    units += char_units;
    at += length;
  }
  return text;
}

Result<std::string> folder_name_for(std::string_view name, const std::filesystem::path& saves_folder) {
  std::string sanitized = sanitize_title_chars(name);
  if (is_reserved_name(sanitized)) sanitized = "_" + sanitized + "_";
  const std::string_view base = LOAM_TRY(truncate_folder_name(sanitized, kMaxFolderNameUnits));
  for (std::uint32_t n = 0;; ++n) {
    const std::string suffix = n == 0 ? std::string() : fmt::format(" ({})", n);
    // The suffix is ASCII, so its bytes equal its UTF-16 units: " (1)" takes 4 and leaves 251 of
    // the 255 for the base. A surrogate pair straddling that cut fails the whole call.
    std::string candidate(LOAM_TRY(truncate_folder_name(base, kMaxFolderNameUnits - suffix.size())));
    candidate += suffix;
    // sanitize_title_chars replaces just some control characters; one such as 0x1B comes through
    // to this check and fails the name.
    if (candidate.empty() || has_control_char(candidate)) return fail("invalid Windows folder name");
    if (LOAM_TRY(is_free(saves_folder, candidate))) return candidate;
    if (n == UINT32_MAX) return fail("no free world folder name");
  }
}

Result<std::string> choose_folder(const std::filesystem::path& saves_folder, std::string_view title,
                                  std::string_view fallback_title) {
  // A saves folder that does not exist yet is accepted; other errors from the lookup end the call.
  if (auto canonical = platform::canonical_path(saves_folder); canonical) {
    if (!platform::is_directory_path(*canonical)) return fail("saves path is not a directory");
  } else if (!canonical.error().is(ErrorKind::NotFound)) {
    return std::unexpected(std::move(canonical).error().context("cannot inspect saves directory"));
  }

  const auto is_blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  std::size_t first = 0;
  std::size_t last = title.size();
  while (first < last && is_blank(title[first])) ++first;
  while (last > first && is_blank(title[last - 1])) --last;
  const std::string_view trimmed = title.substr(first, last - first);

  // An error here, whatever its cause, is dropped and the last resort title gets its turn.
  if (auto chosen = folder_name_for(trimmed.empty() ? fallback_title : trimmed, saves_folder)) return chosen;
  auto last_resort = folder_name_for(kLastResortTitle, saves_folder);
  if (!last_resort) return std::unexpected(std::move(last_resort).error().context("cannot select a world folder"));
  return last_resort;
}

}  // namespace loam::saves
