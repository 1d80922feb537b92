#include "engine/app/web/web_storage.h"

#include <emscripten.h>

#include "engine/platform/files.h"

namespace engine::web {
namespace {
void (*g_ready)() = nullptr;

// One sync at a time; a write during a sync asks for another one after it, so the last
// write always reaches IndexedDB.
EM_JS(void, SyncToIndexedDb, (), {
  var s = Module.beelineStorage;
  if (s.busy) {
    s.again = true;
    return;
  }
  s.busy = true;
  var upTo = s.writes;
  FS.syncfs(false, function(err) {
    s.busy = false;
    if (err) console.warn('beeline: saving to IndexedDB failed: ' + err);
    else if (upTo > s.synced) s.synced = upTo;
    if (s.again) {
      s.again = false;
      Module._beeline_sync_now();
    }
  });
});

EM_JS(void, CountWrite, (), { Module.beelineStorage.writes++; });

EM_JS(void, MountIndexedDb, (const char* folder), {
  var dir = UTF8ToString(folder);
  Module.beelineStorage = {writes: 0, synced: 0, busy: false, again: false, loaded: false};
  try {
    FS.mkdir(dir);
  } catch (e) {
  }
  FS.mount(IDBFS, {}, dir);
  FS.syncfs(true, function(err) {
    if (err) console.warn('beeline: cannot read the stored files: ' + err);
    Module.beelineStorage.loaded = true;
    Module._beeline_storage_loaded();
  });
  // SQLite writes its own files: they reach IndexedDB with the next of these.
  setInterval(function() {
    Module.beelineStorage.writes++;
    Module._beeline_sync_now();
  }, 2000);
});
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void beeline_storage_loaded() {
  if (g_ready) g_ready();
}

extern "C" EMSCRIPTEN_KEEPALIVE void beeline_sync_now() { SyncToIndexedDb(); }

void SyncNow() { SyncToIndexedDb(); }

void MountPersistentFolder(const std::filesystem::path& folder, void (*ready)()) {
  g_ready = ready;
  SetFileWrittenObserver([](const std::filesystem::path&) {
    CountWrite();
    SyncToIndexedDb();
  });
  MountIndexedDb(folder.c_str());
}

}  // namespace engine::web
