#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/result.h"

// The beeline command line.
struct AppOptions {
  bool help = false;
  bool version = false;
  bool headless = false;
  int frames = -1;  // -1: run until quit (windowed) or 600 frames (headless)
  std::uint32_t seed = 1;
  std::string dataDir;
  int windowWidth = 540;
  int windowHeight = 960;
  std::string screenshot;
  bool pressStart = false;
  bool autopilot = false;
  int levels = 1;
  float skill = 1.0f;  // --skill: how well the autopilot plays, 0 to 1
  bool analyticsDump = false;
  bool verbose = false;
  std::string record;  // --record FILE
  std::string replay;  // --replay FILE
  bool trace = false;  // print states and analytics events (always so headless)
  std::string analyticsUrl;  // --analytics-url URL: the collector the events go to
};

// Parses argv; on bad input gives the reason in one line.
engine::Result<AppOptions> ParseOptions(const std::vector<std::string>& args);
std::string UsageText();
