// Values crossing the stage edges: struct inputs and outputs, built-ins, flat integers.

struct Instance {
  @location(0) corner: vec2<f32>,
  @location(1) layer: u32,
  @builtin(instance_index) instance: u32,
  @builtin(vertex_index) vertex: u32,
}

struct Varyings {
  @builtin(position) position: vec4<f32>,
  @location(0) @interpolate(flat) layer: u32,
  @location(1) @interpolate(flat) offset: vec2<i32>,
  @location(2) shade: f32,
}

struct Targets {
  @location(0) colour: vec4<f32>,
  @location(1) id: vec4<u32>,
}

@vertex
fn vertex(in: Instance, @location(2) depth: f32) -> Varyings {
  var out: Varyings;
  out.position = vec4<f32>(in.corner, depth, 1.0);
  out.layer = in.layer + in.instance;
  out.offset = vec2<i32>(i32(in.vertex), -1);
  out.shade = 0.5;
  return out;
}

@fragment
fn fragment(in: Varyings) -> Targets {
  var out: Targets;
  out.colour = vec4<f32>(in.position.xy / 64.0, in.shade, 1.0);
  out.id = vec4<u32>(in.layer, u32(in.offset.x), 0u, 1u);
  return out;
}
