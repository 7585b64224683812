/*
 * Carries values from one or more senders to a single receiver through a queue that both ends own
 * jointly. Senders push under the shared mutex and wake the receiver; the receiver pops under the
 * same mutex and, on a bounded channel, wakes one waiting sender. Each end records its departure
 * in the shared state, so the other stops waiting for it. Channels come from the factory
 * functions; a default-constructed or moved-from end has no state and may only be assigned to or
 * destroyed.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace loam {

enum class TryRecvError : std::uint8_t { Empty, Disconnected };
enum class TrySendError : std::uint8_t { Full, Disconnected };

namespace channel_detail {

template <typename T>
struct State {
  std::mutex mutex;
  std::condition_variable readable;
  std::condition_variable writable;
  std::deque<T> queue;
  std::size_t capacity = 0;  // 0: unbounded
  // Starts at 1 for the sender that make_channel builds, since the private constructor does not
  // count itself.
  std::size_t senders = 1;
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <typename T>
class Receiver;

// The sending end of a multi-producer channel; copies are further senders. The channel disconnects
// for the receiver when the last sender is gone, and for senders when the receiver is gone.
template <typename T>
class Sender {
 public:
  Sender() = default;
  // Moves leave the count alone, but a copy is one more holder whose departure must be awaited.
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(Sender&&) noexcept = default;
  Sender& operator=(const Sender& other) {
    if (this != &other) {
      Sender copy(other);
      // The old state ends up in `copy`, whose destructor gives up this sender's place in the old
      // channel.
      std::swap(state_, copy.state_);
    }
    return *this;
  }
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      // Without this the old channel's count would never reach 0 and its receiver could wait
      // forever.
      drop();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Sender() { drop(); }

  // Blocks while a bounded channel is full. False when the receiver is gone (the value is dropped).
  bool send(T value) {
    std::unique_lock lock(state_->mutex);
    // With capacity 2 and two values queued this sleeps until a pop leaves one, or until the
    // receiver goes.
    state_->writable.wait(lock, [&] {
      return !state_->receiver_alive || state_->capacity == 0 || state_->queue.size() < state_->capacity;
    });
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    // Unlocked first, so the woken receiver does not run straight into a held mutex.
    lock.unlock();
    state_->readable.notify_one();
    return true;
  }

  // Does not wait for room. A missing receiver is reported ahead of a full queue, and a refused
  // value is not handed back.
  std::expected<void, TrySendError> try_send(T value) {
    std::unique_lock lock(state_->mutex);
    if (!state_->receiver_alive) return std::unexpected(TrySendError::Disconnected);
    if (state_->capacity != 0 && state_->queue.size() >= state_->capacity) return std::unexpected(TrySendError::Full);
    state_->queue.push_back(std::move(value));
    lock.unlock();
    state_->readable.notify_one();
    return {};
  }

  bool is_disconnected() const {
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_alive;
  }

 private:
  friend class Receiver<T>;
  template <typename U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t);

  explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

  void drop() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      // Counted down under the mutex, so a receiver about to sleep cannot miss the change. Only
      // the last departure alters what it waits for, hence the notice only then.
      last = --state_->senders == 0;
    }
    if (last) state_->readable.notify_all();
    state_.reset();
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

// The one receiving end of a channel; move-only.
template <typename T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      drop();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Receiver() { drop(); }

  std::expected<T, TryRecvError> try_recv() {
    std::unique_lock lock(state_->mutex);
    if (state_->queue.empty()) {
      // Reached only with an empty queue, so values sent before the last sender left are still
      // delivered first.
      return std::unexpected(state_->senders == 0 ? TryRecvError::Disconnected : TryRecvError::Empty);
    }
    return pop(lock);
  }

  // Blocks until a value arrives; none once the channel is empty and every sender is gone.
  std::optional<T> recv() {
    std::unique_lock lock(state_->mutex);
    state_->readable.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (state_->queue.empty()) return std::nullopt;
    return pop(lock);
  }

  template <typename Rep, typename Period>
  std::expected<T, TryRecvError> recv_timeout(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(state_->mutex);
    // The wait's result is not needed: the queue is looked at again, so a value arriving right at
    // the deadline is still returned.
    state_->readable.wait_for(lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (state_->queue.empty()) {
      return std::unexpected(state_->senders == 0 ? TryRecvError::Disconnected : TryRecvError::Empty);
    }
    return pop(lock);
  }

 private:
  template <typename U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t);

  explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

  // Needs the lock held and a non-empty queue, and returns with the lock released. One pop frees
  // one place, so waking one sender is enough.
  T pop(std::unique_lock<std::mutex>& lock) {
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    const bool bounded = state_->capacity != 0;
    lock.unlock();
    if (bounded) state_->writable.notify_one();
    return value;
  }

  void drop() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      // Frees undelivered values now; the state itself may live on as long as a sender holds it.
      state_->queue.clear();
    }
    // Every blocked sender has to wake and return false, not just one.
    state_->writable.notify_all();
    state_.reset();
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

// capacity 0 makes an unbounded channel.
template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto state = std::make_shared<channel_detail::State<T>>();
  state->capacity = capacity;
  return {Sender<T>(state), Receiver<T>(state)};
}

template <typename T>
std::pair<Sender<T>, Receiver<T>> unbounded_channel() {
  return make_channel<T>(0);
}

template <typename T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(std::size_t capacity) {
  // A capacity of 0 would mean unbounded, so it is raised to 1.
  return make_channel<T>(capacity == 0 ? 1 : capacity);
}

}  // namespace loam
