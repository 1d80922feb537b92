/*
 * Puts itself between SQLite and the platform's own file layer by registering a copy of the
 * default VFS with its open call replaced. Each file opened through it is a small wrapper followed
 * in memory by the real file, and the calls on it are passed on unless a fault code is set. The
 * codes are static, so they act on all files opened this way, including ones already open. Make
 * the object before the database is opened, and let it outlive every connection made through it.
 */
#pragma once
// An SQLite VFS over the default one that fails on demand the way a refused permission
// (open), a full disk (write) or a failing disk (read) does, for the store's tests.
#include <sqlite3.h>

#include <cstring>

namespace test_support {

class FaultVfs {
 public:
  // SQLite result codes the next calls give; 0 lets them through.
  static inline int failOpen = 0;
  // Also fails truncation; syncing, locks and shared memory still work.
  static inline int failWrite = 0;
  static inline int failRead = 0;

  // Becomes the default VFS for the life of the object.
  FaultVfs() {
    // Has to be looked up before registering, or the default found would be this object itself.
    real_ = sqlite3_vfs_find(nullptr);
    // The copy keeps the default's other calls, such as deleting files and looking paths up, so
    // only opening has to be replaced.
    vfs_ = *real_;
    vfs_.zName = "beeline-fault";
    // SQLite allocates this many bytes for each file, which leaves room for the real file right
    // behind the wrapper.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = &Open;
    vfs_.pAppData = this;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FaultVfs() {
    sqlite3_vfs_unregister(&vfs_);
    // Made the default again explicitly, since unregistering the current default does not promise
    // which VFS takes its place.
    sqlite3_vfs_register(real_, 1);
    failOpen = failWrite = failRead = 0;
  }
  // SQLite keeps the address of `vfs_`, so a copied object would not be the registered one.
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

 private:
  struct File {
    // Must stay first: SQLite hands back a sqlite3_file pointer, which is cast to File.
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    if (failOpen) return failOpen;
    auto* self = static_cast<FaultVfs*>(vfs->pAppData);
    auto* f = reinterpret_cast<File*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    // The real VFS is passed, not `vfs`, whose pAppData now points to this object instead of the
    // platform's data.
    int rc = self->real_->xOpen(self->real_, name, f->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set, so a file that did not open must leave it
    // null.
    f->base.pMethods = rc == SQLITE_OK && f->real->pMethods ? &kMethods : nullptr;
    return rc;
  }
  static int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
  static int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return failRead ? failRead : Real(f)->pMethods->xRead(Real(f), b, n, o);
  }
  static int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return failWrite ? failWrite : Real(f)->pMethods->xWrite(Real(f), b, n, o);
  }
  static int Truncate(sqlite3_file* f, sqlite3_int64 s) {
    return failWrite ? failWrite : Real(f)->pMethods->xTruncate(Real(f), s);
  }
  static int Sync(sqlite3_file* f, int fl) { return Real(f)->pMethods->xSync(Real(f), fl); }
  static int Size(sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
  static int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
  static int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
  static int Reserved(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
  static int Control(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
  static int Sector(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
  static int Device(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
  static int ShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p) {
    return Real(f)->pMethods->xShmMap(Real(f), i, s, e, p);
  }
  static int ShmLock(sqlite3_file* f, int o, int n, int fl) { return Real(f)->pMethods->xShmLock(Real(f), o, n, fl); }
  static void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
  static int ShmUnmap(sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); }
  // No memory mapping: every read goes through Read, so a failing disk shows.
  static int Fetch(sqlite3_file*, sqlite3_int64, int, void** p) {
    *p = nullptr;
    // Success with a null page tells SQLite that nothing is mapped, and it falls back to xRead.
    return SQLITE_OK;
  }
  static int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

  // Version 3 of the table is the one that has the shared-memory calls, which a write-ahead log
  // needs, and the two mapping calls. The entries go by position.
  static inline const sqlite3_io_methods kMethods = {
      3,       &Close,  &Read,    &Write,      &Truncate, &Sync,  &Size,  &Lock,   &Unlock, &Reserved,
      &Control, &Sector, &Device, &ShmMap,     &ShmLock,  &ShmBarrier, &ShmUnmap, &Fetch, &Unfetch};

  sqlite3_vfs* real_ = nullptr;
  sqlite3_vfs vfs_{};
};

}  // namespace test_support
