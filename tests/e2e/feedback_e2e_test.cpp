/*
 * Plays the whole game through a GameDriver and checks what the player sees: the drag hint, the
 * bee's place in the picture at the level's end, and the score, swarm and results of an
 * autopiloted level. The three tests boot, press start and then advance the game by ticks, so what
 * is read from the hint, overlay or cameras holds for the last tick run. The two drawn tests also
 * need the driver's window, for the screen size or for pictures that are saved but not compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>


#include "engine/input/input_system.h"
#include "engine/app/sdl/app_window.h"
#include "engine/render/camera.h"
#include "engine/spline/spline_follower.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/fx/camera_functions.h"
#include "game/levels/level_manager.h"
#include "game/fx/floating_text.h"
#include "game/player/autopilot.h"
#include "game/player/player_main.h"
#include "game/scoring/level_score.h"
#include "game/scoring/score_system.h"
#include "game/ui/gui_manager.h"
#include "game/ui/ui_drag_hint.h"
#include "data_folder_test.h"
#include "game_driver.h"

using namespace Base;
namespace fs = std::filesystem;

namespace {
struct Feedback : e2e::DataFolderTest {
  static void Start(e2e::GameDriver& game) { PressStart(game); }
};
}  // namespace

TEST_F(Feedback, DragHint_OnTheFirstTutorial_SwingsUntilTheFirstDrag_AndNotOnTheNextLevel) {
  e2e::GameDriver game(data);
  game.Boot();
  ASSERT_EQ(CurrentLevel(), "Tutorial01");
  Start(game);
  // The same pointer is asked again after the change to Tutorial02, so the test counts on the hint
  // object outliving the level.
  auto* hint = game.world().FindObjectOfType<UI_DragHint>();
  ASSERT_NE(hint, nullptr);
  game.RunSeconds(0.5f);
  EXPECT_TRUE(hint->wanted());
  EXPECT_FLOAT_EQ(hint->alpha(), 1.0f);
  // Both start beyond any real position, so the first tick's sample replaces them.
  float left = 1e9f, right = -1e9f;
  for (int i = 0; i < 100; ++i) {  // a swing there and back
    game.Tick();
    left = std::min(left, hint->Hand->localPosition().x);
    right = std::max(right, hint->Hand->localPosition().x);
  }
  EXPECT_LT(left, -200.0f) << "the hand drags to the left";
  EXPECT_GT(right, 200.0f) << "and to the right";

  // Holding the finger still is not a drag; moving it is.
  auto& input = game.world().System<engine::InputSystem>();
  // The pointer positions below are meant for this size: x = 270 is the middle of 540.
  input.SetScreenSize(540, 960);
  glm::vec2 finger(270.0f, 800.0f);
  input.PointerDown(finger);
  game.RunSeconds(0.3f);
  EXPECT_TRUE(hint->wanted());
  // Five steps of 12 carry the finger from x = 270 to 330, with a tick after each so that the game
  // sees a movement spread over frames and not one jump.
  for (int i = 0; i < 5; ++i) {
    finger.x += 12.0f;
    input.PointerMove(finger);
    game.Tick();
  }
  input.PointerUp(finger);
  // wanted() has to drop at once, while alpha gets half a second to fade to 0.
  EXPECT_FALSE(hint->wanted());
  game.RunSeconds(0.5f);
  EXPECT_FLOAT_EQ(hint->alpha(), 0.0f);
  game.RunSeconds(2.0f);
  EXPECT_FLOAT_EQ(hint->alpha(), 0.0f) << "gone for the rest of the level";

  (void)B_GM_GameManager::instance->ActivateEndgame(true, 3.0f);
  // Half a second longer than the 3.0 handed to ActivateEndgame, so the success button can be
  // clicked.
  game.RunSeconds(3.5f);
  ASSERT_TRUE(game.ClickAt(GUIManager::GetButton(Enum_Menu_GameOverComponent::BTN_Sucess)->gameObject()));
  game.Tick();
  ASSERT_EQ(CurrentLevel(), "Tutorial02");
  Start(game);
  game.RunSeconds(1.0f);
  EXPECT_FALSE(hint->wanted());
  EXPECT_FLOAT_EQ(hint->alpha(), 0.0f);
}

// The end of the first level, drawn offscreen: from the swoop through cameras 2 and 3 to
// the dance, every frame's live camera has the bee (then its dancer) inside the picture.
TEST_F(Feedback, EndSequence_KeepsTheBeeInFrame_AtEveryCamera) {
  e2e::GameDriver game(data, true);
  ASSERT_NE(game.window(), nullptr);
  game.Boot();
  Start(game);
  auto* player = game.world().FindObjectOfType<PlayerMain>();
  ASSERT_NE(player, nullptr);
  auto* follower = player->GetComponent<engine::SplineFollower>();
  // Jumps to 90% of the spline, so only the end of the level has to be flown.
  follower->SetPercent(0.9);
  game.RunSeconds(1.0f);

  auto* cameras = B_CF_Main_CameraFunctions::instance.get();
  // Tells the live camera by its priority. 1 is the fallback: it means that neither camera 2 nor
  // camera 3 holds the live priority.
  auto live = [&]() -> int {
    if (cameras->VirtualCamera2.VirtualCamera->priority == B_CF_Main_CameraFunctions::kLivePriority) return 2;
    if (cameras->VirtualCamera3.VirtualCamera->priority == B_CF_Main_CameraFunctions::kLivePriority) return 3;
    return 1;
  };
  const glm::vec2 screen(game.window()->drawableSize());
  const fs::path pictures = fs::path(::testing::TempDir()) / "beeline_end_sequence";
  fs::create_directories(pictures);
  std::vector<int> seen;
  // sinceSwoop is -1 until a camera other than 1 goes live, then counts frames from 1.
  int framesChecked = 0, sinceSwoop = -1;
  // Gives up after 720 ticks in all, or stops once 240 frames of the sequence have been checked.
  for (int frame = 0; frame < 60 * 12 && sinceSwoop < 60 * 4; ++frame) {
    game.Tick();
    const int cam = live();
    // Set once and not taken back, so the frames after the return to camera 1 are checked too.
    if (cam != 1 && sinceSwoop < 0) sinceSwoop = 0;
    if (sinceSwoop < 0) continue;
    ++sinceSwoop;
    // Notes a camera only when it changes: frames on 2, 2, 3, 3, 1 leave {2, 3, 1}.
    if (seen.empty() || seen.back() != cam) seen.push_back(cam);
    engine::Transform* model = player ? player->transform().GetChild(0) : nullptr;
    engine::Ref<engine::SceneObject> dancer = player ? player->dancer() : engine::Ref<engine::SceneObject>{};
    // Once there is a dancer it stands in for the model, aimed at 0.8 above its origin.
    const glm::vec3 bee = dancer ? dancer->transform().position() + glm::vec3(0, 0.8f, 0) : model->position();
    engine::Camera* view = engine::Camera::main();
    ASSERT_NE(view, nullptr);
    const glm::vec3 p = view->WorldToScreenPoint(bee, screen);
    ++framesChecked;
    // z must be positive because a point behind the camera could still land inside the screen's x
    // and y range.
    EXPECT_TRUE(p.z > 0.0f && p.x >= 0.0f && p.x < screen.x && p.y >= 0.0f && p.y < screen.y)
        << "frame " << sinceSwoop << " of the swoop, camera " << cam << ": the bee at " << p.x << ", " << p.y
        << " (" << p.z << " ahead)";
    for (int at : {3, 20, 45, 90, 200})
      if (sinceSwoop == at) (void)game.window()->SaveScreenshot(pictures / ("end_" + std::to_string(at) + ".png"));
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 1})) << "the swoop passes through cameras 2 and 3 back to camera 1";
  // Without this, a sequence that ended early would pass on the few frames it had.
  EXPECT_GT(framesChecked, 60 * 3);
  EXPECT_TRUE(player->dancer()) << "the dance began";
}

// The first level played by the autopilot, drawn offscreen: the overlay's score grows as
// pickups are gathered (each with its rising "+1"), the swarm and the progress bar follow,
// and the game-over menu shows the level's results.
TEST_F(Feedback, AutoplayedLevel_ShowsAGrowingScore_AndEndsOnItsResults) {
  e2e::GameDriver game(data, true);
  ASSERT_NE(game.window(), nullptr);
  game.Boot();
  Autopilot& pilot = game.world().System<Autopilot>();
  Start(game);
  const fs::path pictures = fs::path(::testing::TempDir()) / "beeline_feedback";
  fs::create_directories(pictures);
  UI_PlayerOverlay* overlay = GUIManager::PlayerOverlay.get();
  int rises = 0, mostSwarm = 0, pops = 0;
  std::int32_t last = 0;
  float furthest = 0.0f;
  bool shotTaken = false;
  // Ends with the pilot's first report, or after 5400 ticks if none comes.
  for (int frame = 0; frame < 60 * 90 && pilot.reports().empty(); ++frame) {
    game.Tick();
    // Counts frames on which the score rose, so two pickups in one frame make one rise.
    if (overlay->shownScore() > last) ++rises;
    last = overlay->shownScore();
    mostSwarm = std::max(mostSwarm, overlay->shownSwarm());
    furthest = std::max(furthest, overlay->shownProgress());
    const bool popping = game.world().FindObjectOfType<FloatingText>() != nullptr;
    // Adds 1 for each frame with a floating text on it, however many there are.
    pops += popping;
    // Waits for a swarm of 3, and tries again on later frames if saving the picture fails.
    if (popping && !shotTaken && overlay->shownSwarm() >= 3) {
      shotTaken = game.window()->SaveScreenshot(pictures / "pickup.png");
    }
  }
  // Must stop the test here when the loop ran out, since front() below needs a report.
  ASSERT_EQ(pilot.reports().size(), 1u);
  const int followers = pilot.reports().front().followersGathered;
  EXPECT_GE(rises, 10) << "the score grows pickup by pickup";
  EXPECT_EQ(mostSwarm, followers);
  EXPECT_GT(furthest, 0.99f);
  EXPECT_GT(pops, 0);
  game.RunSeconds(4.0f);  // the dance, then the game-over menu slides in
  (void)game.window()->SaveScreenshot(pictures / "results.png");
  auto text = [](Enum_Menu_GameOverComponent e) { return GUIManager::GetText(e)->TextComponent->text(); };
  EXPECT_EQ(text(Enum_Menu_GameOverComponent::ResultScore), std::to_string(ScoreSystem::instance->Score()));
  EXPECT_EQ(text(Enum_Menu_GameOverComponent::ResultFollowers), std::to_string(followers));
  EXPECT_EQ(text(Enum_Menu_GameOverComponent::ResultStars),
            UI_Gameover::StarsText(LevelScore::instance->results().stars));
  // The data folder started empty, so there is no earlier best to beat.
  EXPECT_EQ(text(Enum_Menu_GameOverComponent::ResultBest), "NEW BEST " + std::to_string(ScoreSystem::instance->Score()));
}
