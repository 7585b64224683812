// The numeric built-ins of the subset.

@fragment
fn fragment(@location(0) v: vec3<f32>) -> @location(0) vec4<f32> {
  let a: vec3<f32> = mix(v, vec3<f32>(1.0), 0.25) + mix(v, v, v);
  let b: vec3<f32> = clamp(a, vec3<f32>(0.0), vec3<f32>(1.0)) + min(a, v) + max(a, v);
  let c: f32 = pow(b.x, 2.0) + length(b) + dot(a, b);
  let d: vec3<f32> = floor(b) + fract(b) + abs(-b) + sin(b) + cos(b) + sqrt(b);
  let e: vec3<f32> = cross(normalize(d), vec3<f32>(0.0, 1.0, 0.0));
  let f: vec3<f32> = select(e, d, vec3<bool>(true, false, true));
  let n: i32 = abs(-3) + clamp(5, 0, 2) + min(1, 2) + max(3i, 4i);
  let u: u32 = abs(3u) + max(1u, 2u);
  return vec4<f32>(f, c + f32(n) + f32(u));
}
