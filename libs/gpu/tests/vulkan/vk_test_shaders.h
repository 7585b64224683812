#pragma once

#include <string_view>

namespace loam::gpu::testing {

// Stand-ins for the WGSL texts of the shader build: each names the compiled test shaders it stands
// for, registered with hand-written reflection.
// "colour shader": `vertex` (location 0 vec3 position, 1 vec4 colour), `instanced_vertex` (the same
// and a matrix per instance at locations 2 to 5), `fragment_unorm`, `fragment_srgb` and
// `fragment_position` (group 0 binding 0 a 16-byte uniform holding the target size).
inline constexpr std::string_view kColourShader = "// vulkan test: colour shader\n";
// "texture shader": `fullscreen_vertex`, `load_fragment` (group 0 binding 0 a u32 2D texture, writes
// u32), `cube_fragment` (group 0 binding 0 an f32 cube texture, binding 1 a sampler).
inline constexpr std::string_view kTextureShader = "// vulkan test: texture shader\n";
void register_vulkan_test_shaders();

}  // namespace loam::gpu::testing
