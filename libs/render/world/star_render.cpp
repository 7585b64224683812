/*
 * Creates the sky's geometry, pipelines and uniform buffers once, then prepares and draws the sky
 * each frame. The caller sets `top_sky`, `stars` and `dark_disc_shown`, makes sure the target fits
 * the surface, uploads the uniforms, records the off-screen pass and finally copies its result
 * inside the terrain pass. The upload and the drawing test the same three inputs, so these must
 * not change between the two, or something would be drawn with uniforms of an earlier frame. Both
 * drawing functions end in `fatal` when no target was prepared.
 */
#include "render/world/star_render.h"

#include <cmath>
#include <limits>

#include "core/error.h"
#include "core/random.h"
#include "core/sine_table.h"
#include "render/world/pass_support.h"
#include "sky_composite_shader_wgsl.h"
#include "sky_disc_fog_shader_wgsl.h"
#include "star_shader_wgsl.h"

namespace loam {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// The discs and the stars are drawn straight into the celestial target, so the colour format here
// must stay equal to the one `prepare_celestial_target` gives its texture. No depth state is set
// because that pass has no depth attachment.
gpu::RenderPipeline sky_pipeline(const gpu::Device& device, std::string label, const gpu::PipelineLayout& layout,
                                 const gpu::ShaderModule& shader, std::string vertex, std::string fragment,
                                 std::optional<gpu::BlendState> blend) {
  gpu::RenderPipelineDescriptor d;
  d.label = std::move(label);
  d.layout = layout;
  d.vertex = {shader, std::move(vertex), {pass_support::position_layout()}};
  d.fragment = gpu::FragmentState{shader, std::move(fragment), {{gpu::TextureFormat::Rgba8Unorm, blend}}};
  return device.create_render_pipeline(d);
}

// Leaves `vertices` for `create_star_renderer` to fill and `written` empty, so that the first
// update uploads. The 112 bytes are the 28 floats of `disc_values`.
SkyDisc make_disc(const gpu::Device& device, const gpu::BindGroupLayout& layout, std::string uniform_label,
                  std::string group_label) {
  SkyDisc disc;
  disc.uniform = pass_support::uniform_buffer(device, std::move(uniform_label), 112);
  disc.bind_group = device.create_bind_group({std::move(group_label), layout, {{0, disc.uniform}}});
  return disc;
}

// Packs the matrix into floats 0 to 15, the colour into 16 to 19, the fog colour into 20 to 23 and
// the fog distance into 24. Floats 25 to 27 stay zero and fill up the last group of four.
std::array<float, 28> disc_values(const Mat4& matrix, Vec4 color, const TopSkyState& top) {
  std::array<float, 28> v{};
  pass_support::put_matrix(v, 0, matrix.m);
  v[16] = color.x;
  v[17] = color.y;
  v[18] = color.z;
  v[19] = color.w;
  const bool fog = top.kind == TopSkyState::Kind::WithFog;
  v[20] = fog ? top.fog_color.x : 0.0f;
  v[21] = fog ? top.fog_color.y : 0.0f;
  v[22] = fog ? top.fog_color.z : 0.0f;
  v[23] = 1.0f;
  // Without fog the distance is the largest float, far beyond the 512 units a disc reaches, so the
  // same uniform layout serves both cases.
  v[24] = fog ? top.fog_distance : std::numeric_limits<float>::max();
  return v;
}

}  // namespace

namespace star_render {

// The field is the same on every run, since the seed is fixed, and the order of the random draws
// is part of the result. Each try takes x, y, z and the size even when it is then rejected, while
// the angle is drawn for kept stars only. Moving a draw across the `continue` would change the
// stars that follow.
std::vector<Vec3> generate_star_field() {
  Lcg48Random random(kStarSeed);
  std::vector<Vec3> out;
  out.reserve(6000);
  for (int i = 0; i < kStarTries; ++i) {
    const float x = random.next_float() * 2.0f - 1.0f;
    const float y = random.next_float() * 2.0f - 1.0f;
    const float z = random.next_float() * 2.0f - 1.0f;
    const float m = x * x + y * y + z * z;
    const float size = random.next_float() * 0.1f + 0.15f;
    // Points outside the unit ball are dropped because the corners of the cube would otherwise
    // crowd stars into the diagonal directions. The lower bound keeps the division by `sqrt(m)`
    // below away from zero.
    if (m <= 0.010000001f || m >= 1.0f) continue;
    const float theta = static_cast<float>(random.next_double() * 3.1415927410125732 * 2.0);
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    const Vec3 p = Vec3{x, y, z} * (100.0f / std::sqrt(m));
    const float length = std::sqrt(dot(p, p));
    const Vec3 d{-p.x / length, -p.y / length, -p.z / length};
    // This is the cross product of (0, 1, 0) and `d` written out, which makes `l` horizontal. With
    // `u` it spans the plane at right angles to the view from the origin, so the star faces the
    // camera.
    const Vec3 l = normalized(Vec3{d.z - 0.0f * d.y, 0.0f * d.x - 0.0f * d.z, 0.0f * d.y - d.x});
    const Vec3 u = cross(d, l);
    // The corners go round the square in order, which the triangle split in `create_star_renderer`
    // relies on. `size` is half the side, from 0.15 to 0.25, and the angle turns the square in its
    // own plane: at angle 0, `a` is `cu` and `b` is `cv`.
    for (const auto& [cu, cv] : {std::pair{size, -size}, {size, size}, {-size, size}, {-size, -size}}) {
      const float a = cu * c + cv * s;
      const float b = cv * c - cu * s;
      out.push_back(p + l * a + u * b);
    }
  }
  return out;
}

// Each triangle is the centre and two rim points 45 degrees apart: k = 0 spans -180 to -135
// degrees and k = 7 closes the circle with 135 to 180. A `side` of -1 reverses the winding, so a
// disc below the camera winds the same way, seen from the camera, as one above it with `side` 1.
std::vector<Vec3> disc_vertices(float y, float side) {
  const auto rim = [&](float degrees) {
    const float radians = degrees * kDegreesToRadians;
    return Vec3{side * 512.0f * sine_table::cos_f64(radians), y, 512.0f * sine_table::sin_f64(radians)};
  };
  std::vector<Vec3> vertices;
  vertices.reserve(kDiscVertices);
  for (int k = 0; k < 8; ++k) {
    vertices.push_back({0.0f, y, 0.0f});
    vertices.push_back(rim(45.0f * static_cast<float>(k) - 180.0f));
    vertices.push_back(rim(45.0f * static_cast<float>(k) - 135.0f));
  }
  return vertices;
}

StarRenderer create_star_renderer(const gpu::Device& device, gpu::TextureFormat surface_format) {
  using namespace pass_support;
  StarRenderer sky;
  const gpu::BindGroupLayout uniforms = device.create_bind_group_layout(
      {"star uniforms", {uniform_entry(0, gpu::ShaderStage::Vertex | gpu::ShaderStage::Fragment)}});
  // Kept in the renderer because each new target needs a bind group of this layout.
  sky.composite_layout = device.create_bind_group_layout({"sky composite texture", {texture_entry(0, false)}});

  sky.star_uniform = uniform_buffer(device, "star transform", 80);
  sky.star_bind_group = device.create_bind_group({"star uniforms", uniforms, {{0, sky.star_uniform}}});
  sky.dark_disc = make_disc(device, uniforms, "dark sky transform", "dark sky uniforms");
  sky.top_disc = make_disc(device, uniforms, "top sky transform and fog", "top sky uniforms");

  const gpu::ShaderModule star_shader = device.create_shader_module("star shader", shaders::star_shader_wgsl());
  const gpu::ShaderModule disc_shader =
      device.create_shader_module("sky disc fog shader", shaders::sky_disc_fog_shader_wgsl());
  const gpu::ShaderModule composite_shader =
      device.create_shader_module("sky composite shader", shaders::sky_composite_shader_wgsl());
  const gpu::PipelineLayout star_layout = device.create_pipeline_layout({"star pipeline", {uniforms}});
  const gpu::PipelineLayout composite_layout =
      device.create_pipeline_layout({"sky composite pipeline", {sky.composite_layout}});

  const gpu::BlendState additive{{gpu::BlendOperation::Add, gpu::BlendFactor::SrcAlpha, gpu::BlendFactor::One},
                                 {gpu::BlendOperation::Add, gpu::BlendFactor::One, gpu::BlendFactor::One}};
  sky.star_pipeline = sky_pipeline(device, "stars", star_layout, star_shader, "star_vertex", "star_fragment", additive);
  {
    gpu::RenderPipelineDescriptor d;
    d.label = "sky composite";
    d.layout = composite_layout;
    d.vertex = {composite_shader, "vertex", {}};
    // The terrain pass has a depth attachment, so the pipeline has to name its format. The copy
    // passes everywhere and writes no depth, which leaves later terrain free to cover it.
    d.depth_stencil = gpu::DepthStencilState{.format = gpu::TextureFormat::Depth32Float,
                                             .depth_write_enabled = false,
                                             .depth_compare = gpu::CompareFunction::Always};
    d.fragment = gpu::FragmentState{composite_shader,
                                    surface_entry(surface_format, "fragment_srgb", "fragment_unorm"),
                                    {{surface_format, std::nullopt}}};
    sky.composite_pipeline = device.create_render_pipeline(d);
  }
  sky.disc_pipeline =
      sky_pipeline(device, "dark sky disc", star_layout, disc_shader, "vertex", "fragment", std::nullopt);

  sky.dark_disc.vertices = vertex_buffer(device, "dark sky disc vertices", bytes_of(disc_vertices(-16.0f, -1.0f)));
  sky.top_disc.vertices = vertex_buffer(device, "top sky disc vertices", bytes_of(disc_vertices(16.0f, 1.0f)));

  const std::vector<Vec3> corners = generate_star_field();
  std::vector<Vec3> stars;
  stars.reserve(corners.size() / 4 * 6);
  // Splits every square into two triangles, as the stars are drawn without an index buffer: 4
  // corners become 6 vertices, so 100 stars would give 400 corners and 600 vertices.
  for (std::size_t i = 0; i + 3 < corners.size(); i += 4) {
    for (const std::size_t k : {0, 1, 2, 0, 2, 3}) stars.push_back(corners[i + k]);
  }
  sky.star_vertices = vertex_buffer(device, "fixed stars", bytes_of(stars));
  sky.star_vertex_count = static_cast<std::uint32_t>(stars.size());

  sky.sunrise = sunrise_render::create_sunrise_fan(device);
  return sky;
}

// The bind group refers to the texture's view, so texture, view and bind group are replaced
// together.
void prepare_celestial_target(StarRenderer& sky, const gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  if (sky.target && sky.target->width == width && sky.target->height == height) return;
  CelestialTarget target;
  target.width = width;
  target.height = height;
  target.texture =
      device.create_texture({.label = "celestial color",
                             .size = {width, height, 1},
                             .format = gpu::TextureFormat::Rgba8Unorm,
                             .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment});
  target.view = target.texture.create_view();
  target.bind_group = device.create_bind_group({"sky composite texture", sky.composite_layout, {{0, target.view}}});
  sky.target = std::move(target);
}

// Columns are stored first, and the product applies the turn about x before the one about y. A
// star straight overhead moves to -x as the angle goes from 0 to 90 degrees, the same path
// `sun_render::body_model` gives the Sun and the Moon.
Mat4 star_model(float angle) {
  const float yc = std::cos(-90.0f * kDegreesToRadians);
  const float ys = std::sin(-90.0f * kDegreesToRadians);
  Mat4 y;
  y.m[0] = {yc, 0, -ys, 0};
  y.m[1] = {0, 1, 0, 0};
  y.m[2] = {ys, 0, yc, 0};
  y.m[3] = {0, 0, 0, 1};
  const float a = angle * kDegreesToRadians;
  const float xc = std::cos(a);
  const float xs = std::sin(a);
  Mat4 x;
  x.m[0] = {1, 0, 0, 0};
  x.m[1] = {0, xc, xs, 0};
  x.m[2] = {0, -xs, xc, 0};
  x.m[3] = {0, 0, 0, 1};
  return y * x;
}

void update_sky_uniforms(StarRenderer& sky, const gpu::Queue& queue, const Mat4& v, Vec3 sky_color) {
  using pass_support::write_changed;
  if (sky.top_sky.kind != TopSkyState::Kind::Off) {
    write_changed(queue, sky.top_disc.uniform, sky.top_disc.written,
                  disc_values(v, {sky_color.x, sky_color.y, sky_color.z, 1.0f}, sky.top_sky));
  }
  if (sky.dark_disc_shown) {
    // The disc's vertices lie at y = -16, so raising them by 12 puts the black disc 4 below the
    // camera. It takes its fog from the top sky's state, even when the top disc itself is off.
    write_changed(queue, sky.dark_disc.uniform, sky.dark_disc.written,
                  disc_values(v * Mat4::translation({0, 12, 0}), {0, 0, 0, 1}, sky.top_sky));
  }
  if (sky.stars && sky.stars->brightness > 0.0f) {
    std::array<float, 20> values{};
    pass_support::put_matrix(values, 0, (v * star_model(sky.stars->angle)).m);
    values[16] = values[17] = values[18] = values[19] = sky.stars->brightness;
    write_changed(queue, sky.star_uniform, sky.star_written, values);
  }
  sky.sunrise.update(queue, v);
}

}  // namespace star_render

// Nothing is depth-tested here, so the order decides what covers what. The top disc replaces the
// clear colour, and the stars add their light over what is already there.
void draw_celestial_pass(const StarRenderer& sky, const gpu::CommandEncoder& encoder, Vec3 sky_color,
                         const CelestialBody* sun, const CelestialBody* moon) {
  if (!sky.target) fatal("prepared sky");
  // The clear colour shows wherever no disc is drawn, so with fog it is the fog colour that the
  // top disc fades towards.
  const Vec3 clear = sky.top_sky.kind == TopSkyState::Kind::WithFog ? sky.top_sky.fog_color : sky_color;
  gpu::RenderPassDescriptor d;
  d.label = "celestial pass";
  d.color_attachments = {{.view = sky.target->view,
                          .load_op = gpu::LoadOp::Clear,
                          .store_op = gpu::StoreOp::Store,
                          .clear_value = {clear.x, clear.y, clear.z, 1.0}}};
  const gpu::RenderPass pass = encoder.begin_render_pass(d);
  const auto disc = [&](const SkyDisc& which) {
    pass.set_pipeline(sky.disc_pipeline);
    pass.set_bind_group(0, which.bind_group);
    pass.set_vertex_buffer(0, which.vertices);
    pass.draw({0, star_render::kDiscVertices}, {0, 1});
  };
  if (sky.top_sky.kind != TopSkyState::Kind::Off) disc(sky.top_disc);
  draw_sunrise_fan(sky.sunrise, pass);
  if (sun) draw_celestial_body(*sun, pass);
  if (moon) draw_celestial_body(*moon, pass);
  if (sky.stars && sky.stars->brightness > 0.0f) {
    pass.set_pipeline(sky.star_pipeline);
    pass.set_bind_group(0, sky.star_bind_group);
    pass.set_vertex_buffer(0, sky.star_vertices);
    pass.draw({0, sky.star_vertex_count}, {0, 1});
  }
  // Drawn last and without blending, so that it hides the stars, the Sun and the Moon behind it.
  if (sky.dark_disc_shown) disc(sky.dark_disc);
  pass.end();
}

// Has to run before the terrain is drawn in this pass, since the copy ignores depth and would
// overwrite it. The three vertices come from the shader alone; no vertex buffer is bound.
void draw_prepared_sky(const StarRenderer& sky, const gpu::RenderPass& terrain_pass) {
  terrain_pass.set_pipeline(sky.composite_pipeline);
  if (!sky.target) fatal("prepared sky");
  terrain_pass.set_bind_group(0, sky.target->bind_group);
  terrain_pass.draw({0, 3}, {0, 1});
}

}  // namespace loam
