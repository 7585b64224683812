// The sunrise glow: a fan opaque at its centre and transparent at its rim.

struct State {
  view_projection: mat4x4<f32>,
  color: vec4<f32>,
}

struct FanOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) alpha: f32,
}

@group(0) @binding(0) var<uniform> state: State;

@vertex
fn vertex(@location(0) position: vec3<f32>, @location(1) alpha: f32) -> FanOutput {
  var out: FanOutput;
  out.position = state.view_projection * vec4<f32>(position, 1.0);
  out.alpha = alpha;
  return out;
}

@fragment
fn fragment(in: FanOutput) -> @location(0) vec4<f32> {
  return vec4<f32>(state.color.rgb, state.color.a * in.alpha);
}
