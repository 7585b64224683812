// A textured quad: the vertex stage passes a clip-space position (location 0) and texture
// coordinates (location 1) on; the fragment stage samples the texture and multiplies by the tint.

struct Tint {
  colour: vec4<f32>,
}

@group(0) @binding(0) var<uniform> tint: Tint;
@group(0) @binding(1) var atlas: texture_2d<f32>;
@group(0) @binding(2) var atlas_sampler: sampler;

struct VertexOutput {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@vertex
fn vertex_main(@location(0) position: vec2<f32>, @location(1) uv: vec2<f32>) -> VertexOutput {
  var out: VertexOutput;
  out.clip = vec4<f32>(position, 0.5, 1.0);
  out.uv = uv;
  return out;
}

@fragment
fn fragment_main(in: VertexOutput) -> @location(0) vec4<f32> {
  return textureSample(atlas, atlas_sampler, in.uv) * tint.colour;
}
