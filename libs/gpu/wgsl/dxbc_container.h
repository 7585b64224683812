#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace loam::wgsl::dxbc {

// The container Direct3D reads shader bytecode from: "DXBC", a 16-byte checksum, version 1, the total
// size, then the chunks ("ISGN", "OSGN", "SHEX"), each a four-character code, a size and its bytes.

// The checksum over everything after the checksum field: MD5's rounds, with the message length stored
// where Direct3D's runtime expects it rather than where MD5 puts it.
std::array<std::uint32_t, 4> checksum(std::span<const std::uint8_t> container);

struct Chunk {
  std::array<char, 4> code{};
  std::vector<std::uint8_t> bytes{};
};

// The whole container with its checksum filled in.
std::vector<std::uint8_t> container(const std::vector<Chunk>& chunks);

// One element of an input or output signature.
enum class ComponentType : std::uint32_t { Uint = 1, Sint = 2, Float = 3 };
// Direct3D's system value names (D3D_NAME) the signatures and declarations use. Render targets are
// named by their semantic alone: their signature element carries no system value.
enum class SystemValue : std::uint32_t {
  None = 0,
  Position = 1,
  VertexId = 6,
  InstanceId = 8,
  IsFrontFace = 9,
};

struct SignatureElement {
  std::string semantic{};
  std::uint32_t semantic_index = 0;
  SystemValue system_value = SystemValue::None;
  ComponentType component_type = ComponentType::Float;
  std::uint32_t reg = 0;
  std::uint8_t mask = 0xF;
};

// An "ISGN" or "OSGN" chunk. Inputs mark every declared component as read; outputs mark none as
// left unwritten.
Chunk signature(std::array<char, 4> code, const std::vector<SignatureElement>& elements, bool output);

}  // namespace loam::wgsl::dxbc
