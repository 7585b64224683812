// Rain and snow quads: the weather texture lit from the lightmap and fogged like the terrain.

#include "render/world/shader_parts/camera.wgsl"

#include "render/world/shader_parts/fog.wgsl"

struct WeatherOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) opacity: f32,
  @location(2) tint: vec3<f32>,
  @location(3) fog_distance: f32,
}

@group(0) @binding(0) var<uniform> camera: Camera;
@group(0) @binding(1) var weather_texture: texture_2d<f32>;
@group(0) @binding(2) var weather_sampler: sampler;
@group(1) @binding(0) var<uniform> lightmap: array<vec4<f32>, 256>;
@group(2) @binding(0) var<uniform> fog: Fog;

@vertex
fn vertex(
  @location(0) position: vec3<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) opacity: f32,
  @location(3) light: u32,
) -> WeatherOutput {
  var out: WeatherOutput;
  out.position = camera.view_projection * vec4<f32>(position, 1.0);
  out.uv = uv;
  out.opacity = opacity;
  out.tint = lightmap[min(light, 255u)].rgb;
  out.fog_distance = length(position - fog.eye.xyz);
  return out;
}

@fragment
fn fragment(in: WeatherOutput) -> @location(0) vec4<f32> {
  let texel: vec4<f32> = textureSample(weather_texture, weather_sampler, in.uv);
  let alpha: f32 = texel.a * in.opacity;
  if alpha < 0.1 {
    discard;
  }
  #include "render/world/shader_parts/fog_amount.wgsl"
  return vec4<f32>(mix(texel.rgb * in.tint, fog.color.rgb, amount), alpha);
}
