#version 450
// The colour decoded from sRGB to linear, for a target that encodes it again.
layout(location = 0) in vec4 colour;
layout(location = 0) out vec4 target;
vec3 to_linear(vec3 c) {
  return mix(pow((c + 0.055) / 1.055, vec3(2.4)), c / 12.92, lessThanEqual(c, vec3(0.04045)));
}
void main() { target = vec4(to_linear(colour.rgb), colour.a); }
