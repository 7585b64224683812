// The held items and the bare arm of the first-person view: one matrix per side of the screen, the
// skin or item texture, and the enchantment glint as the ground items draw it.

struct Transform {
  matrix: mat4x4<f32>,
}

struct GlintUniform {
  offset: vec2<f32>,
  strength: f32,
  enabled: f32,
}

struct HandOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(1) shade: f32,
  @location(2) tint: vec3<f32>,
  @location(3) glint: vec3<f32>,
}

@group(0) @binding(0) var<uniform> transform: Transform;
@group(1) @binding(0) var skin_or_item: texture_2d<f32>;
@group(1) @binding(1) var nearest: sampler;
@group(2) @binding(0) var glint_texture: texture_2d<f32>;
@group(2) @binding(1) var glint_sampler: sampler;
@group(2) @binding(2) var<uniform> glint: GlintUniform;

@vertex
fn vertex(
  @location(0) position: vec3<f32>,
  @location(1) uv: vec2<f32>,
  @location(2) shade: f32,
  @location(3) tint: vec3<f32>,
  @location(4) glint_uv_mode: vec3<f32>,
) -> HandOutput {
  var out: HandOutput;
  out.position = transform.matrix * vec4<f32>(position, 1.0);
  out.uv = uv;
  out.shade = shade;
  out.tint = tint;
  out.glint = glint_uv_mode;
  return out;
}

@fragment
fn fragment(in: HandOutput) -> @location(0) vec4<f32> {
  let texel: vec4<f32> = textureSample(skin_or_item, nearest, in.uv);
  if texel.a < 0.1 {
    discard;
  }
  var rgb: vec3<f32> = texel.rgb * in.tint * in.shade;
  var opacity: f32 = texel.a;
  if glint.enabled > 0.5 && in.glint.z > 0.5 {
    var scale: f32 = 8.0;
    if in.glint.z > 1.5 {
      scale = 0.125;
    }
    let g: vec2<f32> = in.glint.xy * scale;
    let rotated: vec2<f32> = vec2<f32>(0.98480775 * g.x - 0.17364818 * g.y, 0.17364818 * g.x + 0.98480775 * g.y);
    let glint_texel: vec3<f32> = textureSampleLevel(glint_texture, glint_sampler, rotated + glint.offset, 0.0).rgb;
    let contribution: vec3<f32> = glint_texel * glint.strength;
    rgb = rgb + contribution * contribution;
    opacity = max(opacity, glint.strength);
  }
  return vec4<f32>(rgb, opacity);
}
