// The flat discs above and below the camera, fading into the fog colour towards their rim.

struct State {
  matrix: mat4x4<f32>,
  color: vec4<f32>,
  fog_color: vec4<f32>,
  params: vec4<f32>,
}

struct DiscOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) fog_distance: f32,
}

@group(0) @binding(0) var<uniform> state: State;

@vertex
fn vertex(@location(0) position: vec3<f32>) -> DiscOutput {
  var out: DiscOutput;
  out.position = state.matrix * vec4<f32>(position, 1.0);
  out.fog_distance = length(position);
  return out;
}

@fragment
fn fragment(in: DiscOutput) -> @location(0) vec4<f32> {
  var amount: f32 = 0.0;
  if in.fog_distance > 0.0 {
    if in.fog_distance >= state.params.x {
      amount = 1.0;
    } else {
      amount = in.fog_distance / state.params.x;
    }
  }
  return vec4<f32>(mix(state.color.rgb, state.fog_color.rgb, amount * state.fog_color.a), state.color.a);
}
