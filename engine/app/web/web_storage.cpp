/*
 * Joins the engine's file writes to the page's JavaScript store and brings the store's one answer
 * back to C++. Once mounted, each written path is passed on through the file observer, while
 * SyncNow asks for a store at once.
 */
#include "engine/app/web/web_storage.h"

#include <emscripten.h>

#include <string>

#include "engine/platform/files.h"

// The storage itself is JavaScript (web_storage.js, linked in before the program): these
// are its doors.
namespace engine::web {
namespace {
void (*g_ready)(const std::string& problem) = nullptr;

EM_JS(void, MountStore, (const char* folder), {
  BeelineStorage.mount(UTF8ToString(folder), function(problem) {
    // The text lives on the program's heap only for this call; beeline_storage_loaded copies it
    // into a string.
    var text = allocateUTF8(problem);
    Module._beeline_storage_loaded(text);
    _free(text);
  });
});

EM_JS(void, MarkWritten, (const char* path), { BeelineStorage.written(UTF8ToString(path)); });

EM_JS(void, SyncStore, (), { BeelineStorage.sync(); });
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void beeline_storage_loaded(const char* problem) {
  if (g_ready) g_ready(problem ? problem : "");
}

void SyncNow() { SyncStore(); }

void MountPersistentFolder(const std::filesystem::path& folder, void (*ready)(const std::string& problem)) {
  // Kept before the mount starts, so the answer finds its callback however soon it comes.
  g_ready = ready;
  SetFileWrittenObserver([](const std::filesystem::path& file) { MarkWritten(file.c_str()); });
  MountStore(folder.c_str());
}

}  // namespace engine::web
