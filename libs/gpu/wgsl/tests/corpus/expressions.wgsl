// Operators, swizzles, access, constructors, conversions and literals.

struct Pair {
  a: vec3<f32>,
  b: array<f32, 2>,
}

@fragment
fn fragment(@location(0) @interpolate(flat) index: i32, @location(1) v: vec4<f32>) -> @location(0) vec4<f32> {
  let big: f32 = 1.5e3 + 2.5E-2 + 3f + 0.5f + .25 + 1e2f;
  let wide: u32 = 4000000000u + 0x10u;
  let negative: i32 = -2147483648 + 7i - 0x7;
  let m: mat4x4<f32> = mat4x4<f32>(v, v.yzwx, vec4<f32>(1.0), vec4<f32>());
  let rotated: vec4<f32> = m * v + v * m - -v;
  let pair: Pair = Pair(v.rgb, array<f32, 2>(1.0, 2.0));
  let picked: f32 = pair.b[index] + pair.a[1] + rotated[index];
  let ints: vec2<i32> = vec2<i32>(v.xy) + vec2<i32>(negative, 1) * 2;
  let unsigned: vec2<u32> = vec2<u32>(v.zw) + vec2<u32>(u32(big), wide);
  let floats: vec2<f32> = vec2<f32>(ints) + vec2<f32>(unsigned) + vec2(1.0, 2.0);
  let less: vec2<bool> = floats < vec2<f32>(1.0);
  let same: vec2<bool> = ints == vec2<i32>(0);
  let flag: bool = !(all_true(less) || same.x) && picked >= 0.0 && bool(1u) != false;
  let chosen: f32 = select(0.0, 1.0, flag) + f32(true);
  return vec4<f32>(floats.yx, chosen, f32(i32(-2.5)));
}

fn all_true(v: vec2<bool>) -> bool {
  return v.x && v.y;
}
