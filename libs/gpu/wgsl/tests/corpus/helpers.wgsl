// Helper functions calling each other in any order; each entry declares only what it reaches.

@group(0) @binding(0) var<uniform> tint: vec4<f32>;
@group(0) @binding(1) var<uniform> offset: vec4<f32>;

fn shaded(colour: vec3<f32>) -> vec3<f32> {
  return brighten(colour) * tint.rgb;
}

fn brighten(colour: vec3<f32>) -> vec3<f32> {
  return colour * 1.5;
}

fn moved(p: vec2<f32>) -> vec4<f32> {
  return vec4<f32>(p + offset.xy, 0.0, 1.0);
}

@vertex
fn vertex(@location(0) p: vec2<f32>) -> @builtin(position) vec4<f32> {
  return moved(p);
}

@fragment
fn fragment() -> @location(0) vec4<f32> {
  return vec4<f32>(shaded(vec3<f32>(0.25, 0.5, 0.75)), 1.0);
}
