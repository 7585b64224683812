// The seeds of the readers play and the menu reach past the first harnesses: the blocks atlas built from
// a pack's textures, the menu's own images, the demo atlas, the fixed tag groups and turned block models.
#include <array>
#include <string>
#include <vector>

#include "fuzz/seed_corpus.h"
#include "fuzz/synthetic_image.h"
#include "testing/png.h"

namespace loam::fuzz {

namespace {

// Gives the image as text so that it can stand in one parts list beside JSON and plain string
// literals.
std::string image(std::uint8_t width, std::uint8_t height, std::array<std::uint8_t, 4> rgba) {
  return text_of(image_seed(width, height, rgba));
}

// Seeds are named by their place in the list: the first input becomes seed_0, the next seed_1. An
// input put in the middle renames the ones after it, while one added at the end leaves the
// existing names alone.
void add_each(const Corpus& c, std::string_view harness, const std::vector<std::string>& inputs) {
  for (std::size_t n = 0; n < inputs.size(); ++n) c.add(harness, "seed_" + std::to_string(n), inputs[n]);
}

void block_atlas_seeds(const Corpus& c) {
  // 48 / 16 gives three square frames, so the indices 0, 2 and 1 below each name a frame, while
  // the 9 of a later input lies past the last one.
  const std::string strip = image(16, 48, {200, 10, 10, 255});
  // Half transparent, unlike the opaque strip, so the two also differ in alpha.
  const std::string square = image(16, 16, {10, 200, 10, 128});
  // Wider than tall: two 16 by 16 squares fit side by side, and the frames 1 and 0 name both of
  // them in reverse.
  const std::string wide = image(32, 16, {1, 2, 3, 255});
  const std::vector<std::string> inputs = {
      parts({strip, square, R"({"animation":{"frametime":2,"interpolate":true,"frames":[0,{"index":2,"time":5},1]}})"}),
      parts({square, strip}),
      parts({strip, square, R"({"animation":{"width":16,"height":16,"frametime":4294967295}})"}),
      parts({wide, square, R"({"animation":{"frames":[1,0]}})"}),
      parts({square}),
      parts({strip, text_of(testing::solid_png(16, 16, {1, 1, 1, 255})), R"({"animation":{"frames":[9]}})"}),
      parts({strip, "\x89PNG but no image"}),
  };
  add_each(c, "block_atlas", inputs);
}

// The order of the parts carries their meaning: bar, logo, face, overlay, then the scaling
// metadata. A part can be left off only at the end, since dropping an earlier one would shift the
// rest into the wrong place.
void menu_image_seeds(const Corpus& c) {
  const std::string bar = image(64, 5, {80, 250, 40, 255});
  const std::string logo = image(64, 16, {250, 250, 250, 200});
  const std::string face = image(8, 8, {90, 140, 220, 255});
  const std::string overlay = image(16, 16, {0, 0, 0, 64});
  // The size matches the 64 by 5 bar, and the borders leave a middle of 64 - 2 - 2 = 60 by 5 - 1 -
  // 1 = 3.
  constexpr std::string_view kNineSlice =
      R"({"gui":{"scaling":{"type":"nine_slice","width":64,"height":5,"border":{"left":2,"top":1,"right":2,"bottom":1}}}})";
  // Beside the well-formed set, the inputs include a face of 8 by 4 that is not square, images of
  // a single pixel, and a logo that is no PNG.
  add_each(c, "menu_images",
           {parts({bar, logo, face, overlay, kNineSlice}),
            parts({bar, logo, face, overlay, R"({"gui":{"scaling":{"type":"tile","width":8,"height":5}}})"}),
            parts({bar, logo, face, overlay}), parts({bar, logo, image(8, 4, {1, 2, 3, 255}), overlay}),
            parts({image(1, 1, {0, 0, 0, 0}), image(1, 1, {9, 9, 9, 9}), image(1, 1, {1, 1, 1, 1}),
                   image(1, 1, {2, 2, 2, 2}), R"({"gui":{"scaling":{"type":"stretch"}}})"}),
            parts({text_of(testing::solid_png(64, 5, {1, 1, 1, 255})), "\x89PNG broken", face, overlay})});
}

// Parts stand in the order top, overlay, strip, metadata. The last two inputs end after the first
// part, so the overlay and the strip are absent there.
void demo_atlas_seeds(const Corpus& c) {
  const std::string top = image(16, 16, {120, 120, 120, 255});
  const std::string overlay = image(16, 16, {255, 255, 255, 0});
  // Three frames of 16 by 16, so the frame list 2, 0 stays in range. The width of 5 in a later
  // input divides neither 16 nor 48.
  const std::string strip = image(16, 48, {150, 100, 50, 255});
  add_each(c, "demo_atlas",
           {parts({top, overlay, strip, R"({"animation":{"frames":[2,0],"frametime":3}})"}),
            parts({image(32, 32, {1, 2, 3, 255}), overlay, image(16, 16, {4, 5, 6, 255})}),
            parts({top, image(64, 64, {200, 200, 200, 128}), strip, R"({"animation":{"interpolate":true}})"}),
            parts({top, overlay, strip, R"({"animation":{"width":5}})"}), parts({image(16, 32, {1, 1, 1, 255})}),
            parts({top})});
}

// Entries come as ids with and without a namespace, as "#" references and as objects with a
// "required" flag. The third input holds nothing but references to the same tag in both its parts,
// so no id ever comes out of it directly.
void tag_group_seeds(const Corpus& c) {
  add_each(c, "tag_groups",
           {parts({R"({"values":["voxelmoor:stone","#voxelmoor:fuzz",{"id":"voxelmoor:absent","required":false}]})",
                   R"({"values":["voxelmoor:snow","voxelmoor:ladder"]})"}),
            parts({R"({"values":["stone","soul_sand","magma_block","wool","voxelmoor:water","voxelmoor:step"]})"}),
            parts({R"({"replace":true,"values":["#voxelmoor:fuzz"]})", R"({"values":["#voxelmoor:fuzz"]})"}),
            parts({R"({"values":[]})", R"({"values":["voxelmoor:bubble_column"]})"}),
            parts({R"({"values":["voxelmoor:unknown"]})", R"({"values":["voxelmoor:stone"]})"}),
            parts({R"({"values":["voxelmoor:eat","voxelmoor:block_place","voxelmoor:stone"]})",
                   R"({"values":[{"id":"voxelmoor:wool","required":true}]})"})});
}

// Each input pairs a model with the variant that turns it. The turns include quarter turns, a
// negative one and x 45, which is no multiple of 90.
void model_rotation_seeds(const Corpus& c) {
  // Neighbouring raw literals join without a break, so the commas between members must stay inside
  // the pieces. All six faces are present, some with their own uv and some without.
  constexpr std::string_view kCube =
      R"({"textures":{"all":"block/stone"},"ambientocclusion":false,"elements":[{"from":[0,0,0],"to":[16,8,16],)"
      R"("rotation":{"origin":[8,8,8],"axis":"y","angle":22.5,"rescale":true},"faces":{"down":{"texture":"#all",)"
      R"("cullface":"down","uv":[0,0,16,16],"rotation":90,"tintindex":0},"up":{"texture":"#all"},)"
      R"("north":{"texture":"#all","cullface":"north"},"south":{"texture":"#all"},"west":{"texture":"#all"},)"
      R"("east":{"texture":"#all","uv":[4,4,12,12]}}}]})";
  // A lower half of full width and a box over x 8 to 16 above it, turned by -45 degrees. Each
  // element leaves out some faces.
  constexpr std::string_view kStair =
      R"({"textures":{"side":"block/oak_planks"},"elements":[{"from":[0,0,0],"to":[16,8,16],"faces":{)"
      R"("up":{"texture":"#side"},"north":{"texture":"#side","cullface":"north"}}},{"from":[8,8,0],)"
      R"("to":[16,16,16],"rotation":{"origin":[0,0,0],"axis":"x","angle":-45},"faces":{"east":{"texture":"#side",)"
      R"("cullface":"east"},"up":{"texture":"#side","rotation":270}}}]})";
  add_each(c, "model_rotations",
           {parts({kCube, R"({"model":"block/fuzz","x":90,"y":180,"uvlock":true})"}),
            parts({kStair, R"({"model":"block/fuzz","y":270})"}),
            parts({kStair, R"({"model":"voxelmoor:block/fuzz","x":270,"uvlock":true,"weight":3})"}),
            parts({kCube, R"({"model":"block/fuzz","x":45})"}), parts({kCube, R"({"model":"block/fuzz","y":-90})"}),
            parts({kCube, R"({"model":"block/fuzz","x":180,"y":90})"}),
            parts({R"({"elements":[{"from":[-16,0,0],"to":[32,16,16],"faces":{"up":{"texture":"#x"}}}]})",
                   R"({"model":"block/fuzz","y":90})"})});
}

}  // namespace

// The inputs of every group are named seed_0 onwards, so only the harness name keeps the groups
// apart. The calls do not depend on each other's order.
void play_reader_seeds(const Corpus& c) {
  block_atlas_seeds(c);
  menu_image_seeds(c);
  demo_atlas_seeds(c);
  tag_group_seeds(c);
  model_rotation_seeds(c);
}

}  // namespace loam::fuzz
