/*
 * Checks that an input recording survives a trip through a file, that malformed files are refused,
 * and that a replay gives each frame the input it had when recorded. The file tests share a
 * fixture that owns one temporary file. The last test needs no file: it records in one World and
 * feeds the result to an InputPlayer in a second one.
 */
#include "engine/input/input_recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/world.h"

using namespace engine;

namespace {
struct RecordingFile : ::testing::Test {
  // The process id keeps test programs running side by side from using the same file.
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("beeline_recording_" + std::to_string(::getpid()) + ".rec");
  void TearDown() override { std::filesystem::remove(file); }
  // Returns an empty text when the file loads, otherwise the error. The unnamed stream closes at
  // the end of its statement, so the text is fully written before it is read back.
  std::string Load(std::string text) {
    std::ofstream(file, std::ios::binary) << text;
    std::string error;
    return InputRecording::Load(file, error) ? "" : error;
  }
};
}  // namespace

TEST_F(RecordingFile, SavedAndLoaded_KeepsEveryNumberAndByteExactly) {
  InputRecording r;
  // Above 2147483647, so a seed read back as a signed 32-bit number would not survive.
  r.seed = 4000000000u;
  r.width = 1080;
  r.height = 2340;
  // The length 9 is given because the bytes begin with a zero, at which a plain C string would
  // end: three odd bytes and the six of " bytes".
  r.files = {{"Saves/Main Save.save", std::string("\0\x01\xff bytes", 9)}, {"prefs.json", "{}"}};
  // Two events share frame 3, so their order within a frame must be kept as well.
  r.events = {{3, {InputSystem::Injected::Down, {0.1f, 1e-7f}}},
              {3, {InputSystem::Injected::Move, {270.33333f, 767.9f}}},
              {9, {InputSystem::Injected::KeyEvent, {1, 2}, 0, KeyCode::LeftArrow, true}},
              {12, {InputSystem::Injected::Button, {5, 6}, 2, KeyCode::None, false}}};
  r.frameTimes = {{0, 0.0166f}, {4, 0.1f}};
  r.frames = 99;
  // The second name contains a space, so splitting the line at the first space would not give it
  // back.
  r.hashes = {"Tutorial01 0123456789abcdef", "Level 2 fedcba9876543210"};
  std::string error;
  ASSERT_TRUE(r.Save(file, error)) << error;
  auto back = InputRecording::Load(file, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->seed, r.seed);
  EXPECT_EQ(back->width, 1080);
  EXPECT_EQ(back->height, 2340);
  EXPECT_EQ(back->files, r.files);
  // Stops the test on a size mismatch, since the loop below indexes both lists.
  ASSERT_EQ(back->events.size(), r.events.size());
  for (std::size_t i = 0; i < r.events.size(); ++i) {
    EXPECT_EQ(back->events[i].frame, r.events[i].frame);
    EXPECT_EQ(back->events[i].input.kind, r.events[i].input.kind);
    EXPECT_EQ(back->events[i].input.position, r.events[i].input.position) << "bit for bit";
    EXPECT_EQ(back->events[i].input.button, r.events[i].input.button);
    EXPECT_EQ(back->events[i].input.key, r.events[i].input.key);
    EXPECT_EQ(back->events[i].input.down, r.events[i].input.down);
  }
  EXPECT_EQ(back->frameTimes, r.frameTimes);
  EXPECT_EQ(back->frames, 99);
  EXPECT_EQ(back->hashes, r.hashes);
}

TEST_F(RecordingFile, DamagedOrHostileFiles_AreRefusedWithTheLine) {
  const std::string head = "beeline-recording 1\nseed 1\n";
  struct Case {
    std::string text;
    const char* expected;
  };
  // Each text is expected to fail with an error containing the given part. Event frames may repeat
  // but not go back, so frame 4 after frame 5 is refused.
  const Case cases[] = {
      {"not a recording\n", "is not a beeline recording"},
      {head, "ends before its \"end\" line"},
      {head + "event 5 jump 0x1p+0 0x1p+0 0 0 0\nend 9\n", ":3: cannot read"},
      {head + "event 5 down 0x1p+0 0x1p+0 0 0 0\nevent 4 up 0x1p+0 0x1p+0 0 0 0\nend 9\n", ":4: cannot read"},  // out of order
      {head + "file 6869 ../../etc/passwd\nend 9\n", "cannot read"},  // a path out of the data folder
      {head + "file 6869 /tmp/x\nend 9\n", "cannot read"},
      {head + "file 6 Saves/x.save\nend 9\n", "cannot read"},  // odd hex
      {head + "screen 0 960\nend 9\n", "cannot read"},
      {head + "dt 3 0x1p+4\nend 9\n", "cannot read"},  // a frame of 16 s
      {head + "end -1\n", "cannot read"},
  };
  for (const Case& c : cases) EXPECT_NE(Load(c.text).find(c.expected), std::string::npos) << c.text << " -> " << Load(c.text);
  // The counterpart to the refusals: the same bytes with a relative path inside the data folder do
  // load, so the path and the odd digit count were what failed above.
  EXPECT_EQ(Load(head + "file 6869 Saves/x.save\nend 9\n"), "");
}

TEST(InputRecorder, RecordsEachEventWithTheInputPhaseThatLatchesIt_AndThePlayerFeedsThemBackThere) {
  // Events injected before a frame and during it (as the autopilot does after LateUpdate)
  // latch in different input phases; a replay must give each phase the same events.
  InputRecording recorded;
  {
    World world;
    InputRecorder recorder;
    // Attached before the first event is injected, so that the press ahead of frame 0 is recorded
    // too.
    recorder.Attach(world);
    auto& input = world.System<InputSystem>();
    input.PointerDown({10, 10});  // before frame 0: latched by phase 0
    world.Tick(1.0f / 60);
    input.PointerMove({20, 10});  // between frames: phase 1
    input.PointerUp({20, 10});
    world.Tick(1.0f / 60);
    world.Tick(1.0f / 60);
    input.Key(KeyCode::Space, true);  // phase 3
    world.Tick(1.0f / 60);
    // Copied out here because the recorder and its World end with this block.
    recorded = recorder.recording();
  }
  // Phases count from 0. Frame 2 had no input, so the numbers go 0, 1, 1, 3 and the key must not
  // slip into the empty frame.
  ASSERT_EQ(recorded.events.size(), 4u);
  EXPECT_EQ(recorded.events[0].frame, 0);
  EXPECT_EQ(recorded.events[1].frame, 1);
  EXPECT_EQ(recorded.events[2].frame, 1);
  EXPECT_EQ(recorded.events[3].frame, 3);

  World world;
  InputPlayer player(recorded);
  auto& input = world.System<InputSystem>();
  std::vector<std::string> seen;
  for (int frame = 0; frame < 4; ++frame) {
    // Must come before Tick, whose input phase latches what has been injected by then.
    player.InjectFrame(world);
    world.Tick(1.0f / 60);
    if (input.buttonDown(0)) seen.push_back("down@" + std::to_string(frame));
    if (input.buttonUp(0)) seen.push_back("up@" + std::to_string(frame));
    if (input.keyDown(KeyCode::Space)) seen.push_back("Space@" + std::to_string(frame));
  }
  // Each change shows up in one frame only: the press of frame 0 is not seen again in frame 1,
  // where the release arrives.
  EXPECT_EQ(seen, (std::vector<std::string>{"down@0", "up@1", "Space@3"}));
}
