#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "core/sine_table.h"
#include "sine_reference.h"

namespace loam {
namespace {

// The C library here computes its long double sine exactly to within a unit or two of its last place
// at every angle, near multiples of pi too, so where it agrees the reference is right: the table's own
// test leans on the reference alone, on the systems whose library cannot serve.
TEST(SineReference, AgreesWithTheCLibrarysLongDoubleSineAtEveryTableAngle) {
  int wrong = 0;
  for (std::size_t i = 0; i < sine_table::kEntries; ++i) {
    const double angle = static_cast<double>(i) / sine_table::kIndexPerRadianWide;
    const long double library = std::sin(static_cast<long double>(angle));
    const auto reference = static_cast<long double>(sine_reference::sine(angle));
    const long double ulp = std::nextafter(std::abs(library), 2.0L) - std::abs(library);
    if (std::abs(reference - library) > 2 * ulp && ++wrong <= 5) {
      ADD_FAILURE() << "at entry " << i << " the reference gives " << reference << ", the library " << library;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace loam
