// Uniforms of every shape the subset takes: a struct, a vector and an array of vec4<f32>, with
// the layouts the renderer writes.

struct Camera {
  view_projection: mat4x4<f32>,
  viewport: vec2<f32>,
  padding: vec2<f32>,
}

struct Fog {
  eye: vec4<f32>,
  color: vec4<f32>,
  range: vec4<f32>,
}

struct GlintUniform {
  offset: vec2<f32>,
  strength: f32,
  enabled: f32,
}

struct SkyDiscState {
  matrix: mat4x4<f32>,
  color: vec4<f32>,
  fog_color: vec4<f32>,
  params: vec4<f32>,
}

struct StarState {
  matrix: mat4x4<f32>,
  color: vec4<f32>,
}

struct EndSkyCamera {
  view_projection: mat4x4<f32>,
  background: vec4<f32>,
}

struct SunriseState {
  view_projection: mat4x4<f32>,
  color: vec4<f32>,
}

struct SunState {
  view_projection: mat4x4<f32>,
  params: vec4<f32>,
}

struct Nested {
  glint: GlintUniform,
  tail: vec3<f32>,
  last: f32,
}

@group(0) @binding(0) var<uniform> camera: Camera;
@group(0) @binding(1) var<uniform> fog: Fog;
@group(0) @binding(2) var<uniform> lightmap: array<vec4<f32>, 256>;
@group(0) @binding(3) var<uniform> glint: GlintUniform;
@group(0) @binding(4) var<uniform> sky_disc: SkyDiscState;
@group(0) @binding(5) var<uniform> star: StarState;
@group(0) @binding(6) var<uniform> end_sky: EndSkyCamera;
@group(0) @binding(7) var<uniform> sunrise: SunriseState;
@group(0) @binding(8) var<uniform> sun: SunState;
@group(1) @binding(0) var<uniform> scale: vec4<f32>;
@group(1) @binding(1) var<uniform> nested: Nested;

@vertex
fn vertex(@location(0) position: vec3<f32>) -> @builtin(position) vec4<f32> {
  let p: vec4<f32> = camera.view_projection * vec4<f32>(position, 1.0);
  let sky: vec4<f32> = sky_disc.matrix * star.matrix * end_sky.view_projection * p;
  let lit: vec4<f32> = sunrise.view_projection * sun.view_projection * sky;
  return lit + fog.eye + lightmap[2] + vec4<f32>(glint.offset, glint.strength, glint.enabled) + scale +
         vec4<f32>(nested.tail, nested.glint.strength + nested.last) + sky_disc.params + star.color +
         end_sky.background + sunrise.color + sun.params;
}
