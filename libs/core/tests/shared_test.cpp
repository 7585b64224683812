#include "core/shared.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace loam {
namespace {

TEST(Shared, IsOnePointer) {
  static_assert(sizeof(Shared<std::vector<int>>) == 8);
  EXPECT_FALSE(Shared<int>());
}

TEST(Shared, MakeMutClonesOnlyWhenShared) {
  auto a = make_shared_value<std::vector<int>>(3, 7);
  const int* original = a->data();
  a.make_mut()[0] = 1;  // unique: written in place
  EXPECT_EQ(a->data(), original);

  Shared<std::vector<int>> b = a;
  EXPECT_EQ(a.use_count(), 2u);
  b.make_mut()[1] = 9;
  EXPECT_FALSE(Shared<std::vector<int>>::same(a, b));
  EXPECT_EQ((*a)[1], 7);
  EXPECT_EQ((*b)[1], 9);
  EXPECT_EQ(a.use_count(), 1u);
  EXPECT_EQ(b.use_count(), 1u);
}

TEST(Shared, CountsStayBalancedAcrossThreads) {
  auto value = make_shared_value<std::string>("snapshot");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([value] {
      for (int i = 0; i < 10000; ++i) {
        Shared<std::string> copy = value;
        Shared<std::string> moved = std::move(copy);
        ASSERT_EQ(*moved, "snapshot");
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(value.use_count(), 1u);
}

TEST(Shared, AssignmentReleasesTheOldValue) {
  auto a = make_shared_value<int>(1);
  auto b = make_shared_value<int>(2);
  Shared<int> c = a;
  c = b;
  EXPECT_EQ(a.use_count(), 1u);
  EXPECT_EQ(b.use_count(), 2u);
  Shared<int>& same = c;  // through a reference, so the compiler does not flag the self-assignment
  c = same;              // self-assignment is harmless
  EXPECT_EQ(*c, 2);
  c = std::move(b);
  EXPECT_EQ(c.use_count(), 1u);
}

}  // namespace
}  // namespace loam
