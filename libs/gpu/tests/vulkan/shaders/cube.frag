#version 450
// Column x samples the cube toward face x % 6: +x, -x, +y, -y, +z, -z.
layout(set = 0, binding = 0) uniform textureCube faces;
layout(set = 0, binding = 1) uniform sampler faces_sampler;
layout(location = 0) out vec4 target;
void main() {
  const vec3 directions[6] = vec3[](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0), vec3(0, 0, 1),
                                    vec3(0, 0, -1));
  target = textureLod(samplerCube(faces, faces_sampler), directions[int(gl_FragCoord.x) % 6], 0.0);
}
