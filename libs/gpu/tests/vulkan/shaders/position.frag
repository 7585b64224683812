#version 450
// The framebuffer position over the target size.
layout(set = 0, binding = 0) uniform Target { vec4 size; } target_size;
layout(location = 0) in vec4 colour;
layout(location = 0) out vec4 target;
void main() { target = vec4(gl_FragCoord.xy / target_size.size.xy, 0.0, 1.0); }
