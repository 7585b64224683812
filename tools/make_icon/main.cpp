// make_icon: draws the Windows program's icon, a block of loam under grass seen from above at an
// angle, at the sizes Windows asks for, and writes it as an .ico file. Everything is drawn here from
// the shapes and colours below, the same pixels every build.
//
//   make_icon <output.ico>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Point {
  double x;
  double y;
};
struct Rgb {
  int r;
  int g;
  int b;
};
struct Rgba {
  std::uint8_t r, g, b, a;
};

constexpr std::array<int, 6> kSizes{16, 24, 32, 48, 64, 256};
// The larger images are stored as PNG, the smaller ones as plain bitmaps, as Windows' own icons are.
constexpr int kPngFrom = 64;
// A face is 8 by 8 texels, as blocks are drawn in the game.
constexpr int kTexels = 8;

// The cube's corners in a unit square, y down.
constexpr Point kTop{0.5, 0.04};
constexpr Point kLeft{0.06, 0.27};
constexpr Point kRight{0.94, 0.27};
constexpr Point kCentre{0.5, 0.50};
constexpr Point kBottomLeft{0.06, 0.75};
constexpr Point kBottom{0.5, 0.98};

constexpr Rgb kGrass{96, 168, 56};
constexpr Rgb kGrassDark{72, 136, 44};
constexpr Rgb kLoam{139, 100, 68};
constexpr Rgb kLoamDark{104, 72, 48};
constexpr Rgb kStone{128, 128, 124};
constexpr Rgb kEdge{40, 30, 22};
// A dark rim along every edge keeps the block apart from any background.
constexpr double kRim = 0.045;

// A fixed pattern of 0..255 per texel.
int texel_noise(std::uint32_t face, std::uint32_t u, std::uint32_t v) {
  std::uint32_t h = (face * 73856093u) ^ (u * 19349663u) ^ (v * 83492791u);
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<int>((h ^ (h >> 16)) & 0xFF);
}

Rgb shade(Rgb colour, double factor, int offset = 0) {
  const auto one = [&](int c) { return std::clamp(static_cast<int>(c * factor) + offset, 0, 255); };
  return {one(colour.r), one(colour.g), one(colour.b)};
}

int texel(double t) { return std::min(static_cast<int>(t * kTexels), kTexels - 1); }

Rgb top_colour(double u, double v) {
  const int n = texel_noise(0, texel(u), texel(v));
  return shade(n < 70 ? kGrassDark : kGrass, 1.0, n > 220 ? 12 : 0);
}

Rgb side_colour(std::uint32_t face, double u, double v, double light) {
  const int iu = texel(u);
  const int iv = texel(v);
  const int n = texel_noise(face, iu, iv);
  // Grass hangs over the top edge of the sides, a texel or two deep.
  if (iv == 0 || (iv == 1 && texel_noise(face, iu, 99) < 128)) return shade(n > 90 ? kGrass : kGrassDark, light);
  if (iv >= 5 && n < 40) return shade(kStone, light);
  return shade(n < 80 ? kLoamDark : kLoam, light);
}

// A face is the parallelogram origin + u * (along_u - origin) + v * (along_v - origin); its frame turns a
// point into (u, v).
struct Face {
  std::uint32_t number;
  Point origin;
  double a, b, c, d;
  double light;  // unused for the top, which is drawn at full light
};

Face face_of(std::uint32_t number, Point origin, Point along_u, Point along_v, double light) {
  const double ux = along_u.x - origin.x, uy = along_u.y - origin.y;
  const double vx = along_v.x - origin.x, vy = along_v.y - origin.y;
  const double det = ux * vy - uy * vx;
  return {number, origin, vy / det, -vx / det, -uy / det, ux / det, light};
}

const std::array<Face, 3> kFaces{
    face_of(0, kLeft, kTop, kCentre, 1.0),
    face_of(1, kLeft, kCentre, kBottomLeft, 0.82),
    face_of(2, kCentre, kRight, kBottom, 0.64),
};

std::optional<Rgb> sample(double x, double y) {
  for (const Face& face : kFaces) {
    const double px = x - face.origin.x, py = y - face.origin.y;
    const double u = face.a * px + face.b * py;
    const double v = face.c * px + face.d * py;
    if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0) continue;
    if (std::min({u, v, 1.0 - u, 1.0 - v}) < kRim * (face.number == 0 ? 1.6 : 1.0)) return kEdge;
    return face.number == 0 ? top_colour(u, v) : side_colour(face.number, u, v, face.light);
  }
  return std::nullopt;
}

// Rows top first; each pixel is the mean of a grid of sub-samples, its cover the alpha.
std::vector<Rgba> render(int size) {
  const int grid = size <= 64 ? 4 : 2;
  std::vector<Rgba> pixels;
  pixels.reserve(static_cast<std::size_t>(size * size));
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      int r = 0, g = 0, b = 0, covered = 0;
      for (int sy = 0; sy < grid; ++sy) {
        for (int sx = 0; sx < grid; ++sx) {
          const auto colour = sample((px + (sx + 0.5) / grid) / size, (py + (sy + 0.5) / grid) / size);
          if (!colour) continue;
          r += colour->r;
          g += colour->g;
          b += colour->b;
          ++covered;
        }
      }
      if (covered == 0) {
        pixels.push_back({0, 0, 0, 0});
      } else {
        pixels.push_back({static_cast<std::uint8_t>(r / covered), static_cast<std::uint8_t>(g / covered),
                          static_cast<std::uint8_t>(b / covered),
                          static_cast<std::uint8_t>(255 * covered / (grid * grid))});
      }
    }
  }
  return pixels;
}

void put_le(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put_be(Bytes& out, std::uint32_t value) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void png_chunk(Bytes& out, const char* kind, const Bytes& data) {
  put_be(out, static_cast<std::uint32_t>(data.size()));
  Bytes body(kind, kind + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put_be(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes png(int size, const std::vector<Rgba>& pixels) {
  Bytes raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);
    for (int x = 0; x < size; ++x) {
      const Rgba& p = pixels[static_cast<std::size_t>(y * size + x)];
      raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return {};
  packed.resize(packed_size);
  Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  put_be(header, static_cast<std::uint32_t>(size));
  put_be(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits per channel, RGBA
  png_chunk(out, "IHDR", header);
  png_chunk(out, "IDAT", packed);
  png_chunk(out, "IEND", {});
  return out;
}

// The image and its mask, bottom row first; the mask is all clear, the alpha channel decides.
Bytes bitmap(int size, const std::vector<Rgba>& pixels) {
  Bytes out;
  put_le(out, 40, 4);
  put_le(out, static_cast<std::uint32_t>(size), 4);
  put_le(out, static_cast<std::uint32_t>(size * 2), 4);
  put_le(out, 1, 2);
  put_le(out, 32, 2);
  for (int i = 0; i < 6; ++i) put_le(out, 0, 4);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const Rgba& p = pixels[static_cast<std::size_t>(y * size + x)];
      out.insert(out.end(), {p.b, p.g, p.r, p.a});
    }
  }
  const int mask_row = (size + 31) / 32 * 4;
  out.resize(out.size() + static_cast<std::size_t>(mask_row * size), 0);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon <output.ico>\n");
    return 2;
  }
  std::vector<Bytes> images;
  for (const int size : kSizes) {
    const std::vector<Rgba> pixels = render(size);
    images.push_back(size >= kPngFrom ? png(size, pixels) : bitmap(size, pixels));
    if (images.back().empty()) {
      std::fprintf(stderr, "make_icon: cannot compress the %d-pixel image\n", size);
      return 1;
    }
  }
  Bytes out;
  put_le(out, 0, 2);
  put_le(out, 1, 2);  // an icon, not a cursor
  put_le(out, static_cast<std::uint32_t>(images.size()), 2);
  auto offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const auto size = static_cast<std::uint32_t>(kSizes[i] % 256);  // 0 stands for 256
    out.insert(out.end(), {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size), 0, 0});
    put_le(out, 1, 2);
    put_le(out, 32, 2);
    put_le(out, static_cast<std::uint32_t>(images[i].size()), 4);
    put_le(out, offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
