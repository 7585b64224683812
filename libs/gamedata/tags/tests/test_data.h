#pragma once

// Small helpers of the gamedata tests: tag files written as their values.

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/documents/data_document.h"
#include "gamedata/tags/mining_tags.h"
#include "gamedata/tags/tags.h"

namespace loam::gamedata_test {

inline ResourceId id(std::string_view text) { return *ResourceId::parse(text); }

// A document written inline; a syntax error fails the test and gives null.
inline nlohmann::json json_of(std::string_view text) {
  auto value = data_document::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : nlohmann::json();
}

inline std::string timeline_file(std::string_view path) { return fmt::format("data/voxelmoor/timeline/{}.json", path); }

inline std::string tag_path(std::string_view folder, std::string_view path) {
  return fmt::format("data/voxelmoor/tags/{}/{}.json", folder, path);
}

// A tag file whose values are the given ids (bare strings, so each is required).
inline std::string values_of(std::initializer_list<std::string_view> ids) {
  std::string joined;
  for (std::string_view entry : ids) joined += fmt::format("{}\"{}\"", joined.empty() ? "" : ",", entry);
  return fmt::format(R"({{"values":[{}]}})", joined);
}

inline std::string joined(const IdTextSet& ids) { return fmt::format("{}", fmt::join(ids, " ")); }
inline std::string joined(const BlockNameSet& ids) { return fmt::format("{}", fmt::join(ids, " ")); }

inline std::string ids_text(const std::vector<ResourceId>& ids) {
  std::string text;
  for (const ResourceId& one : ids) text += (text.empty() ? "" : " ") + one.to_string();
  return text;
}

inline std::string text_of(const Result<IdTextSet>& result) {
  return result ? joined(*result) : result.error().to_string();
}

}  // namespace loam::gamedata_test
