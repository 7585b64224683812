/*
 * Compares two NBT trees by value, recursing through lists and compounds until the first
 * difference.
 */
#include "persistence/nbt_equality.h"

#include <algorithm>

namespace loam {

namespace {

bool lists_eq(const NbtList& a, const NbtList& b) {
  // Two empty lists with different element types are unequal.
  return a.element_type == b.element_type && std::ranges::equal(a.elements, b.elements, nbt_eq);
}

bool compounds_eq(const NbtCompound& a, const NbtCompound& b) {
  // Entries pair up by position, not by name.
  return std::ranges::equal(a.entries, b.entries, [](const NbtEntry& x, const NbtEntry& y) {
    return x.name == y.name && nbt_eq(x.value, y.value);
  });
}

}  // namespace

bool nbt_eq(const NbtTag& a, const NbtTag& b) {
  // Past this check, each `get_if` on `b` below is non-null.
  if (a.value.index() != b.value.index()) return false;
  // A NaN is unequal even to itself, while 0.0 equals -0.0.
  if (const auto* f = a.get_if<float>()) return *f == *b.get_if<float>();
  if (const auto* d = a.get_if<double>()) return *d == *b.get_if<double>();
  if (const auto* l = a.get_if<NbtList>()) return lists_eq(*l, *b.get_if<NbtList>());
  if (const auto* c = a.get_if<NbtCompound>()) return compounds_eq(*c, *b.get_if<NbtCompound>());
  return a.value == b.value;
}

}  // namespace loam
