// A text the build step must refuse.
@fragment fn fragment(@location(0) v: f32) -> @location(0) vec4<f32> {
  return vec4<f32>(v % 2.0);
}
