/*
 * Turns a run's input into a line-based text and back, and ties that text to a live InputSystem.
 * While a run goes on, the recorder's observer and its per-frame call fill an InputRecording,
 * which Write prints one item a line. Load checks the file itself and passes the stream to Read,
 * which cuts it into lines and words and refuses the whole recording at the first thing it cannot
 * accept. The player then hands the events back by the InputSystem's latch count and the frame
 * times by frame number. Both lists must be in ascending order, because the player walks them with
 * cursors that only move forward.
 */
#include "engine/input/input_recording.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>
#include <string_view>

#include "engine/core/world.h"

namespace engine {
namespace {
constexpr const char* kMagic = "beeline-recording 1";
// Used in both directions: Write indexes it by the event's kind and Read casts the index it finds
// back to that enum. The order must therefore match InputSystem::Injected::Kind, and the 5 in
// Read's search must match the length.
const char* const kKinds[] = {"down", "move", "up", "button", "key"};

// A data file's bytes in hexadecimal; an empty file is "-", so that the line keeps its
// words.
std::string Hex(const std::string& bytes) {
  if (bytes.empty()) return "-";
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, because a byte from 0x80 up could be negative as a plain char and index before the
  // digits. For example 0xe9 gives 14 and 9, so "e9".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives nullopt for an odd length, a character that is no hex digit, or no text at all; an empty
// file has to be spelled "-". "4a" becomes 4 * 16 + 10 = 74, one byte.
std::optional<std::string> Unhex(std::string_view text) {
  if (text == "-") return std::string();
  if (text.empty() || text.size() % 2) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
  }
  return out;
}

// Hexadecimal notation writes a finite float exactly (0.5 comes out as something like 0x1p-1), so
// ReadFloat gets the same value back and playback does not drift through rounding.
std::string Float(float v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", static_cast<double>(v));
  return buffer;
}

// No '\n', since LineReader has already taken it off. A '\r' counts as a space, so a line of
// numbers ending in "\r\n" still reads; the first line is compared whole, though, and a path would
// keep the '\r' and be refused by IsInside.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words of one line, taken from the front.
struct Words {
  // A view into the caller's line, so words taken from it are valid only until the next line is
  // read into that string.
  std::string_view rest;
  void SkipSpace() {
    while (!rest.empty() && IsSpace(rest.front())) rest.remove_prefix(1);
  }
  // Returns an empty word once the line is used up. ReadInt and ReadFloat both refuse an empty
  // word, so a missing field fails without a check of its own.
  std::string_view Next() {
    SkipSpace();
    std::size_t n = 0;
    while (n < rest.size() && !IsSpace(rest[n])) ++n;
    std::string_view word = rest.substr(0, n);
    rest.remove_prefix(n);
    return word;
  }
  // What is left after the spaces, up to the end of the line.
  std::string_view Rest() {
    SkipSpace();
    std::string_view all = rest;
    rest = {};
    return all;
  }
  bool Done() {
    SkipSpace();
    return rest.empty();
  }
};

// The whole word must be the number: "12x" stops before the end and is refused. `out` keeps its
// old value on failure, and the caller's min and max must fit T, as the cast checks nothing.
template <class T>
bool ReadInt(std::string_view word, long long min, long long max, T& out) {
  long long v = 0;
  auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || p != word.data() + word.size() || v < min || v > max) return false;
  out = static_cast<T>(v);
  return true;
}

// strtof needs a terminated string, hence the copy, which the length limit keeps small. It also
// accepts "inf" and "nan", so callers check the range themselves; `v` may be overwritten even when
// this returns false.
bool ReadFloat(std::string_view word, float& v) {
  if (word.empty() || word.size() > 64) return false;
  const std::string text(word);
  char* end = nullptr;
  v = std::strtof(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

// A path inside the data folder: relative, its parts neither empty nor "." nor "..", no
// control characters, so that two entries never name one file by different spellings.
bool IsInside(std::string_view path) {
  if (path.empty() || path.size() > InputRecording::kMaxPathBytes) return false;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f) return false;
  std::size_t from = 0;
  // Less than or equal, so that a trailing slash is seen: for "a/" the second round starts at 2,
  // the size, and finds an empty part. A leading slash gives an empty first part in the same way.
  while (from <= path.size()) {
    std::size_t slash = path.find('/', from);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(from, slash - from);
    if (part.empty() || part == "." || part == "..") return false;
    from = slash + 1;
  }
  return true;
}

// Whether one entry's file would be a folder the other needs, or the same file.
bool Clash(const std::string& a, const std::string& b) {
  const std::string& shorter = a.size() <= b.size() ? a : b;
  const std::string& longer = a.size() <= b.size() ? b : a;
  // A shared beginning is not enough; the longer path must end there or go on with a slash. "a"
  // clashes with "a/b", while "a/b" and "a/bc" can stand side by side.
  return longer.compare(0, shorter.size(), shorter) == 0 && (longer.size() == shorter.size() || longer[shorter.size()] == '/');
}

// A line of the file as an error message may show it: printable ASCII as it is, every
// other byte escaped, and cut after a screen's width of what is shown.
std::string Shown(std::string_view line) {
  constexpr std::size_t kShown = 80;
  std::string out;
  std::size_t i = 0;
  // The limit is tested before a byte is added, and one byte adds up to four characters, so the
  // text can reach 83 before the dots.
  for (; i < line.size() && out.size() < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (i < line.size()) out += "...";
  return out;
}

// Reads lines of at most `max` bytes, counting every byte read against `budget`.
class LineReader {
 public:
  enum Result { Line, End, TooLong, OverBudget };
  // Keeps a reference to the stream's buffer, so the stream must outlive the reader. Reading the
  // buffer directly leaves the stream's own state flags alone.
  LineReader(std::istream& in, std::size_t max, std::uintmax_t budget) : in_(*in.rdbuf()), max_(max), budget_(budget) {}
  Result Next(std::string& line) {
    line.clear();
    using Traits = std::char_traits<char>;
    for (;;) {
      const auto c = in_.sbumpc();
      // A last line without '\n' still counts as a line; a file that ends in '\n' gives End and
      // not one more empty line.
      if (Traits::eq_int_type(c, Traits::eof())) return line.empty() ? End : Line;
      if (++read_ > budget_) return OverBudget;
      // Tested before the length, so a line of exactly max_ bytes passes. The newline counts
      // against the budget but not against the line.
      if (Traits::to_char_type(c) == '\n') return Line;
      if (line.size() == max_) return TooLong;
      line += Traits::to_char_type(c);
    }
  }

 private:
  std::streambuf& in_;
  std::size_t max_;
  std::uintmax_t budget_;
  std::uintmax_t read_ = 0;
};
}  // namespace

void InputRecording::Write(std::ostream& out) const {
  // Read wants the magic line first and the "end" line last. The other kinds may come in any
  // order, but the dt lines and the event lines must each keep their own frame order.
  out << kMagic << "\nseed " << seed << "\nscreen " << width << " " << height << "\n";
  // The path last: it is the rest of the line, spaces and all.
  for (auto& [path, bytes] : files) out << "file " << Hex(bytes) << " " << path << "\n";
  for (auto& [frame, dt] : frameTimes) out << "dt " << frame << " " << Float(dt) << "\n";
  for (const Event& e : events) {
    out << "event " << e.frame << " " << kKinds[e.input.kind] << " " << Float(e.input.position.x) << " "
        << Float(e.input.position.y) << " " << e.input.button << " " << static_cast<int>(e.input.key) << " "
        << (e.input.down ? 1 : 0) << "\n";
  }
  for (const std::string& h : hashes) out << "hash " << h << "\n";
  // Written last, so that a file cut off earlier lacks it and Read can tell.
  out << "end " << frames << "\n";
}

std::optional<std::string> InputRecording::Save(const std::filesystem::path& file) const {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return "cannot write " + file.string();
  Write(out);
  // Pushes the buffered bytes out now, so that a write error such as a full disk shows in the
  // check below; left to the destructor, it would go unnoticed.
  out.flush();
  if (!out) return "cannot write " + file.string();
  return std::nullopt;
}

Result<InputRecording> InputRecording::Load(const std::filesystem::path& file) {
  // Asked before opening: a fifo or a device would block the open or never end.
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) return Fail("cannot read " + file.string());
  if (!std::filesystem::is_regular_file(status)) return Fail(file.string() + " is not a file");
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return Fail("cannot read " + file.string());
  // Read counts the bytes again, which covers streams that did not come through here and a file
  // that grows after this check.
  if (size > kMaxRecordingBytes)
    return Fail(file.string() + " is " + std::to_string(size) + " bytes, more than a recording may be (" +
                   std::to_string(kMaxRecordingBytes) + ")");
  std::ifstream in(file, std::ios::binary);
  if (!in) return Fail("cannot read " + file.string());
  return Read(in, file.string());
}

Result<InputRecording> InputRecording::Read(std::istream& in, const std::string& name) {
  LineReader lines(in, kMaxLineBytes, kMaxRecordingBytes);
  std::string line;
  long long number = 1;
  // Captures `number` by reference, so the message names the line being read when it is called.
  auto refuse = [&](const std::string& why) { return Fail(name + ":" + std::to_string(number) + ": " + why); };
  // Whether a line was read (false at the end), or why the input is refused.
  auto next = [&]() -> Result<bool> {
    switch (lines.Next(line)) {
      case LineReader::Line: return true;
      case LineReader::End: return false;
      case LineReader::TooLong: return refuse("a line longer than " + std::to_string(kMaxLineBytes) + " bytes");
      case LineReader::OverBudget:
        return refuse("more than the " + std::to_string(kMaxRecordingBytes) + " bytes a recording may be");
    }
    return refuse("cannot read a line");
  };
  auto first = next();
  if (!first) return Fail(std::move(first).error());
  if (!*first || line != kMagic) return Fail(name + " is not a beeline recording");
  InputRecording r;
  bool ended = false;
  // One below the first valid frame: the next dt line must be at least lastDt + 1, so 0 is allowed
  // at first, and after frame 5 the least is 6.
  long long lastDt = -1;
  for (;;) {
    // Raised before reading, so that an overlong line is reported under its own number.
    ++number;
    auto more = next();
    if (!more) return Fail(std::move(more).error());
    if (!*more) break;
    if (ended) return refuse("a line after the \"end\" line");
    Words words{line};
    const std::string_view what = words.Next();
    bool ok = true;
    if (what == "seed") {
      ok = ReadInt(words.Next(), 0, UINT32_MAX, r.seed);
    } else if (what == "screen") {
      ok = ReadInt(words.Next(), 1, 16384, r.width) && ReadInt(words.Next(), 1, 16384, r.height);
    } else if (what == "hash") {
      const std::string_view rest = words.Rest();
      ok = !rest.empty() && rest.size() <= kMaxPathBytes;
      if (ok && r.hashes.size() == kMaxHashes) return refuse("more than " + std::to_string(kMaxHashes) + " level hashes");
      if (ok) r.hashes.emplace_back(rest);
    } else if (what == "file") {
      const std::string_view hex = words.Next();
      const std::string path(words.Rest());
      // The length is checked before Unhex runs, so an oversized entry is never decoded.
      ok = hex.size() <= 2 * kMaxFileBytes && IsInside(path);
      auto bytes = ok ? Unhex(hex) : std::nullopt;
      ok = ok && bytes;
      if (ok && r.files.size() == kMaxFiles) return refuse("more than " + std::to_string(kMaxFiles) + " data files");
      if (ok)
        for (auto& [other, _] : r.files)
          if (Clash(path, other)) return refuse("the data files \"" + Shown(other) + "\" and \"" + Shown(path) + "\" cannot both be");
      if (ok) r.files.emplace_back(path, std::move(*bytes));
    } else if (what == "dt") {
      // The range test on dt also refuses a NaN, for which both comparisons are false.
      long long frame = 0;
      float dt = 0;
      // In frame order, one time a frame.
      ok = ReadInt(words.Next(), lastDt + 1, kMaxFrames - 1, frame) && ReadFloat(words.Next(), dt) && dt >= 0.0f && dt <= 1.0f;
      if (ok) r.frameTimes.emplace_back(lastDt = frame, dt);
    } else if (what == "event") {
      Event e;
      int k = 0, key = 0, down = 0;
      // The lower bound is the previous event's frame itself, not one more, as several events may
      // fall in one frame.
      ok = ReadInt(words.Next(), r.events.empty() ? 0 : r.events.back().frame, kMaxFrames, e.frame);
      const std::string_view kind = words.Next();
      while (k < 5 && kind != kKinds[k]) ++k;
      // The pointer and the two other mouse buttons; the keys the input layer knows.
      ok = ok && k < 5 &&
           ReadFloat(words.Next(), e.input.position.x) && ReadFloat(words.Next(), e.input.position.y) &&
           std::isfinite(e.input.position.x) && std::isfinite(e.input.position.y) &&
           ReadInt(words.Next(), 0, 2, e.input.button) &&
           ReadInt(words.Next(), 0, static_cast<long long>(EnumNames<KeyCode>().size()) - 1, key) &&
           ReadInt(words.Next(), 0, 1, down);
      if (ok && r.events.size() == kMaxEvents) return refuse("more than " + std::to_string(kMaxEvents) + " input events");
      // Filled in even when the line was bad and k is 5; such an event is not stored, and the line
      // is refused below.
      e.input.kind = static_cast<InputSystem::Injected::Kind>(k);
      e.input.key = static_cast<KeyCode>(key);
      e.input.down = down != 0;
      if (ok) r.events.push_back(e);
    } else if (what == "end") {
      // Read with the widest range first, so that a run that is too long gets a message with its
      // length instead of the general one.
      ok = ReadInt(words.Next(), 0, LLONG_MAX, r.frames);
      if (ok && r.frames > kMaxFrames)
        return refuse("a run of " + std::to_string(r.frames) + " frames, more than a recording may hold (" +
                      std::to_string(kMaxFrames) + ")");
      ended = ok;
    } else {
      ok = false;
    }
    // Words left over after the expected fields make the line unreadable too.
    ok = ok && words.Done();
    if (!ok) return refuse("cannot read \"" + Shown(line) + "\"");
  }
  if (!ended) return Fail(name + " ends before its \"end\" line (a run cut short)");
  // What lies past the run's end would never be played.
  if (!r.frameTimes.empty() && r.frameTimes.back().first >= r.frames)
    return Fail(name + ": a frame time for frame " + std::to_string(r.frameTimes.back().first) + " of a run of " +
                   std::to_string(r.frames) + " frames");
  // Frame times are numbered from 0, so a run of 10 frames has its last at 9. An event carries a
  // latch count, which may equal the number of frames, here 10.
  if (!r.events.empty() && r.events.back().frame > r.frames)
    return Fail(name + ": an input event in frame " + std::to_string(r.events.back().frame) + " of a run of " +
                   std::to_string(r.frames) + " frames");
  return r;
}

// Creates the InputSystem if the World has none yet. The observer holds `this`, so the recorder
// must stay where it is for as long as the observer can be called. Events beyond kMaxEvents are
// not stored and only set dropped_.
void InputRecorder::Attach(World& world) {
  auto& input = world.System<InputSystem>();
  input.SetInjectionObserver([this, &input](const InputSystem::Injected& e) {
    if (recording_.events.size() < InputRecording::kMaxEvents)
      recording_.events.push_back({input.latchCount(), e});
    else
      dropped_ = true;
  });
}

void InputRecorder::Frame(long long frame, float dt) {
  recording_.frames = frame + 1;
  // Only times that differ from exactly 1/60 are kept. For the other frames FrameTime returns its
  // `simulated` argument, so playback repeats the run only if the caller passes that same value.
  if (dt != 1.0f / 60.0f) recording_.frameTimes.emplace_back(frame, dt);
}

void InputPlayer::InjectFrame(World& world) {
  auto& input = world.System<InputSystem>();
  const long long latch = input.latchCount();
  // Events are stored with the latch count at the moment they were injected, so they go in once
  // the count has reached it. The comparison also picks up events of counts already passed, in
  // their order, and next_ makes sure that none goes in twice.
  while (next_ < recording_.events.size() && recording_.events[next_].frame <= latch)
    input.Inject(recording_.events[next_++].input);
}

float InputPlayer::FrameTime(long long frame, float simulated) {
  while (nextTime_ < recording_.frameTimes.size() && recording_.frameTimes[nextTime_].first < frame) ++nextTime_;
  // With times stored for frames 3 and 7, frame 5 moves the cursor past 3 and stops at 7, which is
  // no match, so `simulated` is returned. The cursor stays on a match, so asking for the same
  // frame again gives the same time; frames must not be asked for in descending order.
  if (nextTime_ < recording_.frameTimes.size() && recording_.frameTimes[nextTime_].first == frame)
    return recording_.frameTimes[nextTime_].second;
  return simulated;
}

}  // namespace engine
