#pragma once
#include <filesystem>
#include <string>

namespace engine::web {

// The data folder in a browser: an in-memory folder whose files are kept in IndexedDB
// (web_storage.js). Mount loads the stored files and calls `ready` once they are there (the
// game must not start before: it would read an empty folder), with an empty line when this
// page keeps the folder, or the one line, shown on the page too, saying why it keeps
// nothing: the game is open in another tab (the first tab holds the folder), the browser
// offers no IndexedDB, or the stored files cannot be read. A kept folder stores what the
// page changed (never the files it did not touch) after every WriteFileAtomically and every
// two seconds; a store the browser refuses (its quota) is said once on the page.
void MountPersistentFolder(const std::filesystem::path& folder, void (*ready)(const std::string& problem));
// Starts a store of what changed now (the page going hidden or away).
void SyncNow();

}  // namespace engine::web
