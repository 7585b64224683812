/*
 * Turns system strings and paths into UTF-8 text for display, and UTF-8 text back into paths. Byte
 * strings go through a single forward scan that copies well-formed sequences unchanged and puts
 * U+FFFD in place of malformed ones, so the result is valid UTF-8 but cannot always be turned back
 * into the original name. Wide strings are converted from their code units instead.
 */
#include "platform/os_text.h"

#include <cstdint>

#include "platform/utf16.h"

namespace loam::os_text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence starting at `at`, or 0 when the bytes there are not one.
// Overlong forms, surrogates and code points above U+10FFFF are refused.
std::size_t sequence_length(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // The second byte's range narrows for four leads: E0 and F0 would otherwise admit overlong
    // forms, ED surrogates, and F4 values above U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, which would run past the end on a sequence cut short.
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

// How many bytes one replacement character stands for: the longest prefix of a valid sequence, at least one.
std::size_t invalid_run(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t expected = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 ? 2 : 1;
  // F5 to FF passed the C2 test above, yet start no sequence, so each stands alone.
  if (lead > 0xF4) expected = 1;
  std::size_t run = 1;
  while (run < expected && at + run < bytes.size()) {
    const std::uint8_t next = byte(at + run);
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (run == 1) {
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    if (next < low || next > high) break;
    ++run;
  }
  return run;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (const std::size_t length = sequence_length(bytes, at); length > 0) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out.append(kReplacement);
      // Never zero, so the loop always advances. E2 82 41 gives a run of 2: one replacement, then
      // the A is kept. ED A0 80 gives three replacements, as A0 is out of range after ED.
      at += invalid_run(bytes, at);
    }
  }
  return out;
}

namespace {

[[maybe_unused]] std::string display_native(const std::string& value) { return lossy_utf8(value); }
[[maybe_unused]] std::string display_native(const std::wstring& value) {
  if constexpr (sizeof(wchar_t) == 2) {
    return utf8_from_utf16(std::u16string(value.begin(), value.end()));
  } else {
    const std::u8string text = std::filesystem::path(value).u8string();
    return std::string(text.begin(), text.end());
  }
}

}  // namespace

std::string display(const OsString& value) { return display_native(value); }

std::string display(const std::filesystem::path& path) { return display(path.native()); }

std::filesystem::path path_from_utf8(std::string_view text) {
  // Through char8_t the path reads the bytes as UTF-8; plain char would mean the ANSI code page on
  // Windows.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace loam::os_text
