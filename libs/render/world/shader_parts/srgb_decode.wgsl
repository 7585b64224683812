// One colour channel from sRGB to linear, for the variants that draw onto an sRGB target.

fn decode(c: f32) -> f32 {
  if c <= 0.04045 {
    return c / 12.92;
  }
  return pow((c + 0.055) / 1.055, 2.4);
}
