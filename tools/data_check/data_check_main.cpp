// data_check DIR
// Looks at a data folder the way the next start of the game would, after a crash or a
// kill: every save file must read as a save of its authored asset, no file may have been
// put aside as damaged, and the analytics store must pass SQLite's integrity check.
// Prints one line, "ok <entry>=<value> ..." with the main save's entries (and how many
// temporary files an interrupted save left), or "damaged: <why>".
// Exit status: 0 ok, 1 damaged, 2 usage.
#include <cstdio>
#include <filesystem>
#include <string>

#include <sqlite3.h>

#include "engine/platform/files.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"
#include "game/save/save_file.h"
#include "game/save/save_object.h"

namespace fs = std::filesystem;

namespace {
int Damaged(const std::string& why) {
  std::printf("damaged: %s\n", why.c_str());
  return 1;
}

// "ok" or what SQLite's integrity check says; a missing store is fine (nothing recorded yet).
std::string StoreIntegrity(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return "ok";
  sqlite3* db = nullptr;
  // Read-write, as the game opens it: a store left with a write-ahead log is recovered.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::string why = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return why;
  }
  sqlite3_busy_timeout(db, 2000);
  std::string result;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      if (!result.empty()) result += "; ";
      result += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
  } else {
    result = sqlite3_errmsg(db);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: data_check DIR\n");
    return 2;
  }
  engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
  const fs::path dir = argv[1];
  std::string line = "ok";
  int temporary = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir / "Saves", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find(".damaged") != std::string::npos) return Damaged(name + " was put aside as damaged");
    if (it->path().extension() != ".save") {
      ++temporary;  // what a save cut short leaves behind
      continue;
    }
    const std::string stem = it->path().stem().string();
    auto asset = engine::Resources::Load<Base::SaveObject>("SaveAssets/" + stem);
    if (!asset) continue;  // a save of another build; the game leaves it alone
    Base::SaveObject save;
    save.SaveName = asset->SaveName;
    save.SaveCluster = asset->SaveCluster;
    auto bytes = engine::ReadFileBounded(it->path(), Base::SaveFile::kMaxFileBytes);
    if (!bytes) return Damaged(name + ": " + bytes.error().message);
    if (auto bad = Base::SaveFile::Apply(*bytes, save)) return Damaged(name + ": " + *bad);
    if (stem == "MainSave")
      for (const auto& entry : save.SaveCluster) line += " " + entry.Name + "=" + entry.Value;
  }
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->path().filename().string().find(".tmp") != std::string::npos) ++temporary;
  const std::string integrity = StoreIntegrity(dir / "analytics.db");
  if (integrity != "ok") return Damaged("analytics.db: " + integrity);
  std::printf("%s temporary=%d\n", line.c_str(), temporary);
  return 0;
}
