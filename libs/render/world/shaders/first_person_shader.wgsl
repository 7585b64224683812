// The held items and the bare arm of the first-person view: one matrix per side of the screen, the
// skin or item texture, and the enchantment glint as the ground items draw it.

struct Transform {
  matrix: mat4x4<f32>,
}

#include "render/world/shader_parts/glint_uniform.wgsl"

struct HandOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) shade: f32,
  @location(2) tint: vec3<f32>,
  @location(3) glint: vec3<f32>,
}

@group(0) @binding(0) var<uniform> transform: Transform;
@group(1) @binding(0) var skin_or_item: texture_2d<f32>;
@group(1) @binding(1) var nearest: sampler;
@group(2) @binding(0) var glint_texture: texture_2d<f32>;
@group(2) @binding(1) var glint_sampler: sampler;
@group(2) @binding(2) var<uniform> glint: GlintUniform;

@vertex
fn vertex(
  @location(0) position: vec3<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) shade: f32,
  @location(3) tint: vec3<f32>,
  @location(4) glint_uv_mode: vec3<f32>,
) -> HandOutput {
  var out: HandOutput;
  out.position = transform.matrix * vec4<f32>(position, 1.0);
  out.uv = uv;
  out.shade = shade;
  out.tint = tint;
  out.glint = glint_uv_mode;
  return out;
}

@fragment
fn fragment(in: HandOutput) -> @location(0) vec4<f32> {
  let texel: vec4<f32> = textureSample(skin_or_item, nearest, in.uv);
  if texel.a < 0.1 {
    discard;
  }
  var rgb: vec3<f32> = texel.rgb * in.tint * in.shade;
  var opacity: f32 = texel.a;
  #include "render/world/shader_parts/item_glint.wgsl"
  return vec4<f32>(rgb, opacity);
}
