#version 450
// As colour.vert, moved by a matrix per instance (columns at locations 2 to 5).
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 2) in mat4 model;
layout(location = 0) out vec4 out_colour;
void main() {
  gl_Position = model * vec4(position, 1.0);
  out_colour = colour;
  // As the shader build emits it: clip space has y up.
  gl_Position.y = -gl_Position.y;
}
