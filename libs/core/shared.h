#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace loam {

template <typename T>
class Weak;

// An atomically reference-counted handle to an immutable-by-default value: one pointer to a block
// holding the count and the value. `make_mut` gives copy-on-write: it clones the value first when
// another handle still shares it. A default-constructed handle is empty. `Weak` handles observe the
// value without keeping it alive.
template <typename T>
class Shared {
 public:
  Shared() = default;

  template <typename... Args>
  static Shared make(Args&&... args) {
    return Shared(new Block(std::forward<Args>(args)...));
  }

  Shared(const Shared& other) noexcept : block_(other.block_) { retain(); }
  Shared(Shared&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  Shared& operator=(const Shared& other) noexcept {
    if (block_ != other.block_) {
      Shared copy(other);
      swap(copy);
    }
    return *this;
  }
  Shared& operator=(Shared&& other) noexcept {
    if (this != &other) {
      release();
      block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
  }
  ~Shared() { release(); }

  void swap(Shared& other) noexcept { std::swap(block_, other.block_); }

  explicit operator bool() const { return block_ != nullptr; }
  const T& operator*() const { return block_->value; }
  const T* operator->() const { return &block_->value; }
  const T* get() const { return block_ ? &block_->value : nullptr; }

  // The value for writing; clones it first when it is shared, so other handles never see the write.
  T& make_mut() {
    if (block_->count.load(std::memory_order_acquire) != 1) {
      Block* copy = new Block(block_->value);
      release();
      block_ = copy;
    }
    return block_->value;
  }

  std::uint32_t use_count() const { return block_ ? block_->count.load(std::memory_order_acquire) : 0; }
  bool unique() const { return use_count() == 1; }
  static bool same(const Shared& a, const Shared& b) { return a.block_ == b.block_; }

 private:
  friend class Weak<T>;

  // The value ends with the last strong handle, the block with the last handle of either kind: the
  // strong handles together hold one weak reference, so `weak` reaches 0 only after `count` has.
  struct Block {
    template <typename... Args>
    explicit Block(Args&&... args) : value(std::forward<Args>(args)...) {}
    ~Block() {}
    std::atomic<std::uint32_t> count{1};
    std::atomic<std::uint32_t> weak{1};
    union {
      T value;
    };
  };

  static void release_weak(Block* block) noexcept {
    if (block->weak.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block;
  }

  explicit Shared(Block* block) : block_(block) {}

  void retain() noexcept {
    if (block_) block_->count.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (block_ && block_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::destroy_at(&block_->value);
      release_weak(block_);
    }
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

// A handle that sees a `Shared` value while some strong handle keeps it, without keeping it itself:
// caches hold these so that they never decide how long a value lives.
template <typename T>
class Weak {
 public:
  Weak() = default;
  explicit Weak(const Shared<T>& strong) noexcept : block_(strong.block_) { retain(); }
  Weak(const Weak& other) noexcept : block_(other.block_) { retain(); }
  Weak(Weak&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  Weak& operator=(const Weak& other) noexcept {
    if (block_ != other.block_) {
      Weak copy(other);
      std::swap(block_, copy.block_);
    }
    return *this;
  }
  Weak& operator=(Weak&& other) noexcept {
    if (this != &other) {
      release();
      block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
  }
  ~Weak() { release(); }

  // A strong handle while one still exists; none once the last has gone, even if another thread is
  // dropping it right now. The count is raised only from a non-zero value, so a value being destroyed
  // is never handed out again.
  std::optional<Shared<T>> lock() const noexcept {
    if (!block_) return std::nullopt;
    std::uint32_t count = block_->count.load(std::memory_order_relaxed);
    while (count != 0) {
      if (block_->count.compare_exchange_weak(count, count + 1, std::memory_order_acquire, std::memory_order_relaxed))
        return Shared<T>(block_);
    }
    return std::nullopt;
  }
  bool expired() const noexcept { return !block_ || block_->count.load(std::memory_order_acquire) == 0; }

 private:
  using Block = typename Shared<T>::Block;

  void retain() noexcept {
    if (block_) block_->weak.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (block_) Shared<T>::release_weak(block_);
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

template <typename T, typename... Args>
Shared<T> make_shared_value(Args&&... args) {
  return Shared<T>::make(std::forward<Args>(args)...);
}

}  // namespace loam
