#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/error.h"
#include "persistence/input_file.h"
#include "persistence/nbt_tag.h"

// Capped reads of NBT files and of gzip or zlib data. The cap is enforced while reading: a stream
// that expands without bound costs at most the cap plus the decoder's state.
namespace loam::nbt_file {

inline constexpr std::size_t kMaxDecodedBytes = 67'108'864;
inline constexpr std::size_t kInputBufferBytes = 32 * 1024;

enum class Wrapper : std::uint8_t { Gzip, Zlib };

// The rest of the file, at most the cap; the file is closed on return.
Result<std::vector<std::uint8_t>> read_capped(InputFile file);
// Decodes the file as gzip and parses the document; the file is closed on return.
Result<NbtRoot> read_gzip_file(InputFile file);
Result<NbtRoot> read_gzip_bytes(std::span<const std::uint8_t> bytes);

// The decoded bytes of a gzip or zlib stream, at most the cap. Data after the end of the first stream
// is ignored.
Result<std::vector<std::uint8_t>> inflate_bytes(std::span<const std::uint8_t> bytes, Wrapper wrapper);

}  // namespace loam::nbt_file
