// Statements: the enchantment glint added to `rgb` and `opacity` of an item fragment whose
// `in.glint` holds the glint coordinates and mode, read from `glint_texture` with `glint`.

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
