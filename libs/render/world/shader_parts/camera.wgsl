// The world camera uniform the terrain, weather and ground-item passes share.

struct Camera {
  view_projection: mat4x4<f32>,
  viewport: vec2<f32>,
  padding: vec2<f32>,
}
