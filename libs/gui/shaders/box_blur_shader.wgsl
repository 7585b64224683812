// One direction of a box blur of 2r + 1 texels (the menu background's and the world's behind an open
// screen), read two at a time between texel centres with linear filtering, so that a radius r costs
// r + 1 samples.

@group(0) @binding(0) var source: texture_2d<f32>;
@group(0) @binding(1) var source_sampler: sampler;
@group(0) @binding(2) var<uniform> radius: vec4<u32>;

const POSITIONS: array<vec2<f32>, 3> = array<vec2<f32>, 3>(
  vec2<f32>(-1.0, 1.0), vec2<f32>(-1.0, -3.0), vec2<f32>(3.0, 1.0),
);

@vertex
fn vertex(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  return vec4<f32>(POSITIONS[index], 0.0, 1.0);
}

fn blurred(pixel: vec2<f32>, direction: vec2<f32>) -> vec4<f32> {
  let size: vec2<f32> = vec2<f32>(textureDimensions(source));
  let origin: vec2<f32> = (pixel + vec2<f32>(0.5, 0.5)) / size;
  let step: vec2<f32> = direction / size;
  let r: i32 = i32(radius.x);
  var sum: vec4<f32> = vec4<f32>(0.0, 0.0, 0.0, 0.0);
  for (var o: i32 = -r; o < r; o += 2) {
    sum = sum + textureSampleLevel(source, source_sampler, origin + step * (f32(o) + 0.5), 0.0);
  }
  // The last texel has no partner; half of it matches the halves the pairs contribute.
  sum = sum + textureSampleLevel(source, source_sampler, origin + step * f32(r), 0.0) * 0.5;
  return sum / (f32(r) + 0.5);
}

@fragment
fn horizontal(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  return blurred(floor(position.xy), vec2<f32>(1.0, 0.0));
}

@fragment
fn vertical(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  return blurred(floor(position.xy), vec2<f32>(0.0, 1.0));
}
