// level_shot [--assets DIR] [--out DIR] [--at P[,P...]] [--size WxH] [--overdraw] [LEVEL...]
// Draws each level (every shipped level when none is named) offscreen as the game shows
// it: the game's sky, sun, fog and camera rig, the level dressed in its world, the camera
// following the bee. For each level it draws the bee at the given track percents
// (default: mid-track, 35 % and 70 %) and at the end, on the bonus stretch under the
// honey sky where the dance happens. It writes one PNG per view and "sheet.png": a column
// per level, a row per view, the levels grouped by world (the tutorials first), each
// group under a band of its sky's colour and apart from the next. With --overdraw it also
// prints, for each view, the fragments the scene shaded per pixel (a stencil count read
// back), and the most of each world's mid-track views.
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <stb_image_write.h>

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "engine/app/sdl/app_window.h"
#include "engine/render/directional_light.h"
#include "engine/render/sky.h"
#include "engine/spline/spline_follower.h"
#include "game/core/central_event_system.h"
#include "game/fx/camera_functions.h"
#include "game/fx/visual_effects_controller.h"
#include "game/levels/level_manager.h"
#include "game/player/player_main.h"
#include "game/player/player_movement_control.h"
#include "game/track/world_scenery.h"
#include "tools/level_validator/level_validator.h"

namespace {
constexpr float kDt = 1.0f / 60.0f;

struct Picture {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
};

// One level's views and the group it is shown in.
struct Column {
  std::vector<Picture> views;
  int group = 0;           // 0 the tutorials, then the world's order
  glm::vec4 band{0.5f};    // the group's colour: its world's sky
};

void Settle(engine::World& world, float seconds) {
  for (float t = 0.0f; t < seconds; t += kDt) world.Tick(kDt);
}

Picture Take(engine::AppWindow& window) {
  Picture p;
  p.rgba = window.ReadPixels();
  p.width = window.drawableSize().x;
  p.height = window.drawableSize().y;
  return p;
}

// Rows of views, a column per level, the groups in order and apart, a band of each
// group's colour above its columns; views of unequal size are placed at their top left.
bool WriteSheet(const std::filesystem::path& file, std::vector<Column> columns) {
  std::stable_sort(columns.begin(), columns.end(), [](const Column& a, const Column& b) { return a.group < b.group; });
  int cellW = 0, cellH = 0;
  std::size_t rows = 0;
  for (auto& column : columns) {
    rows = std::max(rows, column.views.size());
    for (auto& p : column.views) cellW = std::max(cellW, p.width), cellH = std::max(cellH, p.height);
  }
  if (columns.empty() || rows == 0 || cellW == 0) return false;
  const int gap = 6, groupGap = 30, band = 14;
  std::vector<int> x0s;
  int x = 0;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) x += columns[c].group != columns[c - 1].group ? groupGap : gap;
    x0s.push_back(x);
    x += cellW;
  }
  const int w = x;
  const int h = band + gap + static_cast<int>(rows) * (cellH + gap) - gap;
  std::vector<std::uint8_t> sheet(static_cast<std::size_t>(w) * h * 4, 40);
  for (std::size_t i = 3; i < sheet.size(); i += 4) sheet[i] = 255;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const glm::vec4 colour = glm::clamp(columns[c].band, 0.0f, 1.0f) * 255.0f;
    for (int y = 0; y < band; ++y)
      for (int bx = 0; bx < cellW; ++bx) {
        std::uint8_t* px = &sheet[(static_cast<std::size_t>(y) * w + x0s[c] + bx) * 4];
        px[0] = static_cast<std::uint8_t>(colour.r), px[1] = static_cast<std::uint8_t>(colour.g);
        px[2] = static_cast<std::uint8_t>(colour.b), px[3] = 255;
      }
  }
  for (std::size_t c = 0; c < columns.size(); ++c)
    for (std::size_t r = 0; r < columns[c].views.size(); ++r) {
      const Picture& p = columns[c].views[r];
      const int x0 = x0s[c], y0 = band + gap + static_cast<int>(r) * (cellH + gap);
      for (int y = 0; y < p.height; ++y)
        std::copy_n(p.rgba.begin() + static_cast<std::ptrdiff_t>(y) * p.width * 4, p.width * 4,
                    sheet.begin() + (static_cast<std::ptrdiff_t>(y0 + y) * w + x0) * 4);
    }
  return stbi_write_png(file.string().c_str(), w, h, 4, sheet.data(), w * 4) != 0;
}


struct Options {
  std::filesystem::path out = "level_shots";
  std::vector<double> at = {0.35, 0.7};
  std::vector<std::string> levels;
  int width = 270, height = 480;
  bool overdraw = false;
};

// False on an unknown flag.
bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--assets" && i + 1 < argc) {
      engine::Resources::SetRoot(argv[++i]);
    } else if (a == "--out" && i + 1 < argc) {
      o.out = argv[++i];
    } else if (a == "--at" && i + 1 < argc) {
      o.at.clear();
      std::stringstream list(argv[++i]);
      for (std::string p; std::getline(list, p, ',');) o.at.push_back(std::stod(p));
    } else if (a == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &o.width, &o.height) == 2) {
      ++i;
    } else if (a == "--overdraw") {
      o.overdraw = true;
    } else if (!a.empty() && a[0] == '-') {
      return false;
    } else {
      o.levels.push_back(a);
    }
  }
  return true;
}

// One level's views, as the game draws them; empty when the level cannot be shown.
std::vector<Picture> ShootLevel(engine::AppWindow& window, const std::string& path, const Options& o,
                                const Base::WorldData* dress, int& written, double& mostMidTrack) {
  std::vector<Picture> column;
  (void)Base::B_CES_CentralEventSystem::CentralEventSystemStrapping();
  engine::World world;
  window.Attach(world);
  world.Instantiate("Prefabs/Effects");
  world.Instantiate("Prefabs/CameraRig");
  if (auto* cameras = world.FindObjectOfType<Base::B_CF_Main_CameraFunctions>()) (void)cameras->ManagerStrapping();
  engine::SceneObject* level = nullptr;
  try {
    level = &world.Instantiate(path);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
    return column;
  }
  Base::B_LC_LevelManager::ObjectSpawnParent = &level->transform();
  if (dress) WorldScenery::Dress(*dress, level, world.FindObjectOfType<engine::Sky>(), world.FindObjectOfType<engine::DirectionalLight>());
  world.Tick(kDt);  // every object's first frame: the player points the rig at itself
  auto* player = world.FindObjectOfType<PlayerMain>();
  auto* movement = player ? player->GetComponent<PlayerMovementControl>() : nullptr;
  auto* follower = player ? player->GetComponent<engine::SplineFollower>() : nullptr;
  if (!follower || !follower->spline) {
    std::fprintf(stderr, "%s: no track to look along\n", path.c_str());
    return column;
  }
  const std::string name = path.substr(path.rfind('/') + 1);
  auto shoot = [&](const std::string& view) {
    column.push_back(Take(window));
    if (window.SaveScreenshot(o.out / (name + "_" + view + ".png"))) ++written;
    if (o.overdraw) {
      const double perPixel = window.renderer().ReadFragmentsPerPixel();
      std::printf("%s %s: %.3f fragments a pixel\n", name.c_str(), view.c_str(), perPixel);
      if (view != "end") mostMidTrack = std::max(mostMidTrack, perPixel);
    }
    window.Present();
  };
  for (double p : o.at) {
    follower->SetPercent(p);
    follower->ApplyPlacement();
    Settle(world, 1.5f);  // the rig's damping catches up with the jump
    shoot(std::to_string(static_cast<int>(p * 100 + 0.5)));
  }
  // The end: on the bonus stretch where the dance happens, after the honey-sky swoop.
  if (movement && movement->Tier && movement->Tier->TieIn(*follower)) {
    follower->SetPercent(0.45);
    follower->ApplyPlacement();
    if (auto* effects = Base::VisualEffectsController::instance.get()) effects->ChangeScenery();
    Settle(world, 2.5f);
    shoot("end");
  }
  Base::B_LC_LevelManager::ObjectSpawnParent = nullptr;
  return column;
}
}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: level_shot [--assets DIR] [--out DIR] [--at P,P] [--size WxH] [--overdraw] [LEVEL...]\n");
    return 2;
  }
  if (o.levels.empty()) o.levels = LevelValidator::ShippedLevels();
  engine::Log::SetEnabled(false);
  engine::Time::UseRealClock(false);
  std::filesystem::create_directories(o.out);

  engine::WindowOptions options;
  options.headless = true;
  options.highDpi = false;
  options.width = o.width;
  options.height = o.height;
  options.msaa = o.overdraw ? 0 : 4;  // counted per pixel, not per sample
  options.stencil = o.overdraw;
  auto opened = engine::AppWindow::Create(options);
  if (!opened) {
    std::fprintf(stderr, "level_shot: no offscreen context: %s\n", opened.error().c_str());
    return 1;
  }
  auto window = std::move(*opened);
  window->renderer().SetCountFragments(o.overdraw);
  std::vector<std::pair<std::string, double>> mostByWorld;
  // The worlds dress the levels as the game does: a main level its own, a tutorial the first.
  Base::WorldList worlds;
  try {
    worlds = Base::WorldList::Load();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "level_shot: %s (the levels are drawn as authored)\n", e.what());
  }
  int written = 0;
  std::vector<Column> columns;
  for (const std::string& path : o.levels) {
    const bool main = path.find("/MainLevels/") != std::string::npos;
    const Base::WorldData* dress = main ? worlds.ForLevel(path.substr(path.rfind('/') + 1)) : worlds.first();
    Column column;
    double most = 0.0;
    column.views = ShootLevel(*window, path, o, dress, written, most);
    if (o.overdraw) {
      const std::string group = main && dress ? dress->name : std::string("Tutorials");
      auto it = std::find_if(mostByWorld.begin(), mostByWorld.end(), [&](const auto& e) { return e.first == group; });
      if (it == mostByWorld.end()) mostByWorld.emplace_back(group, most);
      else it->second = std::max(it->second, most);
    }
    if (column.views.empty()) continue;
    column.group = main && dress ? dress->order : 0;
    column.band = dress ? dress->skyTop : glm::vec4(0.5f);
    columns.push_back(std::move(column));
  }
  const bool sheet = WriteSheet(o.out / "sheet.png", std::move(columns));
  std::printf("level_shot: %d pictures%s in %s\n", written, sheet ? " and sheet.png" : "", o.out.c_str());
  for (const auto& [group, most] : mostByWorld)
    std::printf("overdraw: %s: at most %.3f fragments a pixel mid-track\n", group.c_str(), most);
  return written > 0 ? 0 : 1;
}
