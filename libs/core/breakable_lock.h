#pragma once

// A mutex around a value that refuses further locking once a holder has left by an exception: the
// value may then be half-changed, so every later user is told so instead of reading it.

#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <utility>

namespace loam {

struct LockBroken {};

template <typename T>
class BreakableLock {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), exceptions_(other.exceptions_), lock_(std::move(other.lock_)) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ != nullptr && std::uncaught_exceptions() > exceptions_) owner_->broken_.store(true);
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class BreakableLock;
    explicit Guard(BreakableLock& owner)
        : owner_(&owner), exceptions_(std::uncaught_exceptions()), lock_(owner.mutex_) {}

    BreakableLock* owner_;
    int exceptions_;
    std::unique_lock<std::mutex> lock_;
  };

  BreakableLock() = default;
  explicit BreakableLock(T value) : value_(std::move(value)) {}
  BreakableLock(const BreakableLock&) = delete;
  BreakableLock& operator=(const BreakableLock&) = delete;

  // Waits for the value; a broken lock is reported without waiting for or touching it.
  std::expected<Guard, LockBroken> lock() {
    if (broken_.load()) return std::unexpected(LockBroken{});
    Guard guard(*this);
    if (broken_.load()) return std::unexpected(LockBroken{});
    return guard;
  }

  bool is_broken() const { return broken_.load(); }
  // For tests of the callers' handling of a broken lock.
  void mark_broken_for_testing() { broken_.store(true); }

 private:
  std::mutex mutex_;
  std::atomic<bool> broken_{false};
  T value_{};
};

}  // namespace loam
