#version 450
#extension GL_EXT_samplerless_texture_functions : require
layout(set = 0, binding = 0) uniform utexture2D values;
layout(location = 0) out uvec4 target;
void main() { target = texelFetch(values, ivec2(gl_FragCoord.xy), 0); }
