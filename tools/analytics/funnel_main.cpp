// funnel [--url URL] [--out PREFIX] [--table TABLE]
// The level funnel the designers read, from the collector (as the report's user, its
// password in BEELINE_ANALYTICS_REPORT_PASSWORD): per level in the game's order, the
// players who started it and who completed it, the share that quit there (started it
// and never started the next), the median seconds of a completed run, the followers
// gathered and knock-backs taken on average, beside the autopilot's measured difficulty
// of that level. Writes PREFIX.txt (the table, also printed) and PREFIX.png.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "tools/level_validator/level_difficulty.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace {
// The first six members arrive from the collector in this order. main fills quitShare and
// difficulty afterwards, because the quit share needs the next row in sorted order. A quitShare of
// -1 means no figure, and difficulty stays 0 when the level's file is not found.
struct Row {
  std::string level;
  long long starts = 0, completes = 0;
  double medianSeconds = 0, followers = 0, knockBacks = 0;
  double quitShare = 0, difficulty = 0;
};

// curl may hand over one response in several pieces, so each is appended. Returning any count
// other than the bytes received would make curl abort the transfer.
std::size_t Keep(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Posts the SQL as the request body and succeeds only on a completed transfer with HTTP 200. On
// another status, out keeps the server's reply, so the caller can print its reason. Keep appends,
// so out should come in empty.
bool Query(const std::string& url, const std::string& password, const std::string& sql, std::string& out) {
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Setting the post fields also turns the request into a POST. curl keeps only the pointer, so
  // sql has to live until the transfer ends.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, sql.c_str());
  curl_easy_setopt(curl, CURLOPT_USERNAME, "beeline_report");
  curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Keep);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
  // Seconds for the whole transfer. The option is read as a long through variadic arguments, hence
  // the L.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // A failed transfer may have left part of a body in out; curl's message replaces it.
  if (code != CURLE_OK) out = curl_easy_strerror(code);
  return code == CURLE_OK && status == 200;
}

// The game's order: the tutorials, then the main levels by number.
int OrderOf(const std::string& level) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  const bool tutorial = level.rfind("Tutorial", 0) == 0;
  const auto digits = level.find_first_of("0123456789");
  // The number is read from the first digit on: "Tutorial3" sorts as 3 and "Level12" as 1012. A
  // name without digits gets 999 in its group, after the lower numbers.
  const int n = digits == std::string::npos ? 999 : std::atoi(level.c_str() + digits);
  return (tutorial ? 0 : 1000) + n;
}

// A small canvas with text, bars and lines.
struct Canvas {
  int w, h;
  // Three bytes per pixel in red, green, blue order, rows from the top down without padding,
  // starting out white.
  std::vector<unsigned char> px;
  stbtt_fontinfo font{};
  // font points into these bytes instead of copying them, so they must stay in place and unchanged
  // while text is drawn.
  std::vector<unsigned char> fontData;
  Canvas(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width * height * 3), 255) {}
  bool LoadFont(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened leaves this empty: LoadFont returns false and Text draws
    // nothing. A later call replaces the earlier font's bytes.
    fontData.assign(std::istreambuf_iterator<char>(in), {});
    return !fontData.empty() && stbtt_InitFont(&font, fontData.data(), 0);
  }
  // Moves a pixel towards colour c by the share a, from 0 to 1: 255 towards 0 at 0.5 gives 127.
  // Pixels outside the canvas are dropped, so callers need not clip.
  void Blend(int x, int y, const unsigned char* c, float a) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    unsigned char* p = &px[static_cast<std::size_t>((y * w + x) * 3)];
    for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(p[i] + (c[i] - p[i]) * a);
  }
  // The right and bottom edges are exclusive, so a bar of zero width draws nothing. The colour is
  // 0xRRGGBB; 0xf5c842 splits into f5, c8 and 42.
  void Rect(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
    const unsigned char c[3] = {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                                static_cast<unsigned char>(rgb)};
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Blend(x, y, c, 1.0f);
  }
  // Text with its left (or right, when `right`) end at x and its baseline at y.
  void Text(int x, int y, const std::string& s, float size, std::uint32_t rgb, bool right = false) {
    if (fontData.empty()) return;
    const float scale = stbtt_ScaleForPixelHeight(&font, size);
    int width = 0;
    // Measures the width first, truncating each advance just as the drawing loop does, so
    // right-aligned text ends exactly at x.
    for (char ch : s) {
      int adv, lsb;
      stbtt_GetCodepointHMetrics(&font, ch, &adv, &lsb);
      width += static_cast<int>(adv * scale);
    }
    if (right) x -= width;
    const unsigned char c[3] = {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                                static_cast<unsigned char>(rgb)};
    for (char ch : s) {
      int gw, gh, ox, oy, adv, lsb;
      // The bitmap holds coverage from 0 to 255, which becomes the blend share and smooths the
      // edges. ox and oy lead from the pen position on the baseline to its top left corner. stb
      // allocates it, so it is freed for each character.
      unsigned char* bitmap = stbtt_GetCodepointBitmap(&font, 0, scale, ch, &gw, &gh, &ox, &oy);
      for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) Blend(x + ox + i, y + oy + j, c, bitmap[j * gw + i] / 255.0f);
      stbtt_FreeBitmap(bitmap, nullptr);
      stbtt_GetCodepointHMetrics(&font, ch, &adv, &lsb);
      x += static_cast<int>(adv * scale);
    }
  }
};

std::string Fixed(double v, int digits) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

// Draws the rows in the order given, 34 pixels each, and the height grows with them: ten rows make
// 110 + 340 + 60 = 510 pixels.
void Picture(const std::vector<Row>& rows, const std::string& file, const std::string& title) {
  const int rowH = 34, top = 110, left = 130, barW = 460, colQuit = 720, colDiff = 930, width = 1180;
  Canvas c(width, top + rowH * static_cast<int>(rows.size()) + 60);
  const auto font = engine::Resources::Find("Fonts/DejaVuSans-Bold", ".ttf");
  // The system font is tried when the resource is not found or does not load.
  if (!font || !c.LoadFont(font->string())) c.LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  c.Text(20, 40, title, 26, 0x202020);
  c.Text(left, top - 22, "players who started (light) and completed (dark)", 15, 0x404040);
  c.Text(colQuit, top - 22, "quit here", 15, 0xa02020);
  c.Text(colDiff, top - 22, "autopilot's difficulty", 15, 0x5030a0);
  c.Text(left, top - 48, "each event counted once; players by their random install id", 13, 0x606060);
  // Starting at 1 keeps the bar widths from dividing by zero when no level has any starts.
  long long most = 1;
  for (auto& r : rows) most = std::max(most, r.starts);
  // These floors keep small figures from filling the 150 pixel column: if the worst quit share is
  // 0.02, its bar is 150 * 0.02 / 0.05 = 60 pixels. The -1 rows can never raise the maximum.
  double maxQuit = 0.05;
  double maxDifficulty = 0.25;
  for (auto& r : rows) maxQuit = std::max(maxQuit, r.quitShare), maxDifficulty = std::max(maxDifficulty, r.difficulty);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const int y = top + static_cast<int>(i) * rowH;
    if (i % 2 == 0) c.Rect(0, y, width, y + rowH, 0xf4f1e8);
    c.Text(left - 10, y + 23, r.level, 16, 0x202020, true);
    // Both bars share the scale of the most-started level: 200 starts against a maximum of 400
    // give 230 of 460 pixels.
    const int s = static_cast<int>(barW * static_cast<double>(r.starts) / most);
    const int d = static_cast<int>(barW * static_cast<double>(r.completes) / most);
    c.Rect(left, y + 6, left + s, y + rowH - 6, 0xf5c842);
    // Drawn after the light bar and from the same left edge, so the light part left showing is the
    // players who did not complete.
    c.Rect(left, y + 6, left + d, y + rowH - 6, 0xc78a00);
    c.Text(left + s + 6, y + 23, std::to_string(r.starts) + " / " + std::to_string(r.completes), 13, 0x303030);
    if (r.quitShare >= 0) {
      const int q = static_cast<int>(150 * r.quitShare / maxQuit);
      c.Rect(colQuit, y + 8, colQuit + q, y + rowH - 8, 0xd04040);
      c.Text(colQuit + q + 6, y + 23, Fixed(100 * r.quitShare, 1) + "%", 13, 0x802020);
    }
    const int k = static_cast<int>(150 * r.difficulty / maxDifficulty);
    c.Rect(colDiff, y + 8, colDiff + k, y + rowH - 8, 0x7a55d0);
    c.Text(colDiff + k + 6, y + 23, Fixed(r.difficulty, 3), 13, 0x5030a0);
  }
  c.Text(20, c.h - 20,
         "Quit here: started the level and never started the next. Difficulty: the autopilot at middling skill, 4 seeds, never more than the skills above it measure.",
         13, 0x606060);
  stbi_write_png(file.c_str(), c.w, c.h, 3, c.px.data(), c.w * 3);
}
}  // namespace

// Returns 2 for bad arguments or settings, 1 when the query fails and 0 once the outputs are
// written.
int main(int argc, char** argv) {
  std::string url = std::getenv("BEELINE_ANALYTICS_URL") ? std::getenv("BEELINE_ANALYTICS_URL") : "";
  std::string out = "funnel", table = "beeline.events_all";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Every option takes a value, so a last argument standing alone is refused before its name is
    // looked at.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "funnel: %s needs a value\n", a.c_str());
      return 2;
    }
    if (a == "--url") url = argv[++i];
    else if (a == "--out") out = argv[++i];
    else if (a == "--table") table = argv[++i];
    else {
      std::fprintf(stderr, "funnel: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  const char* password = std::getenv("BEELINE_ANALYTICS_REPORT_PASSWORD");
  if (url.empty() || !password) {
    std::fprintf(stderr, "funnel: needs --url (or BEELINE_ANALYTICS_URL) and BEELINE_ANALYTICS_REPORT_PASSWORD\n");
    return 2;
  }
  // The name is pasted into the SQL text below, so only letters, digits, underscores and the dot
  // between database and table are let through.
  for (char ch : table)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '.') {
      std::fprintf(stderr, "funnel: --table needs a table name\n");
      return 2;
    }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  // Each event once (a batch sent twice leaves two rows until the merge), then per level:
  // players by install id, and the completed runs' results.
  const std::string sql =
      "SELECT level,"
      " uniqExactIf(install_id, kind = 'progression' AND visitParamExtractString(data, 'status') = 'Start'),"
      " uniqExactIf(install_id, kind = 'progression' AND visitParamExtractString(data, 'status') = 'Complete'),"
      " quantileExactIf(0.5)(visitParamExtractFloat(data, 'seconds'), kind = 'level_result'),"
      " avgIf(visitParamExtractInt(data, 'followers'), kind = 'level_result'),"
      " avgIf(visitParamExtractInt(data, 'knock_backs'), kind = 'level_result')"
      " FROM (SELECT level, install_id, kind, data FROM " + table + " WHERE level != '' LIMIT 1 BY event_id)"
      " GROUP BY level FORMAT TabSeparated";
  std::string answer;
  const auto q0 = std::chrono::steady_clock::now();
  if (!Query(url, password, sql, answer)) {
    std::fprintf(stderr, "funnel: the collector did not answer: %s\n", answer.substr(0, 300).c_str());
    return 1;
  }
  const double querySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - q0).count();
  std::vector<Row> rows;
  std::istringstream lines(answer);
  for (std::string line; std::getline(lines, line);) {
    Row r;
    std::istringstream f(line);
    // The level is cut at the tab, so a name with spaces stays whole. The numbers then follow in
    // the order of the SELECT, and changing one means changing the other.
    std::getline(f, r.level, '\t');
    f >> r.starts >> r.completes >> r.medianSeconds >> r.followers >> r.knockBacks;
    if (!r.level.empty()) rows.push_back(r);
  }
  // Has to come before the next loop, which takes the following row as the next level.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return OrderOf(a.level) < OrderOf(b.level); });
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The share comes from the two start counts: 200 starts followed by 150 give 0.25, while 150
    // followed by 160 would be negative and is held at 0.
    const long long next = i + 1 < rows.size() ? rows[i + 1].starts : 0;
    // Nothing follows the last level shown: who quit there cannot be told from who is
    // still to play on.
    rows[i].quitShare = i + 1 == rows.size() || rows[i].starts == 0
                            ? -1.0
                            : std::max(0.0, 1.0 - static_cast<double>(next) / rows[i].starts);
    const std::string path =
        (rows[i].level.rfind("Tutorial", 0) == 0 ? "Levels/TutorialLevels/" : "Levels/MainLevels/") + rows[i].level;
    if (engine::Resources::Find(path, ".json")) rows[i].difficulty = MeasureDifficulty(path).difficulty;
  }
  std::ostringstream table_text;
  char head[256];
  // The column widths match those of the row format below; change them together.
  std::snprintf(head, sizeof head, "%-12s %8s %9s %7s %9s %10s %12s %10s\n", "level", "starts", "completed", "quit",
                "median s", "followers", "knock-backs", "difficulty");
  table_text << head;
  for (auto& r : rows) {
    char line[256];
    const std::string quit = r.quitShare < 0 ? "-" : Fixed(100 * r.quitShare, 1) + "%";
    std::snprintf(line, sizeof line, "%-12s %8lld %9lld %7s %9.1f %10.1f %12.2f %10.3f\n", r.level.c_str(), r.starts,
                  r.completes, quit.c_str(), r.medianSeconds, r.followers, r.knockBacks, r.difficulty);
    table_text << line;
  }
  table_text << "quit: started the level and never started the next; the last level's cannot be told\n";
  std::fputs(table_text.str().c_str(), stdout);
  std::ofstream(out + ".txt") << table_text.str();
  // The title's player count is the starts of the first level in order, not a count over all
  // levels.
  long long players = rows.empty() ? 0 : rows.front().starts;
  Picture(rows, out + ".png", "Beeline level funnel: " + std::to_string(players) + " players");
  std::printf("funnel: the query took %.3f s; wrote %s.txt and %s.png\n", querySeconds, out.c_str(), out.c_str());
  return 0;
}
