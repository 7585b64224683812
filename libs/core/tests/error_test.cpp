/*
 * Checks how errors gather context, keep their kind and travel through LOAM_TRY. The helpers form
 * a chain, check calling doubled and doubled calling parse_positive, so one bad number crosses
 * several result types on its way out.
 */
#include "core/error.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

Result<int> parse_positive(int v) {
  if (v <= 0) return fail("number must be positive");
  return v;
}

Result<int> doubled(int v) {
  // On failure LOAM_TRY returns from doubled with the error, context included; otherwise it yields
  // the number.
  const int x = LOAM_TRY(with_context(parse_positive(v), "cannot read the count"));
  return x * 2;
}

Result<void> check(int v) {
  // The value is dropped and only an error matters, which passes from a Result<int> into a
  // Result<void>.
  LOAM_TRY(doubled(v));
  return {};
}

TEST(Error, ChainReadsOutermostFirst) {
  const Error e = Error::msg("truncated NBT").context("cannot read level.dat").context("cannot open world");
  EXPECT_EQ(e.message(), "cannot open world");
  ASSERT_EQ(e.causes().size(), 2u);
  EXPECT_EQ(e.causes()[0], "cannot read level.dat");
  EXPECT_EQ(e.causes()[1], "truncated NBT");
  EXPECT_EQ(e.to_string(), "cannot open world: cannot read level.dat: truncated NBT");
}

TEST(Error, KindSurvivesContext) {
  const Error inner = Error::of_kind(ErrorKind::WorldInUse, "world is in use");
  const Error outer = inner.context("cannot open New World");
  EXPECT_TRUE(outer.is(ErrorKind::WorldInUse));
  EXPECT_FALSE(outer.is(ErrorKind::InterruptedWorldSave));
  EXPECT_EQ(inner.to_string(), "world is in use");  // the const overload leaves the original alone
  EXPECT_EQ(Error::msg("x").kind(), ErrorKind::None);
}

TEST(Error, TryPropagatesErrorsAndValues) {
  EXPECT_EQ(doubled(4).value(), 8);
  EXPECT_EQ(doubled(0).error().to_string(), "cannot read the count: number must be positive");
  EXPECT_TRUE(check(1).has_value());
  EXPECT_EQ(check(-1).error().message(), "cannot read the count");
}

// The callable counts its own runs, so the test sees that success never builds the text and
// failure builds it once.
TEST(Error, LazyContextIsBuiltOnlyOnFailure) {
  int built = 0;
  auto make = [&] {
    ++built;
    return std::string("context");
  };
  EXPECT_TRUE(with_context(parse_positive(1), make).has_value());
  EXPECT_EQ(built, 0);
  EXPECT_EQ(with_context(parse_positive(0), make).error().message(), "context");
  EXPECT_EQ(built, 1);
}

TEST(ErrorDeathTest, FatalStopsTheProgram) {
  // The death test runs the call in a child process and matches the message against its standard
  // error.
  EXPECT_DEATH(fatal("registry exceeds u32 capacity"), "registry exceeds u32 capacity");
}

}  // namespace
}  // namespace loam
