// The enchantment glint's scroll offset, strength and on flag.

struct GlintUniform {
  offset: vec2<f32>,
  strength: f32,
  enabled: f32,
}
