#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "resources/resource_id.h"

namespace loam::command {

// The words of a chat line split at every single space; the chat line has already collapsed runs of
// white space, so an empty word is a typing fault the parsers reject by not matching it.
std::vector<std::string_view> split_words(std::string_view line);

// A clock or marker id as typed: looser than `ResourceId::parse` (an empty path is allowed, no
// segment rules), as the commands name ids the player types rather than ones read from files.
std::optional<ResourceId> parse_clock_id(std::string_view word);

// A clock rate from 1e-5 to 1000, written without exponent.
std::optional<float> parse_rate(std::string_view word);

// A 32-bit float from a text of digits, "-" and "." only, or none when the whole text is no number.
std::optional<float> parse_plain_float(std::string_view text);

}  // namespace loam::command
