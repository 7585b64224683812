// The terrain fog uniform: the eye, the fog colour and its start, end and on flag in `range`.

struct Fog {
  eye: vec4<f32>,
  color: vec4<f32>,
  range: vec4<f32>,
}
