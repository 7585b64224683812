// Item model meshes of dropped items and falling blocks: one matrix per instance, the item's own
// texture, and the enchantment glint where the model carries it.

#include "render/world/shader_parts/camera.wgsl"

#include "render/world/shader_parts/glint_uniform.wgsl"

struct ItemOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) shade: f32,
  @location(2) tint: vec3<f32>,
  @location(3) glint: vec3<f32>,
}

@group(0) @binding(0) var<uniform> camera: Camera;
@group(0) @binding(1) var item_texture: texture_2d<f32>;
@group(0) @binding(2) var item_sampler: sampler;
@group(1) @binding(0) var glint_texture: texture_2d<f32>;
@group(1) @binding(1) var glint_sampler: sampler;
@group(1) @binding(2) var<uniform> glint: GlintUniform;

@vertex
fn vertex(
  @location(0) position: vec3<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) shade: f32,
  @location(3) tint: vec3<f32>,
  @location(4) glint_uv_mode: vec3<f32>,
  @location(5) c0: vec4<f32>,
  @location(6) c1: vec4<f32>,
  @location(7) c2: vec4<f32>,
  @location(8) c3: vec4<f32>,
) -> ItemOutput {
  var out: ItemOutput;
  let model: mat4x4<f32> = mat4x4<f32>(c0, c1, c2, c3);
  out.position = camera.view_projection * (model * vec4<f32>(position, 1.0));
  out.uv = uv;
  out.shade = shade;
  out.tint = tint;
  out.glint = glint_uv_mode;
  return out;
}

@fragment
fn fragment(in: ItemOutput) -> @location(0) vec4<f32> {
  let texel: vec4<f32> = textureSample(item_texture, item_sampler, in.uv);
  if texel.a < 0.1 {
    discard;
  }
  var rgb: vec3<f32> = texel.rgb * in.tint * in.shade;
  var opacity: f32 = texel.a;
  #include "render/world/shader_parts/item_glint.wgsl"
  return vec4<f32>(rgb, opacity);
}
