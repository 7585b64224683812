// Each pixel of an 8 by 1 target computes four values of one kind of expression; the test compares
// them with WGSL's results. The uniform sits away from register 0 of space 0.

struct Params {
  scale: vec4<f32>,
  offsets: array<vec4<f32>, 3>,
  matrix: mat4x4<f32>,
  pick: vec2<u32>,
  bias: f32,
}

@group(1) @binding(3) var<uniform> params: Params;

const CORNERS: array<vec2<f32>, 3> = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
const STEPS = array<f32, 4>(0.5, 1.5, 2.5, 3.5);

@vertex
fn vertex(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  return vec4<f32>(CORNERS[index], 0.0, 1.0);
}

fn decode(c: f32) -> f32 {
  if c <= 0.04045 {
    return c / 12.92;
  }
  return pow((c + 0.055) / 1.055, 2.4);
}

fn sum_below(n: i32) -> f32 {
  var s: f32 = 0.0;
  for (var i: i32 = 0; i < n; i++) {
    if i == 3 {
      return s + 100.0;
    }
    s += f32(i);
  }
  return s;
}

@fragment
fn fragment(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  let pixel: u32 = u32(position.x);
  if pixel == 0u {
    let v: vec4<f32> = params.matrix * vec4<f32>(1.0, 2.0, 3.0, 4.0);
    return vec4<f32>(v.x, v.w, params.offsets[params.pick.y].y, params.scale.z + params.bias);
  }
  if pixel == 1u {
    return vec4<f32>(decode(0.5), decode(0.02), sum_below(2), sum_below(10));
  }
  if pixel == 2u {
    let i: i32 = i32(-2.7) * 3 - 1;
    let u: u32 = u32(5000000000.0);
    let m: vec3<f32> = max(vec3<f32>(1.0, 5.0, -2.0), vec3<f32>(3.0));
    return vec4<f32>(f32(i), f32(u), select(1.0, 2.0, m.y > 4.0), dot(vec3<f32>(1.0, 2.0, 3.0), m));
  }
  if pixel == 3u {
    return vec4<f32>(clamp(7.0, 0.0, 5.0), mix(2.0, 4.0, 0.25), length(vec2<f32>(3.0, 4.0)),
                     cross(vec3<f32>(1.0, 0.0, 0.0), vec3<f32>(0.0, 1.0, 0.0)).z);
  }
  if pixel == 4u {
    let k: i32 = -3;
    return vec4<f32>(floor(-1.5), fract(1.25), f32(abs(k)), sqrt(16.0));
  }
  if pixel == 5u {
    var table = array<vec2<f32>, 3>(vec2<f32>(1.0, 2.0), vec2<f32>(3.0, 4.0), vec2<f32>(5.0, 6.0));
    table[1].y = 40.0;
    let w: vec4<f32> = vec4<f32>(7.0, 8.0, 9.0, 10.0);
    return vec4<f32>(table[pixel - 4u].y, w[pixel - 3u], STEPS[pixel - 2u], table[pixel + 9u].x);
  }
  if pixel == 6u {
    let v: vec4<f32> = vec4<f32>(1.0, 2.0, 3.0, 4.0) * params.matrix;
    let flags: vec2<bool> = vec2<f32>(1.0, 5.0) < vec2<f32>(2.0, 4.0);
    return vec4<f32>(v.y, f32(flags.x) + 2.0 * f32(flags.y), -v.z, f32(!(pixel == 6u) || false));
  }
  return vec4<f32>(sin(0.0), cos(0.0), normalize(vec2<f32>(0.0, 2.0)).y, f32(vec2<u32>(3u, 9u).y - 4u));
}
