// Two triangles over the whole target, with the texture coordinate of each corner. The including
// shader declares `VertexOutput` with `position` and `uv`.

const POSITIONS: array<vec2<f32>, 6> = array<vec2<f32>, 6>(
  vec2<f32>(-1.0, 1.0), vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0),
  vec2<f32>(-1.0, 1.0), vec2<f32>(1.0, -1.0), vec2<f32>(1.0, 1.0),
);
const UVS: array<vec2<f32>, 6> = array<vec2<f32>, 6>(
  vec2<f32>(0.0, 0.0), vec2<f32>(0.0, 1.0), vec2<f32>(1.0, 1.0),
  vec2<f32>(0.0, 0.0), vec2<f32>(1.0, 1.0), vec2<f32>(1.0, 0.0),
);

@vertex
fn vertex(@builtin(vertex_index) index: u32) -> VertexOutput {
  var out: VertexOutput;
  out.position = vec4<f32>(POSITIONS[index], 0.0, 1.0);
  out.uv = UVS[index];
  return out;
}
