// A text whose include names no file: the build step refuses it at the include line.
#include "gpu/wgsl/tests/refused/no_such_part.wgsl"
@fragment fn fragment() -> @location(0) vec4<f32> {
  return vec4<f32>(1.0);
}
