/*
 * Runs the real ItemModelPresenter: an item definition sent over the channel has to reach the
 * document walk, and a lock notice has to appear and end by tick.
 */
#include "hud/item_presenter.h"

#include <gtest/gtest.h>

#include "hud/game_frame.h"
#include "hud/tests/hud_fakes.h"

namespace loam {
namespace {

TEST(ItemModelPresenter, WalksTheModelDocumentsAndDrawsTheNotice) {
  auto [models, ends] = ItemModels::create();
  ItemModelPresenter presenter(std::move(models));
  EXPECT_EQ(&presenter.compass(), &presenter.models().compass);
  (void)ends.definitions.send(ItemDefinitionMessage{
      "voxelmoor:compass", Shared<nlohmann::json>::make(nlohmann::json::parse(
                               R"({"model": {"type": "range_dispatch", "property": "compass", "wobble": false}})"))});
  // Takes in the definition just sent, so it has to come before the walk.
  presenter.poll_loaded();
  bool still = false;
  presenter.visit_model_documents([&](const nlohmann::json& document) {
    still = game_frame::still_compass_document(document);
    // Returning the answer asks the walk to stop at a match, before another document overwrites
    // it.
    return still;
  });
  EXPECT_TRUE(still);

  const Shared<GuiAssets> assets = testing::hud_test_assets();
  Canvas canvas(427, 240);
  presenter.draw_locked_notice(canvas, *assets, nullptr, 10);
  EXPECT_TRUE(std::ranges::all_of(canvas.pixels, [](std::uint32_t p) { return p == 0; }));
  const LockNotice notice{std::nullopt, 5, false};
  presenter.draw_locked_notice(canvas, *assets, &notice, 10);
  EXPECT_FALSE(std::ranges::all_of(canvas.pixels, [](std::uint32_t p) { return p == 0; }));
  // A fresh canvas, as the first already holds the notice. Tick 65 is 60 past the notice's 5, and
  // nothing is drawn any more.
  Canvas late(427, 240);
  presenter.draw_locked_notice(late, *assets, &notice, 65);
  EXPECT_TRUE(std::ranges::all_of(late.pixels, [](std::uint32_t p) { return p == 0; }));
}

}  // namespace
}  // namespace loam
