// Textures and samplers bound apart and combined at each call; loads and sizes need no sampler.

@group(0) @binding(0) var colour: texture_2d<f32>;
@group(0) @binding(1) var mask: texture_2d<u32>;
@group(0) @binding(2) var sky: texture_cube<f32>;
@group(0) @binding(3) var linear: sampler;

@vertex
fn vertex(@location(0) corner: vec2<f32>) -> @builtin(position) vec4<f32> {
  let height: vec4<f32> = textureSampleLevel(colour, linear, corner, 0.0);
  return vec4<f32>(corner, height.r, 1.0);
}

@fragment
fn fragment(@builtin(position) position: vec4<f32>) -> @location(0) vec4<f32> {
  let size: vec2<u32> = textureDimensions(mask);
  let level_size: vec2<u32> = textureDimensions(colour, 0u);
  let texel: vec4<u32> = textureLoad(mask, min(vec2<u32>(position.xy), size - vec2<u32>(1u)), 0);
  let direction: vec3<f32> = normalize(vec3<f32>(position.xy, 1.0));
  let sampled: vec4<f32> = textureSample(sky, linear, direction) + textureSample(colour, linear, position.xy / vec2<f32>(level_size));
  return sampled * f32(texel.r) + textureLoad(colour, vec2<i32>(1, 2), 0i);
}
