#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>

#include "core/shared.h"

namespace loam {

// An optional fixed-size array behind a `Shared` handle: copies share the array, and a writer takes
// its own copy through `make_mut` first. Arrays whose every element is the same value are the one
// shared instance of that value, so the many sections of a world that are all air, all sky-lit or
// all one biome hold a single array between them. Readers see a plain `std::array` either way.
template <typename T, std::size_t N>
class SharedArray {
 public:
  using Array = std::array<T, N>;

  SharedArray() = default;

  // The shared instance of the array filled with `value`.
  static SharedArray uniform(T value) { return SharedArray(pool().get(value)); }

  // An array holding `values`: the shared instance of their value when they are all equal, a new
  // array otherwise.
  static SharedArray copy_of(std::span<const T, N> values) {
    if (std::all_of(values.begin() + 1, values.end(), [&](T v) { return v == values[0]; })) return uniform(values[0]);
    return SharedArray(Shared<Array>::make(CopyOf{values}));
  }

  // A new array holding `values`, which the caller has found are not all equal: no pass looks for
  // the shared instance again.
  static SharedArray copy_of_mixed(std::span<const T, N> values) {
    return SharedArray(Shared<Array>::make(CopyOf{values}));
  }

  // An array filled by `fill(Array&)`, which writes every element. When the result is uniform the
  // shared instance replaces it, so filling costs nothing beyond the pass that built it.
  template <typename Fill>
  static SharedArray build(Fill&& fill) {
    SharedArray result;
    result.data_ = Shared<Array>::make();
    Array& values = result.data_.make_mut();
    fill(values);
    if (std::all_of(values.begin() + 1, values.end(), [&](T v) { return v == values[0]; })) return uniform(values[0]);
    return result;
  }

  bool has_value() const { return static_cast<bool>(data_); }
  explicit operator bool() const { return has_value(); }
  const Array& operator*() const { return *data_; }
  const Array* operator->() const { return data_.get(); }
  const Array* get() const { return data_.get(); }
  void reset() { data_ = Shared<Array>(); }

  // The array for writing, private to this holder: a shared array (every uniform one included, since
  // the pool keeps its own reference) is copied first, so no other holder ever sees the write.
  // Requires a present array.
  Array& make_mut() { return data_.make_mut(); }

  static bool same(const SharedArray& a, const SharedArray& b) { return Shared<Array>::same(a.data_, b.data_); }

  // A handle that sees this array without keeping it alive (and without making writes copy it).
  Weak<Array> weak() const { return Weak<Array>(data_); }
  // Whether `weak` still sees this very array.
  bool held_by(const Weak<Array>& weak) const {
    const std::optional<Shared<Array>> strong = weak.lock();
    return strong && Shared<Array>::same(*strong, data_);
  }

 private:
  explicit SharedArray(Shared<Array> data) : data_(std::move(data)) {}

  // Converts to the array of `values`, which the shared block's value is then made as: made empty and
  // copied into, it would be zeroed first only to be overwritten.
  struct CopyOf {
    std::span<const T, N> values;
    operator Array() const {
      Array out;
      std::copy(values.begin(), values.end(), out.begin());
      return out;
    }
  };

  // The uniform instances, one per value. Entries nobody else holds any more are dropped whenever
  // the table has doubled since the last sweep, so values that were uniform once do not pin memory.
  class Pool {
   public:
    Shared<Array> get(T value) {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(value);
      if (it == entries_.end()) {
        if (entries_.size() >= sweep_at_) sweep();
        Shared<Array> array = Shared<Array>::make();
        array.make_mut().fill(value);
        it = entries_.emplace(value, std::move(array)).first;
      }
      return it->second;
    }

   private:
    static constexpr std::size_t kFirstSweep = 64;

    // Under the lock: a count of one means only the table holds the entry, and nobody can take a new
    // reference to it without the lock.
    void sweep() {
      std::erase_if(entries_, [](const auto& entry) { return entry.second.unique(); });
      sweep_at_ = std::max(kFirstSweep, 2 * entries_.size());
    }

    std::mutex mutex_;
    std::map<T, Shared<Array>> entries_;
    std::size_t sweep_at_ = kFirstSweep;
  };

  static Pool& pool() {
    static Pool instance;
    return instance;
  }

  Shared<Array> data_;
};

}  // namespace loam
