// The menu overlay at integer GUI scale: each pixel shows the overlay texel it falls in, unfiltered;
// the pipeline's blending lays it over the background.

@group(0) @binding(0) var overlay: texture_2d<f32>;
@group(1) @binding(0) var<uniform> gui: vec4<f32>;

const POSITIONS: array<vec2<f32>, 6> = array<vec2<f32>, 6>(
  vec2<f32>(-1.0, 1.0), vec2<f32>(-1.0, -1.0), vec2<f32>(1.0, -1.0),
  vec2<f32>(-1.0, 1.0), vec2<f32>(1.0, -1.0), vec2<f32>(1.0, 1.0),
);

@vertex
fn vertex(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  return vec4<f32>(POSITIONS[index], 0.0, 1.0);
}

@fragment
fn fragment(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  let size: vec2<u32> = textureDimensions(overlay);
  let pixel: vec2<u32> = min(vec2<u32>(floor(position.xy / gui.x)), size - vec2<u32>(1u, 1u));
  return textureLoad(overlay, pixel, 0);
}
