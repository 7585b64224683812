// The Sun and the Moon: one textured square each, its alpha scaled by the body's brightness.

struct State {
  view_projection: mat4x4<f32>,
  params: vec4<f32>,
}

struct BodyOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@group(0) @binding(0) var<uniform> state: State;
@group(0) @binding(1) var celestial_texture: texture_2d<f32>;
@group(0) @binding(2) var celestial_sampler: sampler;

@vertex
fn vertex(@location(0) position: vec3<f32>, @location(1) uv: vec2<f32>) -> BodyOutput {
  var out: BodyOutput;
  out.position = state.view_projection * vec4<f32>(position, 1.0);
  out.uv = uv;
  return out;
}

@fragment
fn fragment(in: BodyOutput) -> @location(0) vec4<f32> {
  let texel: vec4<f32> = textureSample(celestial_texture, celestial_sampler, in.uv);
  return vec4<f32>(texel.rgb, texel.a * state.params.x);
}
