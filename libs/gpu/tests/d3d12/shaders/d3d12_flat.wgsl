// A flat quad at a depth of its own (location 2), in one colour.

struct Colour {
  value: vec4<f32>,
}

@group(0) @binding(0) var<uniform> colour: Colour;

@vertex
fn vertex_main(@location(0) position: vec2<f32>, @location(2) depth: f32) -> @builtin(position) vec4<f32> {
  return vec4<f32>(position, depth, 1.0);
}

@fragment
fn fragment_main() -> @location(0) vec4<f32> {
  return colour.value;
}
