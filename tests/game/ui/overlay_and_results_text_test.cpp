#include <gtest/gtest.h>

#include <string>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/audio/sound_manager.h"
#include "engine/ui/ui_system.h"
#include "game/scoring/combo_system.h"
#include "game/scoring/level_results.h"
#include "game/scoring/score_system.h"
#include "engine/core/time.h"
#include "game/ui/coin_counter.h"
#include "game/ui/text_subframe.h"
#include "game/ui/ui_gameover.h"
#include "game/ui/ui_player_overlay.h"
#include "menu_test_helpers.h"

namespace {
// The shipped menus, strapped, beside the scene's score and combo that the overlay reads.
struct ShippedTexts : ::testing::Test {
  engine::World world;
  ScoreSystem* score = nullptr;
  ComboSystem* combo = nullptr;

  void SetUp() override {
    world.System<engine::ui::UISystem>().SetScreenSize(540, 960);
    engine::SceneObject& root = world.Instantiate("UI/Menus");
    root.GetComponent<Base::B_UI_ManagerMainFrame>()->ManagerStrapping().Result();
    combo = &world.CreateObject("Combo").AddComponent<ComboSystem>();
    score = &world.CreateObject("Score").AddComponent<ScoreSystem>();
    Frame();
  }
  void Frame(float dt = 1.0f / 60.0f) { world.Tick(dt); }
  template <class E>
  static std::string Shown(E e) {
    UI_CTMProGUISubframe* t = GUIManager::GetText(e);
    return t && t->TextComponent ? t->TextComponent->text() : "(none)";
  }
  static float Swell(Enum_Menu_PlayerOverlayComponent e) { return GUIManager::GetText(e)->transform().localScale().x; }
  static float ScoreSwell() { return Swell(Enum_Menu_PlayerOverlayComponent::PlayerScoreText); }
};
}  // namespace

// The results of a level as the game-over menu words them: "NEW BEST" only for a level's
// best that is worth cheering (a first play that scored nothing is not).
TEST_F(ShippedTexts, Results_StarsScoreAndBest_AsWorded) {
  struct Case {
    int stars;
    std::int32_t score, best;
    bool newBest;
    const char *starsShown, *bestShown;
  };
  const Case cases[] = {
      {3, 12, 12, true, "\u2605\u2605\u2605", "NEW BEST 12"},
      {2, 5, 12, false, "\u2605\u2605\u2606", "BEST 12"},
      {1, 0, 0, true, "\u2605\u2606\u2606", "BEST 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bestShown);
    LevelResults r;
    r.stars = c.stars;
    r.score = c.score;
    r.best = c.best;
    r.newBest = c.newBest;
    r.followers = 4;
    GUIManager::GameOver->ShowResults(r);
    EXPECT_EQ(Shown(Enum_Menu_GameOverComponent::ResultStars), c.starsShown);
    EXPECT_EQ(Shown(Enum_Menu_GameOverComponent::ResultScore), std::to_string(c.score));
    EXPECT_EQ(Shown(Enum_Menu_GameOverComponent::ResultFollowers), "4");
    EXPECT_EQ(Shown(Enum_Menu_GameOverComponent::ResultBest), c.bestShown);
  }
}

// A score multiplied on the bonus stretch shows what it was and by how much under it; a
// panel shown again for a level without a multiplier clears the line.
TEST_F(ShippedTexts, Results_TheBonusMultiplierIsShownUnderTheScore) {
  LevelResults r;
  r.baseScore = 31;
  r.multiplier = 4;
  r.score = 124;
  GUIManager::GameOver->ShowResults(r);
  EXPECT_EQ(Shown(Enum_Menu_GameOverComponent::ResultScore), "124");
  EXPECT_EQ(Shown(Enum_Menu_GameOverComponent::ResultBonus), "31 x4 BONUS");
  r.multiplier = 1;
  r.score = r.baseScore;
  GUIManager::GameOver->ShowResults(r);
  EXPECT_EQ(Shown(Enum_Menu_GameOverComponent::ResultBonus), "");
}

// The overlay shows a running combo from two on ("x2"); a combo of one is just a pickup.
TEST_F(ShippedTexts, Overlay_ShowsTheComboFromTwoOn) {
  struct Case {
    std::int32_t combo;
    const char* shown;
  };
  for (Case c : {Case{1, ""}, Case{2, "x2"}, Case{7, "x7"}, Case{0, ""}}) {
    combo->SetTotalCombo(c.combo);
    Frame();
    EXPECT_EQ(Shown(Enum_Menu_PlayerOverlayComponent::ComboText), c.shown) << c.combo;
  }
}

// The combo is seen as it climbs: each step pops it, it grows and warms from honey towards
// red up to x9, and a combo that ends pops nothing.
TEST_F(ShippedTexts, Overlay_TheComboGrowsWarmsAndPopsAsItClimbs) {
  auto* text = GUIManager::GetText(Enum_Menu_PlayerOverlayComponent::ComboText);
  ASSERT_TRUE(text && text->TextComponent);
  const engine::ui::Text& t = *text->TextComponent;
  const float authored = t.FontSize;
  auto showFor = [&](std::int32_t c) {
    combo->SetTotalCombo(c);
    Frame();
  };
  showFor(2);
  EXPECT_GT(Swell(Enum_Menu_PlayerOverlayComponent::ComboText), 1.2f);
  const float size2 = t.FontSize;
  const glm::vec4 colour2 = t.Color;
  EXPECT_FLOAT_EQ(size2, authored);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FLOAT_EQ(Swell(Enum_Menu_PlayerOverlayComponent::ComboText), 1.0f);
  showFor(5);
  EXPECT_GT(Swell(Enum_Menu_PlayerOverlayComponent::ComboText), 1.2f) << "a step pops";
  const float size5 = t.FontSize;
  showFor(9);
  EXPECT_GT(t.FontSize, size5);
  EXPECT_GT(size5, size2);
  EXPECT_LT(t.Color.g, colour2.g) << "warmer";
  EXPECT_EQ(t.Color.a, 1.0f);
  showFor(40);
  EXPECT_FLOAT_EQ(t.FontSize, authored * UI_PlayerOverlay::ComboSize(9)) << "stops growing at x9";
  for (int i = 0; i < 30; ++i) Frame();
  showFor(0);
  EXPECT_EQ(Shown(Enum_Menu_PlayerOverlayComponent::ComboText), "");
  EXPECT_FLOAT_EQ(Swell(Enum_Menu_PlayerOverlayComponent::ComboText), 1.0f) << "an end is no reason to pop";
}

// The combo is heard as it climbs: a tick at each step up, a pentatonic step higher each
// time up to the chime's top step; none when it ends or holds.
TEST_F(ShippedTexts, Overlay_TheComboTicksHigherAsItClimbs_AndIsSilentAsItEnds) {
  SoundManager& sound = world.CreateObject("Sound").AddComponent<SoundManager>();
  Frame();
  auto showFor = [&](std::int32_t c) {
    combo->SetTotalCombo(c);
    Frame();
    return sound.timesPlayed(Sfx::Combo);
  };
  EXPECT_EQ(showFor(1), 0) << "one pickup is no combo";
  EXPECT_EQ(showFor(2), 1);
  EXPECT_EQ(showFor(2), 1) << "a combo that holds is not heard again";
  EXPECT_EQ(showFor(3), 2);
  EXPECT_EQ(showFor(0), 2) << "an end is silent";
  EXPECT_EQ(showFor(2), 3) << "a fresh combo is heard from its start";
  float last = 0.0f;
  for (int c = 2; c <= 11; ++c) {
    EXPECT_GT(SoundManager::ComboPitch(c), last) << "x" << c;
    last = SoundManager::ComboPitch(c);
  }
  EXPECT_FLOAT_EQ(SoundManager::ComboPitch(40), last) << "no squeak above the top step";
  SoundManager::instance = nullptr;
}

// The score swells for a moment when it grows, and not when a new level sets it back to 0.
TEST_F(ShippedTexts, Overlay_TheScoreSwellsWhenItGrows_NotWhenANewLevelResetsIt) {
  score->SetScore(3);
  Frame();
  EXPECT_EQ(Shown(Enum_Menu_PlayerOverlayComponent::PlayerScoreText), "3");
  EXPECT_GT(ScoreSwell(), 1.2f);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FLOAT_EQ(ScoreSwell(), 1.0f) << "settled after the pop time";
  score->SetScore(0);
  Frame();
  EXPECT_EQ(Shown(Enum_Menu_PlayerOverlayComponent::PlayerScoreText), "0");
  EXPECT_FLOAT_EQ(ScoreSwell(), 1.0f);
}

namespace {
// Adds to the score in each physics step, as a pickup's trigger does.
struct ScoresEachStep : engine::Component {
  ScoreSystem* score = nullptr;
  void FixedUpdate() override {
    if (score) score->AddScore(1);
  }
};
}  // namespace

// What the score and combo say in a frame's physics steps is on the overlay in that
// same frame, as is a combo that runs out there.
TEST_F(ShippedTexts, Overlay_ShowsAChangeOfThePhysicsStepsInTheSameFrame) {
  using Overlay = Enum_Menu_PlayerOverlayComponent;
  auto& scorer = world.CreateObject("Scorer").AddComponent<ScoresEachStep>();
  Frame();
  scorer.score = score;
  combo->comboTime = 0.1f;
  combo->AddCombo(3);
  Frame(0.1f);  // several steps: the score climbs, the combo's time runs out
  const std::int32_t now = score->Score();
  ASSERT_GT(now, 0);
  ASSERT_EQ(combo->TotalCombo(), 0);
  EXPECT_EQ(Shown(Overlay::PlayerScoreText), std::to_string(now));
  EXPECT_EQ(Shown(Overlay::ComboText), "");
  scorer.score = nullptr;
}

// The overlay outlives the levels, each of which brings a new score and combo: it shows
// the new ones from their first frame, hears their changes, and nothing of the old ones.
TEST_F(ShippedTexts, Overlay_FollowsTheScoreAndComboOfEachNewLevel) {
  using Overlay = Enum_Menu_PlayerOverlayComponent;
  score->SetScore(7);
  combo->SetTotalCombo(4);
  Frame();
  ASSERT_EQ(Shown(Overlay::PlayerScoreText), "7");
  ASSERT_EQ(Shown(Overlay::ComboText), "x4");

  // Between levels there is none for a frame: what is shown is 0.
  world.Destroy(score->gameObject());
  world.Destroy(combo->gameObject());
  Frame();
  Frame();
  EXPECT_EQ(Shown(Overlay::PlayerScoreText), "0");
  EXPECT_EQ(Shown(Overlay::ComboText), "");

  // The next level's, made with values of their own before the overlay's next frame.
  combo = &world.CreateObject("Combo").AddComponent<ComboSystem>();
  score = &world.CreateObject("Score").AddComponent<ScoreSystem>();
  score->SetScore(2);
  combo->SetTotalCombo(3);
  Frame();
  EXPECT_EQ(Shown(Overlay::PlayerScoreText), "2");
  EXPECT_EQ(Shown(Overlay::ComboText), "x3");
  score->AddScore(6);
  combo->SetTotalCombo(6);
  Frame();
  EXPECT_EQ(Shown(Overlay::PlayerScoreText), "8");
  EXPECT_EQ(Shown(Overlay::ComboText), "x6");
}

// An overlay gone before the score is no handler left behind on it.
TEST_F(ShippedTexts, Overlay_DestroyedFirst_LeavesTheScoreAndComboWithoutItsHandlers) {
  score->SetScore(1);
  Frame();
  world.Destroy(GUIManager::PlayerOverlay->gameObject());
  Frame();
  score->SetScore(2);
  combo->SetTotalCombo(2);
  Frame();
  EXPECT_EQ(score->Changed.SubscriberCount(), 0u);
  EXPECT_EQ(combo->Changed.SubscriberCount(), 0u);
}

// The swarm's size swells when a bee joins; the first figure shown, a swarm scattered and
// a new level's empty swarm do not.
TEST_F(ShippedTexts, Overlay_TheSwarmSwellsWhenABeeJoins_NotWhenItIsLost) {
  using Overlay = Enum_Menu_PlayerOverlayComponent;
  struct Case {
    int swarm;
    bool swells;
  };
  for (Case c : {Case{0, false}, Case{1, true}, Case{4, true}, Case{0, false}, Case{2, true}}) {
    GUIManager::PlayerOverlay->SetSwarm(c.swarm);
    Frame();
    EXPECT_EQ(Shown(Overlay::SwarmText), std::to_string(c.swarm));
    EXPECT_EQ(Swell(Overlay::SwarmText) > 1.2f, c.swells) << "a swarm of " << c.swarm;
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_FLOAT_EQ(Swell(Overlay::SwarmText), 1.0f);
  }
}

// The wallet on the results panel starts at what it held before the level and counts up
// to what it holds now, without passing it and never counting down.
TEST_F(ShippedTexts, Results_CountTheWalletUpFromBeforeTheLevel) {
  UI_Gameover* over = GUIManager::GameOver.get();
  ASSERT_TRUE(over);
  EXPECT_EQ(over->gameObject().GetComponentInChildren<CoinCounter>(true), nullptr) << "built when first shown";
  over->ShowResults(LevelResults{});
  auto* counter = over->gameObject().GetComponentInChildren<CoinCounter>(true);
  ASSERT_TRUE(counter);
  over->ShowResults(LevelResults{});
  EXPECT_EQ(over->gameObject().GetComponentsInChildren<CoinCounter>(true).size(), 1u) << "and once";
  auto* text = counter->GetComponent<engine::ui::Text>();
  ASSERT_TRUE(text);
  struct Case {
    std::int32_t before, after;
  };
  for (const Case c : {Case{5, 25}, Case{40, 40}, Case{0, 999'999'999}, Case{9, 3}}) {
    SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
    LevelResults r;
    r.walletBefore = c.before;
    r.wallet = c.after;
    over->ShowResults(r);
    EXPECT_EQ(text->text(), std::to_string(c.before));
    const std::int32_t end = std::max(c.before, c.after);
    std::int32_t last = c.before;
    engine::Time::deltaTime = 0.1f;
    for (int step = 0; step < 13; ++step) {
      counter->Update();
      EXPECT_GE(counter->shown(), last);
      EXPECT_LE(counter->shown(), end);
      last = counter->shown();
    }
    EXPECT_EQ(text->text(), std::to_string(end)) << "counted up within its 1.2 s";
    if (c.after - c.before > 10) EXPECT_GT(last, c.before);
  }
}
