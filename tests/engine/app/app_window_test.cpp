/*
 * Opens an SDL window headless, feeds it synthetic events and checks what the engine makes of
 * them: pause and quit notifications, pointer and key state, the UI's safe area, drawn frames and
 * PNG files. Pushed events wait in SDL's queue until PumpEvents hands them on, and the input tests
 * read Input only after the Draw that follows. The playing flag, the data path and the log sink
 * are static, so they are put back after use and do not leak into the next test.
 */
#include "engine/app/sdl/app_window.h"

#include <SDL2/SDL.h>
#include <stb_image.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/render/render_fixture.h"
#include "engine/ui/ui_system.h"

namespace engine::testing {
namespace {

// Records the app notifications a component receives.
class Lifecycle : public Component {
 public:
  // Kept in order of arrival, so comparing the whole vector also catches a repeated or missing
  // notification.
  std::vector<std::string> seen;
  void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
  void OnApplicationQuit() override { seen.push_back("quit"); }
};

// The window as the app opens it headless, at the renderer tests' size.
struct HeadlessWindow {
  using Surface = AppWindow;
  static Result<std::unique_ptr<AppWindow>> Create(int width, int height) {
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.headless = true;
    return AppWindow::Create(o);
  }
};

class AppWindowTest : public RenderTestOn<HeadlessWindow> {
 protected:
  void SetUp() override {
    RenderTestOn::SetUp();
    // A test that closes the window leaves this static flag false, so it is raised again before
    // the listener joins the world.
    Application::SetPlaying(true);
    lifecycle = &world->CreateObject("Listener").AddComponent<Lifecycle>();
  }
  void TearDown() override {
    RenderTestOn::TearDown();
    // Both settings outlive the fixture: the close test clears the playing flag, and the F12 test
    // points the data path at a folder it then deletes.
    Application::SetPlaying(true);
    Application::SetPersistentDataPath({});
  }
  void PushWindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
  }
  void PushKey(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  // Motion and button events keep their position in different members of the SDL_Event union, so
  // the type decides which one is filled. Any type other than motion is sent as the left button,
  // and press and release differ by type alone.
  void PushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  }
  // x, y as fractions of the window, as SDL gives touches.
  void PushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    // All fingers share one touch device, so only fingerId tells them apart.
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    SDL_PushEvent(&e);
  }
  void PumpAndDraw() {
    window->PumpEvents(*world);
    Draw();
  }
  // Borrowed from the world, so it must not be read once a test has reset the world.
  Lifecycle* lifecycle = nullptr;
};

TEST_F(AppWindowTest, AppWindow_HeadlessDefault_IsAPortraitOffscreenWindow) {
  WindowOptions o;
  o.headless = true;
  // The fixture's window and world go first, so that two windows are never open together.
  window.reset();
  world.reset();
  auto opened = AppWindow::Create(o);
  ASSERT_TRUE(opened) << opened.error();
  window = std::move(*opened);
  // No size was set above, so these are the defaults of WindowOptions.
  EXPECT_EQ(window->windowSize(), glm::ivec2(540, 960));
  EXPECT_NE(window->rendererName().find("offscreen"), std::string::npos) << window->rendererName();
}

// A desktop window has no notch: the UI's safe area is the whole window, set when the
// window is attached and again on a resize (an area left from elsewhere is replaced).
TEST_F(AppWindowTest, AppWindow_SetsTheWholeWindowAsTheSafeArea_AndAgainOnAResize) {
  auto& ui = world->System<ui::UISystem>();
  const glm::vec2 drawable = ui.screenSize();
  ASSERT_GT(drawable.x, 0.0f);
  EXPECT_EQ(ui.safeArea(), glm::vec4(0.0f, 0.0f, drawable.x, drawable.y));
  // A deliberately wrong area: the next check can pass only if Attach writes the full one again.
  ui.SetSafeArea(10.0f, 40.0f, 100.0f, 100.0f);
  window->Attach(*world);
  EXPECT_EQ(ui.safeArea(), glm::vec4(0.0f, 0.0f, drawable.x, drawable.y));
  ui.SetSafeArea(10.0f, 40.0f, 100.0f, 100.0f);
  // The window keeps its size, so the event itself, not a difference in size, has to bring the
  // area back.
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
  window->PumpEvents(*world);
  EXPECT_EQ(ui.safeArea(), glm::vec4(0.0f, 0.0f, drawable.x, drawable.y));
}

TEST_F(AppWindowTest, AppWindow_SizeOutOfRange_IsRefusedWithAReason) {
  WindowOptions o;
  o.headless = true;
  // Only the width is bad. The height keeps its default of 960, which is why the reason is
  // expected to quote 0x960.
  o.width = 0;
  auto opened = AppWindow::Create(o);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find("0x960"), std::string::npos) << opened.error();
}

// Lost focus and minimising are separate causes of one paused state. The first sends "pause", the
// second adds no notification, restoring removes one cause but leaves the app paused, and only the
// return of focus sends "resume". Pausing never ends the loop, so each pump still returns true.
TEST_F(AppWindowTest, AppWindow_FocusLostAndMinimised_PauseTheAppOnceAndResumeWhenBack) {
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(window->PumpEvents(*world));
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_TRUE(window->PumpEvents(*world));
  EXPECT_TRUE(window->paused());
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  EXPECT_TRUE(window->PumpEvents(*world));
  EXPECT_TRUE(window->paused()) << "still without focus";
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_TRUE(window->PumpEvents(*world));
  EXPECT_EQ(lifecycle->seen, (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(AppWindowTest, AppWindow_Closed_SendsQuitAndStopsTheLoop) {
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_FALSE(window->PumpEvents(*world));
  EXPECT_FALSE(Application::IsPlaying());
  // No new event is queued here: the closed state persists by itself, and it must not send a
  // second "quit".
  EXPECT_FALSE(window->PumpEvents(*world)) << "stays closed";
  EXPECT_EQ(lifecycle->seen, (std::vector<std::string>{"quit"}));
}

TEST_F(AppWindowTest, AppWindow_FocusLostWhileDragging_ReleasesThePointer) {
  PushMouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  window->PumpEvents(*world);
  Draw();
  ASSERT_TRUE(Input::GetMouseButton(0));
  // No button-up is pushed, so the loss of focus alone has to clear the held button.
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  window->PumpEvents(*world);
  Draw();
  EXPECT_FALSE(Input::GetMouseButton(0)) << "the release would never arrive";
}

TEST_F(AppWindowTest, AppWindow_MouseDrag_ReachesTheGameAsPointerAndAxes) {
  // The press gets a frame of its own, so the motion is measured from x = 20: 80 - 20 = 60 of 120
  // pixels.
  PushMouse(SDL_MOUSEBUTTONDOWN, 20, 100);
  window->PumpEvents(*world);
  Draw();
  PushMouse(SDL_MOUSEMOTION, 80, 100);  // half of the 120-pixel width
  window->PumpEvents(*world);
  Draw();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_NEAR(Input::GetAxis("Mouse X"), 0.5f * Input::kPointerAxisPerScreenWidth, 1e-4f);
  PushKey(SDLK_RIGHT, true);
  PushMouse(SDL_MOUSEBUTTONUP, 80, 100);
  window->PumpEvents(*world);
  Draw();
  EXPECT_TRUE(Input::GetKey(KeyCode::RightArrow));
}

// The finger that lands first owns the pointer until it lifts, and the events of any other finger
// are ignored meanwhile.
TEST_F(AppWindowTest, AppWindow_SecondFinger_NeitherSteersNorEndsTheFirstFingersDrag) {
  PushFinger(SDL_FINGERDOWN, 7, 0.25f, 0.5f);
  PumpAndDraw();
  ASSERT_TRUE(Input::GetMouseButtonDown(0));
  PushFinger(SDL_FINGERDOWN, 9, 0.9f, 0.5f);
  PushFinger(SDL_FINGERMOTION, 9, 0.95f, 0.5f);
  PumpAndDraw();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f) << "the second finger steered";
  EXPECT_NEAR(Input::mousePosition().x, 0.25f * static_cast<float>(size().x), 0.5f);

  // Measured from finger 7's own last place, 0.75 - 0.25 = 0.5 of the width. Measured from finger
  // 9 at 0.95 it would come out as -0.2.
  PushFinger(SDL_FINGERMOTION, 7, 0.75f, 0.5f);
  PumpAndDraw();
  EXPECT_NEAR(Input::GetAxis("Mouse X"), 0.5f * Input::kPointerAxisPerScreenWidth, 1e-4f) << "the first finger steers";

  PushFinger(SDL_FINGERUP, 9, 0.95f, 0.5f);
  PumpAndDraw();
  EXPECT_TRUE(Input::GetMouseButton(0)) << "lifting the second finger ended the first one's drag";

  PushFinger(SDL_FINGERUP, 7, 0.75f, 0.5f);
  PumpAndDraw();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));

  // Once the first finger has lifted, the next finger down is the pointer.
  PushFinger(SDL_FINGERDOWN, 11, 0.5f, 0.25f);
  PumpAndDraw();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_NEAR(Input::mousePosition().x, 0.5f * static_cast<float>(size().x), 0.5f);
}

TEST_F(AppWindowTest, AppWindow_DrawOnRequest_DrawsOnlyTheFramesAskedFor) {
  WindowOptions o;
  o.width = 120;
  o.height = 200;
  o.headless = true;
  o.drawOnRequest = true;
  world.reset();
  window.reset();
  auto opened = AppWindow::Create(o);
  ASSERT_TRUE(opened) << opened.error();
  window = std::move(*opened);
  world = std::make_unique<World>();
  window->Attach(*world);
  world->CreateObject("Camera").AddComponent<Camera>();
  AddShape(MeshShape::Box, {0, 0, 4}, {1, 0, 0, 1}).material().SetShader(ShaderKind::Unlit);
  auto& render = world->System<RenderSystem>();
  // Five rounds go through Draw and Present, but only the one with i == 3 asks for a frame, so the
  // count ends at 1.
  for (int i = 0; i < 5; ++i) {
    window->RequestDraw(*world, i == 3);
    Draw();
    window->Present();
  }
  EXPECT_EQ(render.framesDrawn(), 1);
  // The loop ended on a round without a request, so a fresh one is made before the pixels are
  // read.
  window->RequestDraw(*world, true);
  Draw();
  EXPECT_GT(Centre().r, 200) << Describe(Centre());
}

TEST_F(AppWindowTest, AppWindow_SaveScreenshot_WritesTheFrameJustDrawnAsPng) {
  AddShape(MeshShape::Box, {0, 0, 4}, {1, 0, 0, 1}).material().SetShader(ShaderKind::Unlit);
  Draw();
  auto dir = std::filesystem::temp_directory_path() / ("beeline-shot-" + std::to_string(::getpid()));
  // Neither folder is created here, so SaveScreenshot has to make the missing parents itself.
  auto file = dir / "nested" / "shot.png";
  ASSERT_TRUE(window->SaveScreenshot(file));
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(glm::ivec2(w, h), size());
  // Four channels were requested from stbi_load, so a pixel takes 4 bytes whatever the file
  // stores. In a 120 by 200 image the centre starts at byte (100 * 120 + 60) * 4 = 48240.
  const unsigned char* centre = data + (static_cast<std::size_t>(h / 2) * static_cast<std::size_t>(w) + static_cast<std::size_t>(w / 2)) * 4;
  EXPECT_EQ(centre[0], Centre().r);
  EXPECT_EQ(centre[1], Centre().g);
  const unsigned char* corner = data;
  EXPECT_EQ(corner[2], Pixel(0, 0).b) << "rows are top first";
  stbi_image_free(data);
  std::filesystem::remove_all(dir);
}

TEST_F(AppWindowTest, AppWindow_F12_SavesAScreenshotIntoTheDataFolder) {
  auto dir = std::filesystem::temp_directory_path() / ("beeline-f12-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  Application::SetPersistentDataPath(dir);
  PushKey(SDLK_F12, true);
  window->PumpEvents(*world);
  Draw();
  // The path is read only after Present, so the shot may be taken at the end of the frame rather
  // than at the key press.
  window->Present();
  ASSERT_FALSE(window->lastScreenshot().empty());
  EXPECT_EQ(window->lastScreenshot().parent_path(), dir / "Screenshots");
  EXPECT_TRUE(std::filesystem::exists(window->lastScreenshot()));
  std::filesystem::remove_all(dir);
}

TEST_F(AppWindowTest, AppWindow_ScreenshotIntoAnUnwritablePlace_ReportsFailure) {
  Draw();
  std::vector<std::string> errors;
  Log::SetSink([&](LogLevel level, std::string_view m) {
    if (level == LogLevel::Error) errors.emplace_back(m);
  });
  // Linux lets nobody create folders under /proc, not even root, so the failure does not depend on
  // who runs the test.
  EXPECT_FALSE(window->SaveScreenshot("/proc/beeline-no/shot.png"));
  // The sink refers to the local vector, so it is removed before the ASSERT, which can leave the
  // test early.
  Log::SetSink({});
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("/proc/beeline-no/shot.png"), std::string::npos);
}

}  // namespace
}  // namespace engine::testing
