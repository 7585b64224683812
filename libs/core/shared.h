#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace loam {

// An atomically reference-counted handle to an immutable-by-default value: one pointer to a block
// holding the count and the value. `make_mut` gives copy-on-write: it clones the value first when
// another handle still shares it. A default-constructed handle is empty.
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
  struct Block {
    template <typename... Args>
    explicit Block(Args&&... args) : value(std::forward<Args>(args)...) {}
    std::atomic<std::uint32_t> count{1};
    T value;
  };

  explicit Shared(Block* block) : block_(block) {}

  void retain() noexcept {
    if (block_) block_->count.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (block_ && block_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

template <typename T, typename... Args>
Shared<T> make_shared_value(Args&&... args) {
  return Shared<T>::make(std::forward<Args>(args)...);
}

}  // namespace loam
