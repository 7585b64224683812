#pragma once

#include <cstddef>
#include <string_view>

#include "core/error.h"
#include "persistence/transaction_manifest.h"

namespace loam::recovery {

inline constexpr std::uint32_t kMaxTransactionVersion = 14;
// Dependencies, absent entries, files and deletions together.
inline constexpr std::size_t kMaxTransactionEntries = 4096;

// True for exactly 64 lower-case hexadecimal digits.
bool is_well_formed_hash(std::string_view text);

// Checks that a manifest describes a change the recovery can undo; reads no file. The first fault
// found is the error.
Result<void> validate_manifest(const Manifest& manifest);

}  // namespace loam::recovery
