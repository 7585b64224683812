// Copies one texture onto another of the same size: two triangles over the whole target, each pixel
// loading the source texel under it, so that nothing is filtered on the way.

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@group(0) @binding(0) var source: texture_2d<f32>;

const POSITIONS: array<vec2<f32>, 6> = array<vec2<f32>, 6>(
  vec2<f32>(-1.0, 1.0), vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0),
  vec2<f32>(-1.0, 1.0), vec2<f32>(1.0, -1.0), vec2<f32>(1.0, 1.0),
);

@vertex
fn vertex(@builtin(vertex_index) index: u32) -> VertexOutput {
  var out: VertexOutput;
  out.position = vec4<f32>(POSITIONS[index], 0.0, 1.0);
  out.uv = POSITIONS[index] * 0.5 + vec2<f32>(0.5, 0.5);
  return out;
}

@fragment
fn fragment(in: VertexOutput) -> @location(0) vec4<f32> {
  return textureLoad(source, vec2<u32>(in.position.xy), 0);
}
