#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/shared.h"

namespace loam {

// The field-wise equality the tick uses to notice changes: fields in declaration order, texts by
// length and bytes, floats by value (NaN never equals), optionals both absent or both equal, lists
// and maps entry by entry, shared handles by what they hold.
namespace field_equality {

template <typename T>
bool equal(const T& a, const T& b);

template <typename T>
bool equal_one(const T& a, const T& b) {
  return a == b;
}
template <typename T>
bool equal_one(const std::optional<T>& a, const std::optional<T>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || equal(*a, *b);
}
template <typename T>
bool equal_one(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!equal(a[i], b[i])) return false;
  }
  return true;
}
template <typename K, typename V, typename C>
bool equal_one(const std::map<K, V, C>& a, const std::map<K, V, C>& b) {
  if (a.size() != b.size()) return false;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
    if (!equal(x->first, y->first) || !equal(x->second, y->second)) return false;
  }
  return true;
}
template <typename T>
bool equal_one(const Shared<T>& a, const Shared<T>& b) {
  return a.get() == b.get() || (a && b && equal(*a, *b));
}

template <typename T>
bool equal(const T& a, const T& b) {
  return equal_one(a, b);
}

// Two records given as ties of their fields in declaration order.
template <typename... Fields>
bool fields_equal(const std::tuple<const Fields&...>& a, const std::tuple<const Fields&...>& b) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) { return (equal(std::get<I>(a), std::get<I>(b)) && ...); }
  (std::index_sequence_for<Fields...>{});
}

}  // namespace field_equality

}  // namespace loam
