#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/entities/item_drops.h"
#include "session/game/actions/breaking.h"
#include "session/game/demo/demo_survival.h"
#include "session/game/demo/demo_tick.h"
#include "session/game/demo/session.h"
#include "session/game/player/death.h"
#include "session/game/player/tests/respawn_test_support.h"
#include "session/game/state/player_hit_records.h"
#include "session/game/state/tests/actions_test_support.h"
#include "session/game/state/time_command.h"
#include "session/game/tick/input_phase.h"
#include "session/game/tick/tick.h"
#include "testing/recipe_fixture.h"

// The same input records fed to the demo world and to a saved world, and what each game made of them.
namespace loam {
namespace {

using testing::ActionGame;
using testing::stack_of;

constexpr float kStraightDown = -1.5707964f;
// The floor block under each game's player: the demo's grass square and the saved world's stone floor.
constexpr IVec3 kDemoFloor{0, 2, 5};
constexpr IVec3 kSavedFloor{0, 63, 0};
// The floor block east of each game's floor block, where a row aims beside the player.
constexpr IVec3 kDemoBeside{1, 2, 5};
constexpr IVec3 kSavedBeside{1, 63, 0};

IVec3 above(const IVec3& p) { return {p.x, p.y + 1, p.z}; }

// The recipes both games craft with where a row installs them: planks into sticks.
const RecipeSet& stick_recipes() {
  static const RecipeSet set = testing::recipe_set(
      {testing::shaped_recipe("voxelmoor:stick", {"#", "#"}, {{"#", "voxelmoor:oak_planks"}}, "voxelmoor:stick", 4)});
  return set;
}

// What both games start from before the row's input.
struct Start {
  std::vector<std::pair<std::uint8_t, ItemStack>> main;
  std::optional<ItemStack> carried;
  bool screen = false;
  GameMode mode = GameMode::Survival;
  bool breaking = false;  // the attack button held with a break under way
  bool use_held = false;
  bool eating = false;      // an item use under way in the main hand
  bool commands = false;    // whether the saved world allows commands; the demo has none
  bool recipes = false;     // the stick recipes installed in both games, and known to the recipe book
  bool aim_beside = false;  // looking at the floor block east of the one under the player
  float main_equip = 0.0f;  // how far the main hand's item has come up into view
};

// What a reader of either game sees of the player after the input: its record, its stacks, the items
// it threw, its command answers and the floor block under it.
struct Seen {
  std::vector<std::string> main;
  std::uint8_t selected = 0;
  std::string offhand, carried;
  std::vector<std::string> thrown;
  bool screen = false, recipe_book_open = false, recipe_book_filtering = false;
  float yaw = 0.0f, pitch = 0.0f, flying_speed = 0.0f;
  float strafe = 0.0f, forward = 0.0f;
  std::uint8_t jump = 0, sneak = 0;
  std::array<std::uint8_t, 2> keys{};
  bool attack_held = false, breaking = false, use_held = false;
  bool breaking_armed = false;  // the breaking state active, so that a held button breaks on
  std::vector<ChatKind> answers;
  GameMode mode = GameMode::Survival;
  bool floor_broken = false;
  // Whether a block stands on the floor under the player, and on the floor block east of it.
  bool placed_under = false, placed_beside = false;
  std::uint8_t use_cooldown = 0;
  HeldHand swinging = HeldHand::None;
  float main_equip = 0.0f;
  std::vector<std::string> grid;
  std::string crafting_result;
};

std::string stack_text(const std::optional<ItemStack>& stack) {
  return stack ? fmt::format("{} x{}", stack->id, stack->count) : "";
}

std::string describe(const Seen& s) {
  // The filled cells of a row of slots, by index.
  const auto filled = [](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (!cells[i].empty()) text += fmt::format("{}:{} ", i, cells[i]);
    return text;
  };
  const std::string main = filled(s.main);
  const std::string grid = filled(s.grid);
  std::string answers;
  for (ChatKind kind : s.answers) answers += fmt::format("{} ", static_cast<int>(kind));
  return fmt::format(
      "main [{}] selected {} offhand '{}' carried '{}' thrown [{}] screen {} recipe book {} {} yaw {} pitch {} flying "
      "{} move {} {} {} "
      "sneak {} keys {} {} attack {} breaking {} armed {} use {} answers [{}] mode {} floor broken {} placed under {} "
      "beside {} use cooldown {} swinging {} main equip {} grid [{}] result '{}'",
      main, s.selected, s.offhand, s.carried, fmt::join(s.thrown, ", "), s.screen, s.recipe_book_open,
      s.recipe_book_filtering, s.yaw, s.pitch, s.flying_speed, s.strafe, s.forward, s.jump, s.sneak, s.keys[0],
      s.keys[1], s.attack_held, s.breaking, s.breaking_armed, s.use_held, answers, static_cast<int>(s.mode),
      s.floor_broken, s.placed_under, s.placed_beside, s.use_cooldown, static_cast<int>(s.swinging), s.main_equip, grid,
      s.crafting_result);
}

Shared<PlayerInventory> inventory_of(const Start& start) {
  PlayerInventory inventory = PlayerInventory::make();
  for (const auto& [slot, stack] : start.main) inventory.main[slot] = stack;
  inventory.carried = start.carried;
  if (start.screen) inventory.screen = InventoryOwnScreen{};
  if (start.recipes) {
    RecipeBook book;
    for (const Recipe& recipe : stick_recipes().recipes) book.recipes.insert(RecipeId{recipe.id.ns, recipe.id.path});
    inventory.recipe_book = Shared<RecipeBook>::make(std::move(book));
  }
  return Shared<PlayerInventory>::make(std::move(inventory));
}

void seen_inventory(Seen& seen, const PlayerInventory& inventory) {
  for (const std::optional<ItemStack>& cell : inventory.main) seen.main.push_back(stack_text(cell));
  seen.selected = inventory.selected_slot;
  seen.offhand = stack_text(inventory.offhand);
  seen.carried = stack_text(inventory.carried);
  seen.screen = has_screen(inventory.screen);
  seen.recipe_book_open = inventory.recipe_book->isGuiOpen;
  seen.recipe_book_filtering = inventory.recipe_book->isFilteringCraftable;
  for (const std::optional<ItemStack>& cell : inventory.crafting_grid) seen.grid.push_back(stack_text(cell));
  seen.crafting_result = stack_text(inventory.crafting_result);
}

void seen_hands(Seen& seen, const PlayerState& player) {
  seen.use_cooldown = player.actions.use_cooldown;
  seen.swinging = player.hands.swinging_hand;
  seen.main_equip = player.hands.main_hand.current;
}

void seen_items(Seen& seen, const ItemStore& items) {
  for (const ItemEntity& item : items.items) seen.thrown.push_back(stack_text(item.stack));
}

// Looks from a standing player's eye at the top face of the floor block east of the one under it.
void aim_beside(PlayerState& player) {
  const double down = pose_eye_height(Pose::Standing);
  player.pitch = static_cast<float>(std::atan2(-down, 1.0));
  player.yaw = static_cast<float>(std::atan2(1.0, 0.0));
}

Session demo_game(const Start& start) {
  Session s = Session::new_demo();
  s.inventory = inventory_of(start);
  s.player.game_mode = start.mode;
  s.player.pitch = kStraightDown;
  s.player.actions.attack_held = start.breaking;
  if (start.breaking) s.player.mining = testing::breaking_at(kDemoFloor, 0.5f);
  s.player.actions.use_held = start.use_held;
  if (start.eating) s.player.active_use.state = ItemSlotKind::Main;
  s.player.hands.main_hand.current = start.main_equip;
  if (start.recipes) s.set_crafting_recipes(Shared<RecipeSet>::make(stick_recipes()));
  if (start.aim_beside) aim_beside(s.player);
  return s;
}

ActionGame saved_game(const Start& start) {
  WorldTables tables;
  if (start.recipes) tables.recipes = Shared<RecipeSet>::make(stick_recipes());
  ActionGame t = ActionGame::make({}, std::move(tables));
  t.game.inventory = inventory_of(start);
  t.game.player.game_mode = start.mode;
  t.game.player.yaw = 0.0f;
  t.game.player.pitch = kStraightDown;
  t.game.player.actions.attack_held = start.breaking ? 1 : 0;
  if (start.breaking) t.game.player.mining = testing::breaking_at(kSavedFloor, 0.5f);
  t.game.player.actions.use_held = start.use_held ? 1 : 0;
  if (start.eating) t.game.player.active_use.state = ItemSlotKind::Main;
  t.game.restores.commands_allowed = start.commands ? 1 : 0;
  t.game.player.hands.main_hand.current = start.main_equip;
  if (start.aim_beside) aim_beside(t.game.player);
  return t;
}

Seen seen_in(const Session& s) {
  Seen seen;
  seen_inventory(seen, *s.inventory);
  seen_items(seen, s.items);
  seen.yaw = s.player.yaw;
  seen.pitch = s.player.pitch;
  seen.flying_speed = s.player.flight_speed;
  seen.strafe = s.player.actions.movement_input.strafe;
  seen.forward = s.player.actions.movement_input.forward;
  seen.jump = s.player.actions.movement_input.jump;
  seen.sneak = s.player.actions.sneaking;
  seen.keys = s.player.actions.key_states;
  seen.attack_held = s.player.actions.attack_held;
  seen.breaking = s.player.mining.breaking();
  seen.breaking_armed = s.player.mining.active;
  seen.use_held = s.player.actions.use_held;
  for (const ChatEntry& entry : *s.command_feedback) seen.answers.push_back(entry.kind);
  seen.mode = s.player.game_mode;
  seen.floor_broken = !s.world.block_at(kDemoFloor).is_present();
  seen.placed_under = s.world.block_at(above(kDemoFloor)).is_present();
  seen.placed_beside = s.world.block_at(above(kDemoBeside)).is_present();
  seen_hands(seen, s.player);
  return seen;
}

Seen seen_in(const ActionGame& t) {
  const PlayerState& p = t.game.player;
  Seen seen;
  seen_inventory(seen, *t.game.inventory);
  seen_items(seen, t.game.items);
  seen.yaw = p.yaw;
  seen.pitch = p.pitch;
  seen.flying_speed = p.flight_speed;
  seen.strafe = p.actions.movement_input.strafe;
  seen.forward = p.actions.movement_input.forward;
  seen.jump = p.actions.movement_input.jump;
  seen.sneak = p.actions.sneaking;
  seen.keys = p.actions.key_states;
  seen.attack_held = p.actions.attack_held != 0;
  seen.breaking = p.mining.breaking();
  seen.breaking_armed = p.mining.active;
  seen.use_held = p.actions.use_held != 0;
  for (const ChatEntry& entry : *t.game.messages.command_feedback) seen.answers.push_back(entry.kind);
  seen.mode = p.game_mode;
  const auto present = [&t](const IVec3& at) {
    return t.game.world.world->state(BlockReads(t.game).block_at(at))->name != "voxelmoor:air";
  };
  seen.floor_broken = !present(kSavedFloor);
  seen.placed_under = present(above(kSavedFloor));
  seen.placed_beside = present(above(kSavedBeside));
  seen_hands(seen, p);
  return seen;
}

// One input record, or a run of them (a drag) that both games take in order.
struct Inputs {
  template <typename Payload>
  requires(std::is_constructible_v<PlayerInput, const Payload&>)
      Inputs(const Payload& one)  // NOLINT(google-explicit-constructor): a row's input
      : records{PlayerInput(one)} {}
  Inputs(std::initializer_list<PlayerInput> run) : records(run) {}
  std::vector<PlayerInput> records;
};

struct Row {
  std::string_view name;
  Start start;
  Inputs input;
  // Empty where both games make the same of the input; otherwise why they differ.
  std::string_view differs;
  // Whether the input changes what the saved game shows; where it does not, both ignoring it is alike.
  bool changes = true;
};

TEST(BothGamesInput, EachInputMeansTheSameInBothGamesSaveWhereTheirRulesDiffer) {
  const ItemStack stone = stack_of("voxelmoor:stone", 5);
  const ItemStack apple = stack_of("voxelmoor:apple", 3);
  const Start holding{.main = {{0, stone}, {3, apple}}};
  const Start open{.main = {{0, stone}, {10, apple}}, .screen = true};
  const Start carrying{.main = {{0, stone}}, .carried = apple, .screen = true};
  const Start breaking{.main = {{3, apple}}, .breaking = true};
  const Start using_item{.main = {{0, stone}}, .use_held = true};
  const Start eating{.main = {{0, apple}}, .eating = true};
  const Start commanding{.main = {{0, stone}}, .commands = true};
  const Start crafting{.main = {{9, stack_of("voxelmoor:oak_planks", 6)}}, .screen = true, .recipes = true};
  const Start placing{.main = {{0, stone}}, .aim_beside = true};
  const auto drag = [](DragPhase phase, std::uint8_t index, std::uint8_t button) {
    return PlayerInput(input::DragSlots{.phase = phase, .slot_kind = 0, .slot_index = index, .button = button});
  };
  const std::vector<Row> rows = {
      {"game mode command, no commands in the world", holding, input::GameMode{.mode = GameMode::Creative}, ""},
      {"game mode command", commanding, input::GameMode{.mode = GameMode::Creative},
       "the demo runs no commands: it answers that they are not available"},
      {"seed command", commanding, PlayerInput(InputKind::ShowSeed),
       "the demo runs no commands: it answers that they are not available"},
      {"weather command", commanding, input::Weather{.weather = WeatherKind::Rain},
       "the demo runs no commands: it answers that they are not available"},
      {"time command", commanding, PlayerInput(Shared<TimeCommand>::make(TimeCommand{.action = TimeQueryGameTime{}})),
       "the demo runs no commands: it answers that they are not available"},
      {"respawn while alive", holding, PlayerInput(InputKind::Respawn), "", false},
      {"movement", holding, input::Movement{.jump = 1, .forward = 2.0f, .sideways = -0.5f}, ""},
      {"key states", holding, input::KeyStates{.sprint = 1, .backward = 1}, ""},
      {"sneak", holding, input::Sneak{.sneak = 1}, ""},
      {"look", holding, input::Look{.yaw_change = 0.5f, .pitch_change = -0.25f}, ""},
      {"select the hotbar slot of a block", Start{.main = {{0, apple}, {4, stone}}},
       input::SelectBlockKind{.block_kind = BlockKind::of(BlockKind::kStone).value}, ""},
      {"select a hotbar slot", holding, input::SelectHotbarSlot{.slot = 3}, ""},
      {"flying speed of a spectator", Start{.mode = GameMode::Spectator}, input::FlyingSpeed{.steps = 3}, ""},
      {"open the inventory", breaking, PlayerInput(InputKind::ToggleInventory), ""},
      {"click a slot", open, input::ClickSlot{.slot_kind = 0, .slot_index = 10, .button = 0}, ""},
      {"shift-click a slot", open, input::ShiftClickSlot{.slot_kind = 0, .slot_index = 10}, ""},
      {"drop from a slot", open, input::DropFromSlot{.slot_kind = 0, .slot_index = 10, .whole_stack = 0}, ""},
      {"drop from a slot, no screen", holding, input::DropFromSlot{.slot_kind = 0, .slot_index = 3, .whole_stack = 1},
       "", false},
      {"recipe book settings", open, input::RecipeBookSettings{.first = 1, .second = 1}, ""},
      {"swap with the offhand", holding, PlayerInput(InputKind::SwapOffhand), ""},
      {"number key over a screen", open, input::NumberKeySwap{.slot_kind = 0, .slot_index = 10, .hotbar_index = 5}, ""},
      {"number key without a screen", holding, input::NumberKeySwap{.slot_kind = 0, .slot_index = 3, .hotbar_index = 5},
       "", false},
      {"drop one of the selected stack", holding, input::DropSelected{.whole_stack = 0}, ""},
      {"drop the selected stack", holding, input::DropSelected{.whole_stack = 1}, ""},
      {"drop flag 2 drops one item", holding, input::DropSelected{.whole_stack = 2}, ""},
      {"drop from an empty selected slot", breaking, input::DropSelected{.whole_stack = 1},
       "the demo releases the attack button at a drop key press even when nothing comes out"},
      {"drag the carried stack over two slots",
       carrying,
       {drag(DragPhase::Start, 10, 0), drag(DragPhase::AddSlot, 10, 0), drag(DragPhase::AddSlot, 11, 0),
        drag(DragPhase::Release, 11, 0)},
       ""},
      {"drag one carried item into a slot",
       carrying,
       {drag(DragPhase::Start, 10, 1), drag(DragPhase::AddSlot, 10, 1), drag(DragPhase::Release, 10, 1)},
       ""},
      {"place a recipe", crafting, input::PlaceRecipe{.shift = 0, .recipe_index = 0}, ""},
      {"place a recipe for every craft", crafting, input::PlaceRecipe{.shift = 1, .recipe_index = 0}, ""},
      {"place a recipe past the installed ones", crafting, input::PlaceRecipe{.shift = 1, .recipe_index = 1}, "",
       false},
      {"drop the carried stack, button 0", carrying, input::DropCarried{.one_item = 0}, ""},
      {"drop one carried item, button 1", carrying, input::DropCarried{.one_item = 1}, ""},
      {"drop carried, button 2 drops the whole stack", carrying, input::DropCarried{.one_item = 2}, ""},
      {"stop breaking", breaking, PlayerInput(InputKind::StopBreaking), ""},
      {"stop using", using_item, PlayerInput(InputKind::StopUsing), ""},
      {"use button state", holding, input::UseButtonState{.held = 1}, ""},
      {"creative attack on the floor", Start{.mode = GameMode::Creative}, PlayerInput(InputKind::Attack), ""},
      {"attack while eating", eating, PlayerInput(InputKind::Attack),
       "the saved world also arms its breaking, so the button still held when the use ends breaks on; the demo "
       "only holds the button"},
      {"use a block on the floor beside the player", placing, PlayerInput(InputKind::Use), ""},
      // The block would stand in the player's box: neither game places it; the use still takes its cooldown.
      {"use a block on the floor under the player", holding, PlayerInput(InputKind::Use), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Session demo = demo_game(row.start);
    ActionGame saved = saved_game(row.start);
    // An alike row also shows the saved game changed, so two games that both ignore an input do not
    // pass unless the row says so.
    const Seen saved_before = seen_in(saved);
    for (const PlayerInput& input : row.input.records) {
      input_phase::dispatch(demo, input);
      input_phase::dispatch(saved.game, input);
    }
    Seen in_demo = seen_in(demo);
    Seen in_saved = seen_in(saved);
    if (row.differs.empty()) {
      EXPECT_EQ(describe(in_demo), describe(in_saved));
      if (row.changes) {
        EXPECT_NE(describe(in_saved), describe(saved_before)) << "the input changed nothing";
      }
    } else {
      EXPECT_NE(describe(in_demo), describe(in_saved)) << row.differs;
    }
  }
}

// A press while eating, then the use ending with the button still held: the saved world's next
// continued-breaking step starts on the floor under the player; the demo's stays idle until the
// button is pressed again.
TEST(BothGamesInput, AnAttackHeldThroughAnItemUseBreaksOnOnlyInTheSavedWorld) {
  const Start eating{.main = {{0, stack_of("voxelmoor:apple", 3)}}, .eating = true};
  Session demo = demo_game(eating);
  ActionGame saved = saved_game(eating);
  input_phase::dispatch(demo, PlayerInput(InputKind::Attack));
  input_phase::dispatch(saved.game, PlayerInput(InputKind::Attack));
  EXPECT_FALSE(demo.player.mining.breaking());
  EXPECT_FALSE(saved.game.player.mining.breaking());
  demo.player.active_use.state.reset();
  saved.game.player.active_use.state.reset();
  demo.continue_breaking();
  breaking::continue_breaking(saved.game);
  EXPECT_EQ(demo.player.actions.attack_held, 1);
  EXPECT_EQ(saved.game.player.actions.attack_held, 1);
  EXPECT_FALSE(demo.player.mining.breaking());
  EXPECT_TRUE(saved.game.player.mining.breaking());
}

// A creative press breaks the floor at once in both games; only the saved world keeps the kind of the
// press's breaking step in the attack result byte.
TEST(BothGamesInput, OnlyTheSavedWorldKeepsTheResultOfAPresssBreakingStep) {
  const Start creative{.mode = GameMode::Creative};
  Session demo = demo_game(creative);
  ActionGame saved = saved_game(creative);
  input_phase::dispatch(demo, PlayerInput(InputKind::Attack));
  input_phase::dispatch(saved.game, PlayerInput(InputKind::Attack));
  EXPECT_TRUE(seen_in(demo).floor_broken);
  EXPECT_TRUE(seen_in(saved).floor_broken);
  EXPECT_EQ(demo.player.actions.attack_result, 0);
  EXPECT_EQ(saved.game.player.actions.attack_result, 1);
}

// A run of movement inputs, one a tick, played through both games' whole ticks: the double taps of
// the jump key (flying, in creative) and of the forward key (sprinting), and the walking and sprinting
// speed under the speed and slowness effects, which the travel of both games takes and moves by alike.
TEST(BothGamesInput, DoubleTapsOfJumpAndForwardToggleFlyingAndSprintAlikeInBothGames) {
  const input::Movement rest{};
  const input::Movement jump{.jump = 1};
  const input::Movement forward{.forward = 1.0f};
  struct MoveRow {
    std::string_view name;
    GameMode mode;
    std::vector<input::Movement> ticks;
    // What both games show after the last tick.
    bool flying = false, sprinting = false;
    // The effects both players start with, and for a walk on land the speed the last tick's travel took.
    std::optional<StatusEffect> speed, slowness;
    std::optional<float> travel_speed;
  };
  const std::vector<input::Movement> eight_ticks_apart = {jump, rest, rest, rest, rest, rest, rest, rest, jump};
  const std::vector<input::Movement> walking(5, forward);
  const std::vector<input::Movement> sprinting = {forward, rest, forward, forward, forward};
  const StatusEffect speed_two{.duration = 100, .amplifier = 1};
  const StatusEffect slowness_one{.duration = 100, .amplifier = 0};
  const std::vector<MoveRow> rows = {
      {"jump double-tap in creative starts flying", GameMode::Creative, {jump, rest, jump}, true, false},
      {"a held jump is one tap", GameMode::Creative, {jump, jump, jump}, false, false},
      {"jump taps outside the window", GameMode::Creative, eight_ticks_apart, false, false},
      {"a second double-tap stops flying",
       GameMode::Creative,
       {jump, rest, jump, rest, jump, rest, jump},
       false,
       false},
      {"jump double-tap outside creative", GameMode::Survival, {jump, rest, jump}, false, false},
      {"forward double-tap sprints", GameMode::Survival, {forward, rest, forward}, false, true},
      {"forward held does not sprint", GameMode::Survival, {forward, forward, forward}, false, false},
      {"forward taps outside the sprint window",
       GameMode::Survival,
       {forward, rest, rest, rest, rest, rest, rest, rest, forward},
       false,
       false},
      {"walking", GameMode::Survival, walking, false, false, {}, {}, 0.1f},
      {"walking with speed II", GameMode::Survival, walking, false, false, speed_two, {}, 0.14f},
      {"walking with slowness I", GameMode::Survival, walking, false, false, {}, slowness_one, 0.085f},
      {"sprinting", GameMode::Survival, sprinting, false, true, {}, {}, 0.13f},
      {"sprinting with speed II and slowness I", GameMode::Survival, sprinting, false, true, speed_two, slowness_one,
       0.1547f},
      {"speed II ending during the walk",
       GameMode::Survival,
       walking,
       false,
       false,
       StatusEffect{.duration = 2, .amplifier = 1},
       {},
       0.1f},
  };
  for (const MoveRow& row : rows) {
    SCOPED_TRACE(row.name);
    Session demo = demo_game(Start{.mode = row.mode});
    ActionGame saved = saved_game(Start{.mode = row.mode});
    saved.game.player.sprint_window = demo.player.sprint_window;
    for (PlayerState* player : {&demo.player, &saved.game.player}) {
      player->effects.slot(EffectSlotId::Speed).effect = row.speed;
      player->effects.slot(EffectSlotId::Slowness).effect = row.slowness;
    }
    for (std::size_t i = 0; i < row.ticks.size(); ++i) {
      SCOPED_TRACE(fmt::format("tick {}", i));
      demo.push_input(row.ticks[i]);
      saved.push(row.ticks[i]);
      demo.tick();
      saved.game.tick();
      EXPECT_EQ(demo.player.flying, saved.game.player.flying);
      EXPECT_EQ(demo.player.sprinting, saved.game.player.sprinting);
      // On land; a flying player's lift and push follow each game's own flight rules.
      if (row.travel_speed) {
        EXPECT_EQ(demo.player_phases.travel.movement_speed, saved.game.player_phases.travel.movement_speed);
        EXPECT_EQ(demo.player.motion, saved.game.player.motion);
      }
    }
    EXPECT_EQ(demo.player.flying, row.flying ? 1 : 0);
    EXPECT_EQ(demo.player.sprinting, row.sprinting ? 1 : 0);
    if (row.travel_speed) {
      EXPECT_FLOAT_EQ(demo.player_phases.travel.movement_speed, *row.travel_speed);
    }
  }
}

// Twenty idle ticks through both games' whole ticks under the difficulty and the natural regeneration
// rule: peaceful regeneration heals on every 20th tick and feeds on every 10th, the same in both.
TEST(BothGamesInput, PeacefulRegenerationHealsAndFeedsAlikeInBothGames) {
  struct RegenerationRow {
    std::string_view name;
    std::uint8_t difficulty;
    bool natural_regeneration;
    float health;
    // What both games show after the twentieth tick.
    float health_after;
    std::int32_t food_after;
    float saturation_after;
  };
  const RegenerationRow rows[] = {
      {"peaceful", 0, true, 10.0f, 11.0f, 12, 1.0f},
      {"peaceful at full health feeds only", 0, true, 20.0f, 20.0f, 12, 1.0f},
      // A heal never lowers a health above its maximum (a saved player's may be).
      {"peaceful above the maximum health", 0, true, 25.0f, 25.0f, 12, 1.0f},
      {"peaceful without natural regeneration", 0, false, 10.0f, 10.0f, 10, 0.0f},
      {"normal difficulty", 2, true, 10.0f, 10.0f, 10, 0.0f},
  };
  for (const RegenerationRow& row : rows) {
    SCOPED_TRACE(row.name);
    Session demo = demo_game(Start{});
    ActionGame saved = saved_game(Start{});
    demo.food_rules = saved.game.opening_rules.food_rules = FoodRules{row.natural_regeneration, row.difficulty};
    for (HealthAndFood* vitals : {&demo.survival.health_and_food, &saved.game.survival.health_and_food}) {
      vitals->health = row.health;
      vitals->food_level = 10;
      vitals->saturation = 0.0f;
    }
    for (int i = 0; i < 20; ++i) {
      SCOPED_TRACE(fmt::format("tick {}", i));
      demo.tick();
      saved.game.tick();
      const HealthAndFood& d = demo.survival.health_and_food;
      const HealthAndFood& v = saved.game.survival.health_and_food;
      EXPECT_EQ(d.health, v.health);
      EXPECT_EQ(d.food_level, v.food_level);
      EXPECT_EQ(d.saturation, v.saturation);
    }
    const HealthAndFood& d = demo.survival.health_and_food;
    EXPECT_EQ(d.health, row.health_after);
    EXPECT_EQ(d.food_level, row.food_after);
    EXPECT_EQ(d.saturation, row.saturation_after);
  }
}

// The break each game publishes after a tick: the same crack stage from the same progress, but on a
// tick that starts a break, or starts it again on another block, the progress is still 0.
TEST(BothGamesInput, ABreakUnderWayIsPublishedAlikeSaveBeforeItsFirstProgress) {
  struct Case {
    std::string_view name;
    std::optional<float> progress;  // none: nothing is being broken
    std::optional<std::uint8_t> demo_stage, saved_stage;
  };
  const Case cases[] = {
      {"nothing broken", std::nullopt, std::nullopt, std::nullopt},
      {"a third of the way", 0.35f, 3, 3},
      {"nearly broken", 0.999f, 9, 9},
      // The demo shows the first crack as soon as a break is under way; the saved world's view holds a
      // break only once it has progress.
      {"no progress yet", 0.0f, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session demo = demo_game(Start{});
    ActionGame saved = saved_game(Start{});
    if (c.progress) {
      demo.player.mining = testing::breaking_at(kDemoFloor, *c.progress);
      saved.game.player.mining = testing::breaking_at(kSavedFloor, *c.progress);
    }
    demo.publish();
    frame_driver::rebuild_published_view(saved.game);
    const std::optional<MiningView>& in_demo = demo.view_handle()->mining;
    const std::optional<MiningView>& in_saved = saved.game.published_view()->mining;
    EXPECT_EQ(in_demo ? std::optional(in_demo->stage) : std::nullopt, c.demo_stage);
    EXPECT_EQ(in_saved ? std::optional(in_saved->stage) : std::nullopt, c.saved_stage);
    if (in_demo) {
      EXPECT_EQ(in_demo->position, kDemoFloor);
    }
    if (in_saved) {
      EXPECT_EQ(in_saved->position, kSavedFloor);
    }
  }
}

// A dead player's tick in both games, with a dropped stick beside the player: the reduced tick moves
// the dropped items alike; the saved world's respawn step ends with the reduced tick's item step, while
// the demo's respawn ends its tick at once.
TEST(BothGamesInput, ADeadTickMovesDroppedItemsInBothGamesAndARespawnTickOnlyInTheSavedWorld) {
  struct Case {
    std::string_view name;
    bool respawn;
    std::int32_t demo_age, saved_age;
  };
  const Case cases[] = {
      {"the reduced tick", false, 1, 1},
      {"the respawn tick", true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session demo = demo_game(Start{});
    demo.survival.health_and_food.health = 0.0f;
    demo_survival::record_death(demo, DeathCause::Fall);
    demo_tick::death_drops(demo);
    ActionGame saved = saved_game(Start{});
    testing::give_world_spawn(saved.game, testing::respawn_point(10, 64, -5));
    saved.game.survival.health_and_food.health = 0.0f;
    death::record_death(PlayerHitRecords(saved.game), DeathCause::Fall);
    death::drops(saved.game);
    for (ItemStore* items : {&demo.items, &saved.game.items}) {
      ASSERT_TRUE(items->items.empty());
      items::drop_item_at(*items, items == &demo.items ? DVec3{2.5, 3.0, 5.5} : DVec3{8.5, 64.0, 8.5},
                          stack_of("voxelmoor:stick"));
    }
    if (c.respawn) {
      demo.push_input(PlayerInput(InputKind::Respawn));
      saved.push(PlayerInput(InputKind::Respawn));
    }
    demo.tick();
    saved.game.tick();
    EXPECT_EQ(demo.dead(), !c.respawn);
    EXPECT_EQ(saved.game.survival.death.state == DeathState::Alive, c.respawn);
    EXPECT_EQ(demo.items.items.at(0).age, c.demo_age);
    EXPECT_EQ(saved.game.items.items.at(0).age, c.saved_age);
  }
}

// A creative player flying three blocks above each game's floor, through two whole ticks with the
// row's input in the first: where the two games' movement preparations hand their travels different
// values, and why.
TEST(BothGamesInput, AFlyingPlayersTravelTakesEachGamesOwnFlightValues) {
  struct FlightRow {
    std::string_view name;
    std::optional<PlayerInput> input;
    // Whether the first tick's travel took the player down in each game; after the second both agree.
    bool demo_descends, saved_descends;
    std::string_view differs;
  };
  const FlightRow rows[] = {
      {"flying still", std::nullopt, false, false,
       "the demo's flight moves at the flight speed; the saved world's at the walking speed, the flight "
       "speed handed beside it"},
      // Both travels descend on the sneak key as it stands, in the tick it is pressed.
      {"the sneak key pressed while flying", PlayerInput(input::Sneak{.sneak = 1}), true, true,
       "the flight speeds, as above"},
  };
  for (const FlightRow& row : rows) {
    SCOPED_TRACE(row.name);
    SCOPED_TRACE(row.differs);
    Session demo = demo_game(Start{.mode = GameMode::Creative});
    ActionGame saved = saved_game(Start{.mode = GameMode::Creative});
    for (PlayerState* player : {&demo.player, &saved.game.player}) {
      player->flying = 1;
      player->on_ground = 0;
      player->position[1] += 3.0;
    }
    if (row.input) {
      demo.push_input(*row.input);
      saved.push(*row.input);
    }
    demo.tick();
    saved.game.tick();
    EXPECT_EQ(demo.player_phases.travel.movement_speed, demo.player.flight_speed);
    EXPECT_EQ(saved.game.player_phases.travel.movement_speed, 0.1f);
    EXPECT_NE(demo.player.flight_speed, 0.1f);
    EXPECT_EQ(demo.player.motion[1] < 0.0, row.demo_descends);
    EXPECT_EQ(saved.game.player.motion[1] < 0.0, row.saved_descends);
    demo.tick();
    saved.game.tick();
    EXPECT_EQ(demo.player.flying, 1);
    EXPECT_EQ(saved.game.player.flying, 1);
    EXPECT_EQ(demo.player.motion[1] < 0.0, saved.game.player.motion[1] < 0.0);
  }
}

// An orb at the player's feet through one living tick, the player on the ground with a fall behind
// it: both games pick the orb up when the landing is survived, and neither once a landing has killed
// the player earlier in the tick.
TEST(BothGamesInput, OrbsAreNotPickedUpInTheTickALandingKills) {
  struct Case {
    std::string_view name;
    double fall_distance;
    bool dies, picks;
  };
  const Case cases[] = {
      {"a landing survived", 4.0, false, true},
      {"a landing that kills", 30.0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session demo = demo_game(Start{});
    ActionGame saved = saved_game(Start{});
    // Standing on the floor first.
    for (int i = 0; i < 3; ++i) {
      demo.tick();
      saved.game.tick();
    }
    for (PlayerState* player : {&demo.player, &saved.game.player}) {
      ASSERT_TRUE(player->on_ground);
      player->fall_distance = c.fall_distance;
    }
    const std::array<double, 3>& at = demo.player.position;
    spawn_experience_orbs(demo.orbs, DVec3{at[0], at[1], at[2]}, 3);
    spawn_experience_orbs(saved.game.orbs, DVec3{0.5, 64.0, 0.5}, 3);
    demo.tick();
    saved.game.tick();
    EXPECT_EQ(demo.dead(), c.dies);
    EXPECT_EQ(saved.game.survival.death.state != DeathState::Alive, c.dies);
    EXPECT_EQ(demo.orbs.orbs.empty(), c.picks);
    EXPECT_EQ(saved.game.orbs.orbs.empty(), c.picks);
  }
}

// A death recorded for a player: the demo's callers decide a death before they record it (a poison,
// starvation or landing that left no health), so its record takes the death at any health; the saved
// world's record is also its hurt's, which records one only once no health is left. The demo shows
// every death's message; the saved world as its game rule says.
TEST(BothGamesInput, ADeathWithHealthLeftIsRecordedOnlyInTheDemo) {
  struct Case {
    std::string_view name;
    float health;
    bool demo_dead, saved_dead;
  };
  const Case cases[] = {
      {"health left", 20.0f, true, false},
      {"no health left", 0.0f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session demo = demo_game(Start{});
    ActionGame saved = saved_game(Start{});
    demo.survival.health_and_food.health = c.health;
    saved.game.survival.health_and_food.health = c.health;
    demo_survival::record_death(demo, DeathCause::Fall);
    death::record_death(PlayerHitRecords(saved.game), DeathCause::Fall);
    EXPECT_EQ(demo.dead(), c.demo_dead);
    EXPECT_EQ(saved.game.survival.death.state != DeathState::Alive, c.saved_dead);
    for (const SurvivalState* survival : {&demo.survival, &saved.game.survival}) {
      if (survival->death.state != DeathState::Alive) {
        EXPECT_EQ(survival->death.cause, DeathCause::Fall);
      }
    }
    if (c.demo_dead) {
      EXPECT_EQ(demo.survival.death.rule, 1);
    }
    if (c.saved_dead) {
      EXPECT_EQ(saved.game.survival.death.rule, saved.game.survival.show_death_messages);
    }
  }
}

// The stack a finished use could not put back, through each game's item use step: both throw it from
// the player, the demo as a screen gives a stack back, with no thrower, and the saved world as the
// player's own.
TEST(BothGamesInput, AStackAFinishedUseCouldNotPutBackIsThrownWithoutAThrowerOnlyInTheDemo) {
  Session demo = demo_game(Start{});
  ActionGame saved = saved_game(Start{});
  demo.item_use.drops.push_back(stack_of("voxelmoor:glass_bottle"));
  saved.game.item_use.drops.push_back(stack_of("voxelmoor:glass_bottle"));
  demo_tick::item_use_and_equipment(demo);
  tick::item_use_and_equipment(saved.game);
  for (const ItemStore* items : {&demo.items, &saved.game.items}) {
    ASSERT_EQ(items->items.size(), 1u);
    EXPECT_EQ(items->items[0].stack.id, "voxelmoor:glass_bottle");
  }
  EXPECT_EQ(demo.items.items[0].thrower, Thrower::None);
  EXPECT_EQ(saved.game.items.items[0].thrower, Thrower::Unknown);
  EXPECT_TRUE(demo.item_use.drops.empty());
  EXPECT_TRUE(saved.game.item_use.drops.empty());
}

// Picking the floor block selects the hotbar slot that holds it in both games (the demo's grass, the
// saved world's stone), but not for a spectator nor over a screen.
TEST(BothGamesInput, PickBlockTakesNothingForASpectatorOrOverAScreen) {
  const std::vector<std::pair<std::uint8_t, ItemStack>> floors = {{3, stack_of("voxelmoor:grass_block", 1)},
                                                                  {4, stack_of("voxelmoor:stone", 1)}};
  struct Case {
    std::string_view name;
    Start start;
    bool picks;
  };
  const Case cases[] = {
      {"survival", Start{.main = floors}, true},
      {"spectator", Start{.main = floors, .mode = GameMode::Spectator}, false},
      {"survival over a screen", Start{.main = floors, .screen = true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session demo = demo_game(c.start);
    ActionGame saved = saved_game(c.start);
    input_phase::dispatch(demo, PlayerInput(InputKind::PickBlock));
    input_phase::dispatch(saved.game, PlayerInput(InputKind::PickBlock));
    EXPECT_EQ(demo.inventory->selected_slot, c.picks ? 3 : 0);
    EXPECT_EQ(saved.game.inventory->selected_slot, c.picks ? 4 : 0);
  }
}

// A block placed beside the player with the main hand's item halfway up: the demo lowers the hand when
// the placement emptied its slot, the saved world when its slot still holds a stack (so that there the
// emptied hand does not bob). Each game as its own rules have it; the block, the stack left and the
// swing are alike.
TEST(BothGamesInput, APlacementLowersTheHandWhenItsSlotEmptiedInTheDemoAndWhenAStackRemainsInTheSavedWorld) {
  struct Case {
    std::string_view name;
    std::int32_t count;
    float demo_equip, saved_equip;
  };
  const Case cases[] = {
      {"one of several blocks", 5, 0.5f, 0.0f},
      {"the last block", 1, 0.0f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Start start{.main = {{0, stack_of("voxelmoor:stone", c.count)}}, .aim_beside = true, .main_equip = 0.5f};
    Session demo = demo_game(start);
    ActionGame saved = saved_game(start);
    input_phase::dispatch(demo, PlayerInput(InputKind::Use));
    input_phase::dispatch(saved.game, PlayerInput(InputKind::Use));
    const Seen in_demo = seen_in(demo);
    const Seen in_saved = seen_in(saved);
    for (const Seen* seen : {&in_demo, &in_saved}) {
      EXPECT_TRUE(seen->placed_beside);
      EXPECT_EQ(seen->main[0], c.count > 1 ? fmt::format("voxelmoor:stone x{}", c.count - 1) : "");
      EXPECT_EQ(seen->swinging, HeldHand::Main);
    }
    EXPECT_EQ(in_demo.main_equip, c.demo_equip);
    EXPECT_EQ(in_saved.main_equip, c.saved_equip);
  }
}

}  // namespace
}  // namespace loam
