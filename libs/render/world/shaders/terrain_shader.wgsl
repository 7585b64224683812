// The world's blocks: chunk vertices lit by the lightmap and fogged, plus the orbs', breaking
// overlay's and crosshair's entry points that share its bindings.

#include "render/world/shader_parts/camera.wgsl"

#include "render/world/shader_parts/fog.wgsl"

struct WorldOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) shade: f32,
  @location(2) tint: vec3<f32>,
  @location(3) fog_distance: f32,
}

@group(0) @binding(0) var<uniform> camera: Camera;
@group(0) @binding(1) var atlas: texture_2d<f32>;
@group(0) @binding(2) var atlas_sampler: sampler;
@group(1) @binding(0) var<uniform> lightmap: array<vec4<f32>, 256>;
@group(2) @binding(0) var<uniform> fog: Fog;

const CROSSHAIR: array<vec2<f32>, 12> = array<vec2<f32>, 12>(
  vec2<f32>(-7.0, -1.0), vec2<f32>(7.0, -1.0), vec2<f32>(7.0, 1.0),
  vec2<f32>(-7.0, -1.0), vec2<f32>(7.0, 1.0), vec2<f32>(-7.0, 1.0),
  vec2<f32>(-1.0, -7.0), vec2<f32>(1.0, -7.0), vec2<f32>(1.0, 7.0),
  vec2<f32>(-1.0, -7.0), vec2<f32>(1.0, 7.0), vec2<f32>(-1.0, 7.0),
);

fn world_output(position: vec3<f32>, uv: vec2<f32>, shade: f32, tint: vec3<f32>) -> WorldOutput {
  var out: WorldOutput;
  out.position = camera.view_projection * vec4<f32>(position, 1.0);
  out.uv = uv;
  out.shade = shade;
  out.tint = tint;
  out.fog_distance = 0.0;
  return out;
}

@vertex
fn world_vertex(
  @location(0) position: vec3<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) shade: f32,
  @location(3) tint: vec3<f32>,
) -> WorldOutput {
  return world_output(position, uv, shade, tint);
}

// What the unfogged fragments read: a terrain vertex without the fog distance, which the software
// rasteriser would otherwise compute and set up for every triangle of the chunks nearest the eye.
struct UnfoggedOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) shade: f32,
  @location(2) tint: vec3<f32>,
}

// A chunk vertex as the terrain entry points take it.
struct TerrainVertex {
  @location(0) position: vec3<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) shade: f32,
  @location(3) tint: vec3<f32>,
  @location(4) light: u32,
}

// The vertex placed and lit, its fog distance left at 0.
fn lit_output(v: TerrainVertex) -> WorldOutput {
  var out: WorldOutput = world_output(v.position, v.uv, v.shade, v.tint);
  // Values from 256 up (the unlit marker 0xFFFFFFFF) leave the tint as the mesher made it.
  if v.light < 256u {
    out.tint = v.tint * lightmap[v.light].rgb;
  }
  return out;
}

@vertex
fn terrain_vertex(v: TerrainVertex) -> WorldOutput {
  var out: WorldOutput = lit_output(v);
  out.fog_distance = length(v.position - fog.eye.xyz);
  return out;
}

@vertex
fn terrain_unfogged_vertex(v: TerrainVertex) -> UnfoggedOutput {
  let lit: WorldOutput = lit_output(v);
  var out: UnfoggedOutput;
  out.position = lit.position;
  out.uv = lit.uv;
  out.shade = lit.shade;
  out.tint = lit.tint;
  return out;
}

fn atlas_colour(uv: vec2<f32>) -> vec4<f32> {
  return textureSample(atlas, atlas_sampler, uv);
}

@fragment
fn terrain_fragment(in: WorldOutput) -> @location(0) vec4<f32> {
  let colour: vec4<f32> = atlas_colour(in.uv);
  if colour.a < 0.1 {
    discard;
  }
  let source: vec3<f32> = colour.rgb * in.shade * in.tint;
  #include "render/world/shader_parts/fog_amount.wgsl"
  return vec4<f32>(mix(source, fog.color.rgb, amount), colour.a);
}

// `terrain_fragment` for quads whose every reachable texel has alpha of at least 0.1: without a
// discard the software rasteriser tests depth before shading, and the output is the same.
@fragment
fn terrain_solid_fragment(in: WorldOutput) -> @location(0) vec4<f32> {
  let colour: vec4<f32> = atlas_colour(in.uv);
  let source: vec3<f32> = colour.rgb * in.shade * in.tint;
  #include "render/world/shader_parts/fog_amount.wgsl"
  return vec4<f32>(mix(source, fog.color.rgb, amount), colour.a);
}

// `terrain_solid_fragment` where no fragment lies beyond the fog's start (or the fog is off), so that
// its amount is 0 and mixing in the fog colour leaves the colour as it is.
@fragment
fn terrain_unfogged_fragment(in: UnfoggedOutput) -> @location(0) vec4<f32> {
  let colour: vec4<f32> = atlas_colour(in.uv);
  return vec4<f32>(colour.rgb * in.shade * in.tint, colour.a);
}

@fragment
fn world_fragment(in: WorldOutput) -> @location(0) vec4<f32> {
  let colour: vec4<f32> = atlas_colour(in.uv);
  if colour.a < 0.1 {
    discard;
  }
  return vec4<f32>(colour.rgb * in.shade * in.tint, colour.a);
}

@fragment
fn orb_fragment(in: WorldOutput) -> @location(0) vec4<f32> {
  let colour: vec4<f32> = atlas_colour(in.uv);
  if colour.a < 0.1 {
    discard;
  }
  return vec4<f32>(colour.rgb * in.tint, colour.a * 128.0 / 255.0);
}

@vertex
fn crosshair_vertex(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  let point: vec2<f32> = CROSSHAIR[index];
  return vec4<f32>(point * 2.0 / camera.viewport, 0.0, 1.0);
}

@fragment
fn crosshair_fragment() -> @location(0) vec4<f32> {
  return vec4<f32>(1.0, 1.0, 1.0, 0.9);
}
