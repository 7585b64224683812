#include "core/shared.h"

#include <gtest/gtest.h>

#include <atomic>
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
  c = same;               // self-assignment is harmless
  EXPECT_EQ(*c, 2);
  c = std::move(b);
  EXPECT_EQ(c.use_count(), 1u);
}

// Counts live instances, so a test can tell when the value itself was destroyed.
struct Tracked {
  explicit Tracked(std::atomic<int>& live) : live(&live) { ++live; }
  Tracked(const Tracked& other) : live(other.live) { ++*live; }
  ~Tracked() { --*live; }
  std::atomic<int>* live;
};

TEST(Weak, LocksWhileAStrongHandleLivesAndDestroysTheValueWithTheLast) {
  std::atomic<int> live = 0;
  Weak<Tracked> weak;
  EXPECT_FALSE(weak.lock());
  {
    auto strong = make_shared_value<Tracked>(live);
    weak = Weak<Tracked>(strong);
    const Weak<Tracked> copy = weak;
    auto locked = copy.lock();
    ASSERT_TRUE(locked);
    EXPECT_TRUE(Shared<Tracked>::same(*locked, strong));
    EXPECT_EQ(strong.use_count(), 2u);
  }
  // The weak handle outlives the value but does not keep it: the value is gone, the block stays for
  // the weak handle alone (the sanitizer reports it if it leaks or is freed early).
  EXPECT_EQ(live.load(), 0);
  EXPECT_TRUE(weak.expired());
  EXPECT_FALSE(weak.lock());

  // make_mut on a value that weak handles see moves the writer to a copy; the old value stays visible.
  auto a = make_shared_value<Tracked>(live);
  Shared<Tracked> b = a;
  const Weak<Tracked> seen(a);
  b.make_mut();
  EXPECT_EQ(live.load(), 2);
  EXPECT_TRUE(Shared<Tracked>::same(*seen.lock(), a));
  a = Shared<Tracked>();
  EXPECT_FALSE(seen.lock());
  EXPECT_EQ(live.load(), 1);
}

TEST(Weak, LockRacesTheLastRelease) {
  std::atomic<int> live = 0;
  for (int round = 0; round < 200; ++round) {
    auto strong = make_shared_value<Tracked>(live);
    const Weak<Tracked> weak(strong);
    std::atomic<bool> go = false;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&weak, &go] {
        while (!go.load()) {
        }
        for (int i = 0; i < 200; ++i) {
          Weak<Tracked> copy = weak;
          if (auto locked = copy.lock()) {
            ASSERT_EQ((*locked)->live->load(), 1);
          }
        }
      });
    }
    go = true;
    strong = Shared<Tracked>();
    for (auto& t : threads) t.join();
    EXPECT_EQ(live.load(), 0);
    EXPECT_FALSE(weak.lock());
  }
}

}  // namespace
}  // namespace loam
