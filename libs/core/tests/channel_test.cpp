/*
 * Checks delivery, blocking and disconnection on bounded and unbounded channels, with real threads
 * on the sending side. Each test moves or copies the endpoints deliberately, because a side counts
 * as gone only when its last handle is destroyed.
 */
#include "core/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace loam {
namespace {

TEST(Channel, ManyProducersDeliverEverything) {
  auto [tx, rx] = unbounded_channel<int>();
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    // Each thread owns a copy of the sender, and the receive loop below ends once these copies are
    // destroyed.
    producers.emplace_back([tx = tx, p]() mutable {
      for (int i = 0; i < 1000; ++i) ASSERT_TRUE(tx.send(p * 1000 + i));
    });
  }
  { auto dropped = std::move(tx); }  // only the producers' copies remain
  // The values p * 1000 + i are distinct across producers, so a set of 4000 proves that none was
  // lost.
  std::set<int> seen;
  while (auto v = rx.recv()) seen.insert(*v);
  for (auto& t : producers) t.join();
  EXPECT_EQ(seen.size(), 4000u);
  EXPECT_EQ(rx.try_recv().error(), TryRecvError::Disconnected);
}

TEST(Channel, BoundedChannelBlocksWhenFull) {
  auto [tx, rx] = bounded_channel<int>(2);
  ASSERT_TRUE(tx.try_send(1).has_value());
  ASSERT_TRUE(tx.try_send(2).has_value());
  EXPECT_EQ(tx.try_send(3).error(), TrySendError::Full);

  std::atomic<bool> sent{false};
  std::thread producer([&, tx = tx]() mutable {
    ASSERT_TRUE(tx.send(3));
    sent = true;
  });
  // Gives the producer time to reach the full channel; a producer that starts late also leaves the
  // flag false.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(sent.load());
  EXPECT_EQ(rx.recv(), 1);
  // Receiving 1 freed a slot, so the blocked send can finish. Joining first makes the flag certain
  // to be set.
  producer.join();
  EXPECT_TRUE(sent.load());
  EXPECT_EQ(rx.try_recv().value(), 2);
  EXPECT_EQ(rx.try_recv().value(), 3);
  EXPECT_EQ(rx.try_recv().error(), TryRecvError::Empty);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = bounded_channel<int>(1);
  ASSERT_TRUE(tx.send(1));
  std::thread producer([tx = tx]() mutable { EXPECT_FALSE(tx.send(2)); });  // blocks: full
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  { auto gone = std::move(rx); }
  producer.join();
  EXPECT_TRUE(tx.is_disconnected());
  EXPECT_EQ(tx.try_send(3).error(), TrySendError::Disconnected);
}

TEST(Channel, RecvTimeoutReportsEmpty) {
  auto [tx, rx] = unbounded_channel<int>();
  EXPECT_EQ(rx.recv_timeout(std::chrono::milliseconds(5)).error(), TryRecvError::Empty);
  ASSERT_TRUE(tx.send(5));
  EXPECT_EQ(rx.recv_timeout(std::chrono::milliseconds(5)).value(), 5);
}

}  // namespace
}  // namespace loam
