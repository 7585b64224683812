/*
 * Parses pack metadata from text and checks the features and overlays it yields or the error it
 * gives. Documents go through one helper that views the text as bytes, and overlay cases are first
 * wrapped in a minimal valid document so that only their entries vary. The tables hold one input
 * each with its exact message, which fixes the wording as well as the refusal.
 */
#include "resources/pack_metadata.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace loam {
namespace {

// The span only views the text, so the text must outlive the call; the tests here pass literals
// and temporaries that last until the call returns.
Result<PackMetadata> parse(std::string_view text) {
  return parse_pack_metadata_bytes(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A document with "pack" and the given overlay entries.
std::string with_overlays(std::string_view entries) {
  // Doubled braces are literal ones to fmt, and the single pair takes the entries. Several entries
  // can be passed as one text with commas between them.
  return fmt::format(R"({{"pack":{{"description":""}},"overlays":{{"entries":[{}]}}}})", entries);
}

TEST(PackMetadataTest, ReadsTheMinimalDocumentAndFeatures) {
  // The description has to be present, but null will do; an empty pack object is refused in the
  // next test.
  auto minimal = parse(R"({"pack":{"description":null}})");
  ASSERT_TRUE(minimal);
  EXPECT_TRUE(minimal->overlays.empty() && minimal->filters.empty() && minimal->features.empty());
  auto features =
      parse(R"({"pack":{"description":""},"features":{"enabled":["voxelmoor:vanilla","voxelmoor:vanilla"]}})");
  ASSERT_TRUE(features);
  // A feature enabled twice is no error and is kept once.
  EXPECT_EQ(features->features, (std::set<std::string>{"voxelmoor:vanilla"}));
}

TEST(PackMetadataTest, TopLevelErrors) {
  struct Case {
    std::string_view document, message;
  };
  // A pack value of the wrong type reads as missing, while a present but malformed section gets an
  // error that names the list it needs. An unknown feature is refused and not ignored, and a bad
  // filter passes on the message of the pattern reader.
  for (const Case& c : {
           Case{"{", "invalid pack.tdmeta JSON"},
           Case{R"({})", "missing pack metadata"},
           Case{R"({"pack":"x"})", "missing pack metadata"},
           Case{R"({"pack":{}})", "pack metadata is missing description"},
           Case{R"({"pack":{"description":""},"features":{}})", "features.enabled must be a list"},
           Case{R"({"pack":{"description":""},"features":{"enabled":[1]}})", "feature must be a string"},
           Case{R"({"pack":{"description":""},"features":{"enabled":["voxelmoor:bundle"]}})",
                "unsupported pack feature voxelmoor:bundle"},
           Case{R"({"pack":{"description":""},"overlays":{}})", "overlays.entries must be a list"},
           Case{R"({"pack":{"description":""},"filter":{}})", "filter.block must be a list"},
           Case{R"({"pack":{"description":""},"filter":{"block":[{"namespace":5}]}})",
                "filter namespace must be a string"},
       }) {
    auto result = parse(c.document);
    ASSERT_FALSE(result) << c.document;
    EXPECT_EQ(result.error().message(), c.message) << c.document;
  }
}

TEST(PackMetadataTest, OverlayEntries) {
  // The cases place the running format at 121.0: a range ending at 121 is active, one starting at
  // [121,1] is not, and [121,0] to [121,0] is. Ranges include both ends. An inactive overlay is no
  // error and gives an empty text.
  struct Case {
    std::string_view entries;
    std::string expected;  // active directories joined by ",", or the error
  };
  // A range starting at 80 needs the older formats field as well, and then every entry needs it,
  // even one starting at 100. The two must agree on the minimum: 70 against 80 is refused, while a
  // legacy maximum of either 81 or the full 130 passes. From 90 on the field must be left out. For
  // integers, 2147483648 is a range error, but 9223372036854775808, one past the signed 64-bit
  // maximum, counts as no integer at all.
  const std::vector<Case> cases = {
      {R"({"directory":"a","min_format":100,"max_format":130})", "a"},
      {R"({"directory":"a","min_format":[121,1],"max_format":130})", ""},
      {R"({"directory":"a","min_format":100,"max_format":121})", "a"},
      {R"({"directory":"a","min_format":80,"max_format":130})",
       "overlays supporting older formats must provide formats for every entry"},
      {R"({"directory":"a","min_format":80,"max_format":130,"formats":[80,130]})", "a"},
      {R"({"directory":"a","min_format":80,"max_format":130,"formats":{"min_inclusive":80,"max_inclusive":81}})", "a"},
      {R"({"directory":"a","min_format":80,"max_format":130,"formats":[70,81]})",
       "legacy and modern overlay formats differ"},
      {R"({"directory":"a","min_format":80,"max_format":130,"formats":[80,81]},
          {"directory":"b","min_format":100,"max_format":130})",
       "overlays supporting older formats must provide formats for every entry"},
      {R"({"directory":"a","min_format":90,"max_format":130,"formats":[90,130]})",
       "modern overlay must omit legacy formats"},
      {R"({"directory":"a","min_format":130,"max_format":100})", "overlay minimum format exceeds maximum"},
      {R"({"directory":"a","formats":70})", ""},
      {R"({"directory":"a","formats":90})", "legacy overlay format exceeds the last pre-minor version"},
      {R"({"directory":"a","formats":[81,80]})", "legacy overlay format exceeds the last pre-minor version"},
      {R"({"directory":"a","formats":[1]})", "legacy overlay format range must have two values"},
      {R"({"directory":"a","formats":{"max_inclusive":1}})", "missing legacy minimum format"},
      {R"({"directory":"a","formats":{"min_inclusive":1}})", "missing legacy maximum format"},
      {R"({"directory":"a/b","min_format":100,"max_format":130})", "invalid overlay directory"},
      {R"({"directory":"","min_format":100,"max_format":130})", "invalid overlay directory"},
      {R"({"directory":"..","min_format":100,"max_format":130})", "invalid overlay directory"},
      {R"({"directory":"...","min_format":100,"max_format":130})", "..."},
      {R"({"directory":5})", "overlay directory must be a string"},
      {R"({"directory":"a"})", ""},
      {R"({"directory":"a","min_format":1})", "overlay must contain both min_format and max_format"},
      {R"({"directory":"a","min_format":[1,2,3],"max_format":1})", "pack format must have two values"},
      {R"({"directory":"a","min_format":2147483648,"max_format":1})", "pack format exceeds 32-bit range"},
      {R"({"directory":"a","min_format":9223372036854775808,"max_format":1})", "pack format must be an integer"},
      {R"({"directory":"a","min_format":5.0,"max_format":1})", "pack format must be an integer"},
      {R"({"directory":"a","min_format":"1","max_format":1})", "pack format must be an integer or [major, minor]"},
      {R"({"directory":"a","min_format":100,"max_format":130},{"directory":"b","min_format":[121,0],"max_format":[121,0]})",
       "a,b"},
  };
  for (const Case& c : cases) {
    auto result = parse(with_overlays(c.entries));
    // Holds either the error or the joined names, so one comparison covers both outcomes and a
    // case can't pass by failing in another way.
    std::string got;
    if (!result) {
      got = result.error().to_string();
    } else {
      // Names are joined in the order the parser keeps them, so the last case, a,b, also checks
      // that active overlays stay in document order.
      for (const auto& name : result->overlays) got += (got.empty() ? "" : ",") + name;
    }
    EXPECT_EQ(got, c.expected) << c.entries;
  }
}

}  // namespace
}  // namespace loam
