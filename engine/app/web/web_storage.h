#pragma once
#include <filesystem>

namespace engine::web {

// The data folder in a browser: an in-memory file system backed by IndexedDB. Mount loads
// the stored files and calls `ready` once they are there (the game must not start before:
// it would read an empty folder). Every file written through WriteFileAtomically, and the
// folder every two seconds, is then synced back; the page reads the progress from
// Module.beelineStorage = {writes, synced} and a write counts as saved once synced has
// caught up with it.
void MountPersistentFolder(const std::filesystem::path& folder, void (*ready)());
// Starts a sync now (the page going hidden or away).
void SyncNow();

}  // namespace engine::web
