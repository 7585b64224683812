#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "core/sine_table.h"
#include "sine_reference.h"

namespace loam {
namespace {

// This C library's long double sine is within a unit or two of its last place at every angle, near
// multiples of pi too, so agreeing with it shows the reference right; the table's own test then leans
// on the reference alone, and runs the same where the library cannot serve.
TEST(SineReference, AgreesWithTheCLibrarysLongDoubleSineAtEveryTableAngle) {
  int wrong = 0;
  for (std::size_t i = 0; i < sine_table::kEntries; ++i) {
    const double angle = static_cast<double>(i) / sine_table::kIndexPerRadianWide;
    const long double library = std::sin(static_cast<long double>(angle));
    const auto reference = static_cast<long double>(sine_reference::sine(angle));
    const long double ulp = std::nextafter(std::abs(library), 2.0L) - std::abs(library);
    if (std::abs(reference - library) > 2 * ulp && ++wrong <= 5) {
      ADD_FAILURE() << "at entry " << i << " the reference is " << (reference - library) / ulp
                    << " units of the last place from the library's " << library;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace loam
