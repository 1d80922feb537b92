/*
 * Checks that an input recording survives a save and load unchanged, that damaged, oversized or
 * unreadable input is refused with a message naming the place, and that recording and playback
 * agree on frames. The file tests share a fixture that writes text to a temporary path and turns
 * the load result into a string, empty for success and the error text otherwise. The largest
 * inputs come from a stream that repeats one line, so they need neither disk nor memory in
 * proportion to their size. The recorder tests run a World and inject input between ticks, since
 * the tick decides which frame an event belongs to.
 */
#include "engine/input/input_recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/world.h"

using namespace engine;

namespace {
// The path carries the process id, so test processes running side by side do not overwrite each
// other's file. Removing a path that is already gone is no error, so a test may clear the file
// itself before TearDown.
struct RecordingFile : ::testing::Test {
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("beeline_recording_" + std::to_string(::getpid()) + ".rec");
  void TearDown() override { std::filesystem::remove(file); }
  // The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
  // before it is loaded. Opening it truncates what an earlier call left, so one test can load many
  // texts in turn.
  std::string Load(std::string text) {
    std::ofstream(file, std::ios::binary) << text;
    return Load_Only();
  }
  // Loads whatever is at the path now, for tests that put something other than plain text there.
  std::string Load_Only() {
    auto r = InputRecording::Load(file);
    return r ? "" : r.error();
  }
};
}  // namespace

TEST_F(RecordingFile, SavedAndLoaded_KeepsEveryNumberAndByteExactly) {
  InputRecording r;
  // Above 2147483647, so a seed read back through a signed 32-bit number would not survive.
  r.seed = 4000000000u;
  r.width = 1080;
  r.height = 2340;
  // The explicit length of 9 keeps the leading zero byte; built from the bare literal, the string
  // would stop there and be empty. The last entry checks that a file with no bytes is still kept
  // as a file.
  r.files = {{"Saves/Main Save.save", std::string("\0\x01\xff bytes", 9)}, {"prefs.json", "{}"}, {"Saves/Empty.save", ""}};
  // Two events share frame 3, so their order within a frame must survive too. The fractions have
  // no exact short decimal form, and the comparison below is exact, so rounded text would fail.
  r.events = {{3, {InputSystem::Injected::Down, {0.1f, 1e-7f}}},
              {3, {InputSystem::Injected::Move, {270.33333f, 767.9f}}},
              {9, {InputSystem::Injected::KeyEvent, {1, 2}, 0, KeyCode::LeftArrow, true}},
              {12, {InputSystem::Injected::Button, {5, 6}, 2, KeyCode::None, false}}};
  r.frameTimes = {{0, 0.0166f}, {4, 0.1f}};
  r.frames = 99;
  r.hashes = {"Tutorial01 0123456789abcdef", "Level 2 fedcba9876543210"};
  // Save returns an empty optional on success and the problem otherwise.
  ASSERT_EQ(r.Save(file), std::nullopt);
  auto back = InputRecording::Load(file);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->seed, r.seed);
  EXPECT_EQ(back->width, 1080);
  EXPECT_EQ(back->height, 2340);
  EXPECT_EQ(back->files, r.files);
  // Must stop the test on a mismatch, because the loop indexes both lists by the size of the
  // first.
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

// A recording that cannot be written says where, so the run can fail with that line
// instead of reporting a recording that is not there.
TEST_F(RecordingFile, ThatCannotBeWritten_GivesTheProblem) {
  const std::filesystem::path nowhere = file.parent_path() / (file.filename().string() + ".missing") / "run.rec";
  InputRecording r;
  EXPECT_EQ(r.Save(nowhere), "cannot write " + nowhere.string());
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST_F(RecordingFile, DamagedOrHostileFiles_AreRefusedWithTheLine) {
  const std::string head = "beeline-recording 1\nseed 1\n";
  struct Case {
    std::string text;
    const char* expected;
  };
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
      {head + "end 9 x\n", ":3: cannot read"},  // words left over
      {head + "seed -1\nend 9\n", ":3: cannot read"},
      {head + "end 9\nend 9\n", ":4: a line after the \"end\" line"},
      {head + "event 5 down nan 0x1p+0 0 0 0\nend 9\n", ":3: cannot read"},
      {head + "event 5 key 0x1p+0 0x1p+0 0 99 1\nend 9\n", ":3: cannot read"},  // no such key
      {head + "event -1 down 0x1p+0 0x1p+0 0 0 0\nend 9\n", ":3: cannot read"},
      {head + "event 10 down 0x1p+0 0x1p+0 0 0 0\nend 9\n", "an input event in frame 10 of a run of 9 frames"},
      {head + "dt 4 0x1p-6\ndt 4 0x1p-6\nend 9\n", ":4: cannot read"},  // one time a frame, in order
      {head + "dt 9 0x1p-6\nend 9\n", "a frame time for frame 9 of a run of 9 frames"},
      // Two entries for one file, or one entry's file where the other needs a folder.
      {head + "file 61 a\nfile 62 a/b\nend 9\n", ":4: the data files \"a\" and \"a/b\" cannot both be"},
      {head + "file 62 a/b\nfile 61 a\nend 9\n", ":4: the data files \"a/b\" and \"a\" cannot both be"},
      {head + "file 61 a\nfile 62 a\nend 9\n", ":4: the data files"},
      {head + "file 61 a//b\nend 9\n", ":3: cannot read"},  // spellings that name another path
      {head + "file 61 ./a\nend 9\n", ":3: cannot read"},
      {head + "file 61 a/\nend 9\n", ":3: cannot read"},
      {head + "file 6g a\nend 9\n", ":3: cannot read"},
      {head + "file -f a\nend 9\n", ":3: cannot read"},
  };
  for (const Case& c : cases) EXPECT_NE(Load(c.text).find(c.expected), std::string::npos) << c.text << " -> " << Load(c.text);
  // Accepted files, so that the table above cannot pass merely because everything is refused.
  EXPECT_EQ(Load(head + "file 6869 Saves/x.save\nend 9\n"), "");
  EXPECT_EQ(Load(head + "file 61 ab\nfile 62 a/b\nfile 63 a.b\nend 9\n"), "") << "names that only start alike";
  // In a run of 9 frames an event may name frame 9 but a frame time only 0 to 8. The table holds
  // the other side of both limits: event 10 and dt 9 are refused.
  EXPECT_EQ(Load(head + "event 9 up 0x1p+0 0x1p+0 0 0 0\ndt 8 0x1p-6\nend 9\n"), "") << "the last phase and frame";
}

namespace {
// A stream of `head`, then `line` `count` times, then `tail`, made as it is read.
class RepeatedLines : public std::streambuf {
 public:
  RepeatedLines(std::string head, std::string line, long long count, std::string tail)
      : pieces_{std::move(head), std::move(line), std::move(tail)}, count_(count) {}

 protected:
  // Called when the current piece is used up; points the read area at the next one without
  // copying. With a count of 2 it serves head, line, line, tail, then end of file, and stays at
  // the end if asked again.
  int_type underflow() override {
    while (piece_ < 3) {
      std::string& p = pieces_[piece_];
      // The repeated line is governed by count_ alone, the head and tail by served_, which lets
      // each through once.
      if (piece_ == 1 ? count_-- > 0 : !served_) {
        served_ = piece_ != 1;
        setg(p.data(), p.data(), p.data() + p.size());
        // An empty piece has no first character to return, so the loop goes on to the next one.
        if (!p.empty()) return traits_type::to_int_type(p.front());
        continue;
      }
      ++piece_;
      served_ = false;
    }
    return traits_type::eof();
  }

 private:
  std::string pieces_[3];
  long long count_;
  int piece_ = 0;
  bool served_ = false;
};

std::string Read(std::streambuf& buffer) {
  std::istream in(&buffer);
  auto r = InputRecording::Read(in, "big.rec");
  return r ? "" : r.error();
}
}  // namespace

TEST_F(RecordingFile, BeyondWhatARunCanHold_IsRefusedAtTheLineThatGoesOver) {
  const std::string magic = "beeline-recording 1\n";
  const long long events = static_cast<long long>(InputRecording::kMaxEvents);
  const long long hashes = static_cast<long long>(InputRecording::kMaxHashes);
  const long long files = static_cast<long long>(InputRecording::kMaxFiles);
  struct Case {
    std::string line;
    long long count;
    std::string expected;
  };
  const Case cases[] = {
      // A run that would never end, or end after days.
      {"", 0, "big.rec:2: a run of 9223372036854775807 frames, more than a recording may hold"},
      {"event 0 move 0x1p+0 0x1p+0 0 0 0\n", events + 1,
       "big.rec:" + std::to_string(events + 2) + ": more than " + std::to_string(events) + " input events"},
      {"hash Level01 0123456789abcdef\n", hashes + 1,
       "big.rec:" + std::to_string(hashes + 2) + ": more than " + std::to_string(hashes) + " level hashes"},
      {"hash " + std::string(InputRecording::kMaxLineBytes, 'h') + "\n", 1,
       "big.rec:2: a line longer than " + std::to_string(InputRecording::kMaxLineBytes) + " bytes"},
      {"file " + std::string(2 * InputRecording::kMaxFileBytes + 2, 'a') + " Saves/x.save\n", 1, "big.rec:2: cannot read"},
  };
  for (const Case& c : cases) {
    RepeatedLines text(magic, c.line, c.count, c.count ? "end 1\n" : "end 9223372036854775807\n");
    const std::string error = Read(text);
    // Only the start is compared, as a message may go on to quote the line.
    EXPECT_EQ(error.substr(0, c.expected.size()), c.expected) << c.line.substr(0, 40) << " -> " << error;
  }
  // Data files each under their own name: one more than the bound.
  std::string many = magic;
  // The loop includes its upper end and so writes one entry too many. The names differ because a
  // repeated name would be refused for that reason first.
  for (long long i = 0; i <= files; ++i) many += "file 61 Saves/" + std::to_string(i) + ".save\n";
  EXPECT_EQ(Load(many + "end 1\n"), file.string() + ":" + std::to_string(files + 2) + ": more than " +
                                        std::to_string(files) + " data files");
  // Right at the bounds, all is taken.
  RepeatedLines full(magic + "end " + std::to_string(InputRecording::kMaxFrames) + "\n", "", 0, "");
  EXPECT_EQ(Read(full), "");
  // The long hash line in the head counts as well, so hashes - 1 repeats bring the total exactly
  // to the bound.
  RepeatedLines longest(magic + "hash " + std::string(InputRecording::kMaxPathBytes, 'h') + "\n", "hash Level01 0\n",
                        hashes - 1, "end 1\n");
  EXPECT_EQ(Read(longest), "");
}

TEST_F(RecordingFile, AFileTooLargeOrNotAFile_IsRefusedBeforeItIsRead) {
  // A sparse file of one byte more than the bound: refused by its size, nothing read.
  { std::ofstream(file) << "beeline-recording 1\n"; }
  std::filesystem::resize_file(file, InputRecording::kMaxRecordingBytes + 1);
  EXPECT_NE(Load_Only().find("more than a recording may be"), std::string::npos);
  // The path must be free again, since mkfifo fails on one that exists.
  std::filesystem::remove(file);
  // A fifo would block the open, a folder never reads: both are refused at once.
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  // Load would not do here: it opens the path for writing first, which on a fifo waits for a
  // reader.
  EXPECT_NE(Load_Only().find("is not a file"), std::string::npos);
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_NE(Load_Only().find("is not a file"), std::string::npos);
  std::filesystem::remove(file);
  EXPECT_NE(Load_Only().find("cannot read"), std::string::npos);
}

TEST_F(RecordingFile, AnErrorLine_ShowsTheFilesBytesEscaped_AndCutsALongLine) {
  const std::string head = "beeline-recording 1\n";
  EXPECT_EQ(Load(head + "event 2 down \xff\x01\"\\ 0x0p+0 0 0 0\nend 3\n"),
            file.string() + ":2: cannot read \"event 2 down \\xff\\x01\\\"\\\\ 0x0p+0 0 0 0\"");
  // Printed raw, this escape sequence would clear a terminal. Escaped it takes 7 characters, and
  // with 73 of the 500 x's that makes 80 before the dots.
  const std::string error = Load(head + "\x1b[2J" + std::string(500, 'x') + "\nend 3\n");
  EXPECT_EQ(error, file.string() + ":2: cannot read \"\\x1b[2J" + std::string(73, 'x') + "...\"");
  // A data file's name with a control character in it is refused, and shown escaped.
  EXPECT_EQ(Load(head + "file 61 Saves/\ta\nend 3\n"), file.string() + ":2: cannot read \"file 61 Saves/\\x09a\"");
}

TEST(InputRecorder, IsFullAtTheBounds_AndKeepsNoEventPastThem) {
  World world;
  InputRecorder recorder;
  recorder.Attach(world);
  auto& input = world.System<InputSystem>();
  recorder.Frame(0, 1.0f / 60);
  EXPECT_FALSE(recorder.full());
  for (std::size_t i = 0; i < InputRecording::kMaxEvents; ++i) {
    input.PointerMove({1, 1});
    if (i % 4096 == 0) world.Tick(1.0f / 60);  // the input system keeps them only till then
  }
  EXPECT_FALSE(recorder.full()) << "as many events as a recording holds";
  // Reaching the event bound does not make the recorder full; the first event past it does, and
  // that one is dropped.
  input.PointerMove({2, 2});
  EXPECT_TRUE(recorder.full());
  EXPECT_EQ(recorder.recording().events.size(), InputRecording::kMaxEvents);

  InputRecorder longRun;
  // Frames count from 0, so this index means one frame short of the bound. Unlike events, frames
  // make the recorder full on reaching the bound.
  longRun.Frame(InputRecording::kMaxFrames - 2, 1.0f / 60);
  EXPECT_FALSE(longRun.full());
  longRun.Frame(InputRecording::kMaxFrames - 1, 1.0f / 60);
  EXPECT_TRUE(longRun.full()) << "a run as long as a recording may be";
}

TEST(InputRecorder, RecordsEachEventWithTheInputPhaseThatLatchesIt_AndThePlayerFeedsThemBackThere) {
  // Events injected before a frame and during it (as the autopilot does after LateUpdate)
  // latch in different input phases; a replay must give each phase the same events.
  InputRecording recorded;
  {
    World world;
    InputRecorder recorder;
    recorder.Attach(world);
    auto& input = world.System<InputSystem>();
    input.PointerDown({10, 10});  // before frame 0: latched by phase 0
    world.Tick(1.0f / 60);
    input.PointerMove({20, 10});  // between frames: phase 1
    input.PointerUp({20, 10});
    world.Tick(1.0f / 60);
    // A frame with no input, so the key press must be recorded as frame 3 and not simply as the
    // next one after the release.
    world.Tick(1.0f / 60);
    input.Key(KeyCode::Space, true);  // phase 3
    world.Tick(1.0f / 60);
    // Copied out because the recorder and its World end with this block; playback then runs in a
    // fresh World.
    recorded = recorder.recording();
  }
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
    // Must come before the tick, which latches what has been injected; after it, each event would
    // show up a frame late.
    player.InjectFrame(world);
    world.Tick(1.0f / 60);
    if (input.buttonDown(0)) seen.push_back("down@" + std::to_string(frame));
    if (input.buttonUp(0)) seen.push_back("up@" + std::to_string(frame));
    if (input.keyDown(KeyCode::Space)) seen.push_back("Space@" + std::to_string(frame));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"down@0", "up@1", "Space@3"}));
}
