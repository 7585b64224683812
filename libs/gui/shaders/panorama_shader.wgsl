// The rotating title panorama: the cube seen through an 85-degree vertical view pitched 10 degrees
// down, with the panorama overlay image mixed over it by its own alpha.

struct VertexOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
}

@group(0) @binding(0) var panorama: texture_cube<f32>;
@group(0) @binding(1) var panorama_sampler: sampler;
@group(0) @binding(2) var<uniform> view: vec4<f32>;
@group(0) @binding(3) var panorama_overlay: texture_2d<f32>;

const POSITIONS: array<vec2<f32>, 3> = array<vec2<f32>, 3>(
  vec2<f32>(-1.0, 1.0), vec2<f32>(-1.0, -3.0), vec2<f32>(3.0, 1.0),
);
const UVS: array<vec2<f32>, 3> = array<vec2<f32>, 3>(
  vec2<f32>(0.0, 0.0), vec2<f32>(0.0, 2.0), vec2<f32>(2.0, 0.0),
);

@vertex
fn vertex(@builtin(vertex_index) index: u32) -> VertexOutput {
  var out: VertexOutput;
  out.position = vec4<f32>(POSITIONS[index], 0.0, 1.0);
  out.uv = UVS[index];
  return out;
}

@fragment
fn fragment(in: VertexOutput) -> @location(0) vec4<f32> {
  let aspect: f32 = view.x;
  let yaw: f32 = view.y;
  let u: f32 = (2.0 * in.uv.x - 1.0) * aspect * 0.9163312;
  let v: f32 = (1.0 - 2.0 * in.uv.y) * 0.9163312;
  let pitched_y: f32 = v * 0.98480773 - 0.17364818;
  let pitched_z: f32 = v * 0.17364818 + 0.98480773;
  let dx: f32 = u * cos(yaw) + pitched_z * sin(yaw);
  let dz: f32 = -u * sin(yaw) + pitched_z * cos(yaw);
  let colour: vec4<f32> = textureSampleLevel(panorama, panorama_sampler, vec3<f32>(dx, -pitched_y, dz), 0.0);
  let size: vec2<i32> = vec2<i32>(textureDimensions(panorama_overlay));
  let texel: vec2<i32> = clamp(vec2<i32>(floor(in.uv * vec2<f32>(size))), vec2<i32>(0, 0), size - vec2<i32>(1, 1));
  let overlay: vec4<f32> = textureLoad(panorama_overlay, texel, 0);
  return vec4<f32>(colour.rgb + (overlay.rgb - colour.rgb) * overlay.a, 1.0);
}
