// The GUI overlay drawn over the world: a full-screen quad reading the overlay texel under each
// pixel, with the enchantment glint added where the glint mask marks an item.

#include "render/world/shader_parts/glint_uniform.wgsl"

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@group(0) @binding(0) var overlay: texture_2d<f32>;
@group(0) @binding(1) var overlay_sampler: sampler;
@group(0) @binding(2) var glint_mask: texture_2d<u32>;
@group(0) @binding(3) var glint_texture: texture_2d<f32>;
@group(0) @binding(4) var glint_sampler: sampler;
@group(0) @binding(5) var<uniform> glint: GlintUniform;
@group(1) @binding(0) var<uniform> gui: vec4<f32>;

#include "gpu/shader_parts/fullscreen_quad.wgsl"

@fragment
fn fragment(in: VertexOutput) -> @location(0) vec4<f32> {
  let size: vec2<u32> = textureDimensions(overlay);
  let pixel: vec2<u32> = min(vec2<u32>(in.position.xy / gui.x), size - vec2<u32>(1u, 1u));
  var colour: vec4<f32> = textureLoad(overlay, pixel, 0);
  let mask: vec4<u32> = textureLoad(glint_mask, pixel, 0);
  if glint.enabled > 0.5 && mask.a > 0u {
    var scale: f32 = 0.125;
    if mask.b != 0u {
      scale = 8.0;
    }
    let uv: vec2<f32> = vec2<f32>(mask.rg) * scale / 65535.0;
    let rotated: vec2<f32> = vec2<f32>(0.98480775 * uv.x - 0.17364818 * uv.y, 0.17364818 * uv.x + 0.98480775 * uv.y);
    let texel: vec3<f32> = textureSampleLevel(glint_texture, glint_sampler, rotated + glint.offset, 0.0).rgb;
    let contribution: vec3<f32> = texel * glint.strength;
    colour = vec4<f32>(colour.rgb + contribution * contribution * (f32(mask.a) / 255.0), colour.a);
  }
  return colour;
}

@fragment
fn inverted_fragment(in: VertexOutput) -> @location(0) vec4<f32> {
  let pixel: vec2<i32> = vec2<i32>(floor(in.position.xy / gui.x)) - vec2<i32>(gui.yz);
  let size: vec2<i32> = vec2<i32>(textureDimensions(overlay));
  if pixel.x < 0 || pixel.y < 0 || pixel.x >= size.x || pixel.y >= size.y {
    discard;
  }
  let colour: vec4<f32> = textureLoad(overlay, pixel, 0);
  if colour.a < 0.1 {
    discard;
  }
  return colour;
}
