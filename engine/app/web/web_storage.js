// The browser's data folder: a folder of the in-memory file system whose files are kept in
// IndexedDB. The records are the ones emscripten's IDBFS keeps (database named after the
// folder, version 21, store FILE_DATA keyed by the file's path, {timestamp, mode, contents}),
// so a folder stored by an earlier build reads the same.
//
// One tab keeps the folder: the first to take the Web Lock below holds it until it goes
// away. Any other tab reads the stored files and plays without saving. The holder writes
// back only what it changed itself (a file written or removed since it was loaded or last
// stored), never the whole folder, so files it does not know of are left as they are.
//
// Module.beelineStorage is the state the page and its tests read: {writes, synced} (a write
// counts as stored once synced has caught up with it), `state` ('loading', 'kept',
// 'elsewhere', 'none', 'unreadable') and `refused` (why the browser last refused a write,
// empty while it stores them).
var BeelineStorage = (function () {
  var DB_VERSION = 21;
  var STORE = 'FILE_DATA';
  var LOCK = 'beeline-data-folder';
  var LOCK_WAIT_MS = 3000;
  var folder = '';
  var db = null;
  var known = {};  // path -> mtime (ms) of what the store holds from this tab's point of view
  var dirty = {};  // paths written since their last store, whatever their mtime says
  var s = { writes: 0, synced: 0, busy: false, again: false, loaded: false, state: 'loading', refused: '' };

  function describe(e) {
    if (!e) return 'unknown error';
    return e.name ? e.name + (e.message ? ': ' + e.message : '') : String(e);
  }

  function notice(text) {
    if (typeof Module.showNotice === 'function') Module.showNotice('storage', text);
  }

  function factory() {
    try {
      if (typeof indexedDB !== 'undefined' && indexedDB) return indexedDB;
    } catch (e) {
      // a page the browser denies storage throws on the name itself
    }
    return null;
  }

  // Calls then(true) once this tab holds the folder's lock, then(false) when another tab
  // still holds it after a short wait (a reload waits here for the page it replaces to let
  // go). Without Web Locks (an old browser) there is no telling: the tab keeps the folder.
  function claim(then) {
    var locks = typeof navigator !== 'undefined' ? navigator.locks : null;
    if (!locks || typeof locks.request !== 'function') return then(true);
    var answered = false;
    function answer(held) {
      if (answered) return;
      answered = true;
      then(held);
    }
    var options = {};
    var timer = 0;
    if (typeof AbortController === 'function') {
      var abort = new AbortController();
      options.signal = abort.signal;
      timer = setTimeout(function () { abort.abort(); }, LOCK_WAIT_MS);
    } else {
      options.ifAvailable = true;
    }
    try {
      locks.request(LOCK, options, function (lock) {
        clearTimeout(timer);
        answer(!!lock);
        if (lock) return new Promise(function () {});  // held as long as the page lives
      }).catch(function (e) { answer(!(e && e.name === 'AbortError')); });
    } catch (e) {
      answer(true);
    }
  }

  function openStore(then) {
    var idb = factory();
    if (!idb) return then('no IndexedDB');
    var req;
    try {
      req = idb.open(folder, DB_VERSION);
    } catch (e) {
      return then(describe(e));
    }
    req.onupgradeneeded = function () {
      var d = req.result;
      var store = d.objectStoreNames.contains(STORE) ? req.transaction.objectStore(STORE) : d.createObjectStore(STORE);
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    req.onsuccess = function () { then(null, req.result); };
    req.onerror = function (e) {
      e.preventDefault();
      then(describe(req.error));
    };
  }

  // Every file and folder under the data folder: path -> {ms, mode}.
  function localFiles() {
    var out = {};
    var check = [folder];
    while (check.length) {
      var dir = check.pop();
      FS.readdir(dir).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var path = dir + '/' + name;
        var st = FS.stat(path);
        if (FS.isDir(st.mode)) check.push(path);
        if (FS.isDir(st.mode) || FS.isFile(st.mode)) out[path] = { ms: st.mtime.getTime(), mode: st.mode };
      });
    }
    return out;
  }

  function inFolder(path) {
    return typeof path === 'string' && path.indexOf(folder + '/') === 0 && path.split('/').indexOf('..') < 0;
  }

  // The stored records into the in-memory folder, folders before the files in them.
  function load(then) {
    var records = {};
    var t;
    try {
      t = db.transaction([STORE], 'readonly');
      var cursor = t.objectStore(STORE).openCursor();
      cursor.onsuccess = function () {
        var c = cursor.result;
        if (!c) return;
        if (inFolder(c.key) && c.value && c.value.timestamp instanceof Date) records[c.key] = c.value;
        c.continue();
      };
    } catch (e) {
      return then(describe(e));
    }
    t.oncomplete = function () {
      try {
        Object.keys(records).sort().forEach(function (path) {
          var r = records[path];
          if (FS.isDir(r.mode)) {
            FS.mkdirTree(path, r.mode);
          } else if (FS.isFile(r.mode) && r.contents) {
            FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
            FS.writeFile(path, r.contents, { canOwn: true });
            FS.chmod(path, r.mode);
          } else {
            return;
          }
          FS.utime(path, r.timestamp.getTime(), r.timestamp.getTime());
        });
        // What the folder holds now is what the store holds: the baseline of "changed".
        var now = localFiles();
        Object.keys(now).forEach(function (p) { known[p] = now[p].ms; });
      } catch (e) {
        return then(describe(e));
      }
      then(null);
    };
    t.onabort = function () { then(describe(t.error)); };
  }

  function refused(why) {
    if (s.refused) return;  // said once, not at every attempt
    s.refused = why;
    console.warn('beeline: the browser refused to store the progress (' + why + ')');
    notice('The browser refused to store the game (' + why + '): progress is not kept.');
  }

  function stored() {
    if (!s.refused) return;
    s.refused = '';
    notice('');
  }

  function after() {
    if (!s.again) return;
    s.again = false;
    sync();
  }

  // Stores what this tab changed since the last store: one transaction, so the store
  // holds all of a sync or none of it.
  function sync() {
    if (s.state !== 'kept') return;
    if (s.busy) {
      s.again = true;
      return;
    }
    var upTo = s.writes;
    var local, put = [], del = [];
    try {
      local = localFiles();
    } catch (e) {
      refused(describe(e));
      return;
    }
    Object.keys(local).forEach(function (p) { if (dirty[p] || known[p] !== local[p].ms) put.push(p); });
    Object.keys(known).forEach(function (p) { if (!local[p]) del.push(p); });
    if (!put.length && !del.length) {
      if (upTo > s.synced) s.synced = upTo;
      return;
    }
    s.busy = true;
    var pushed = {};
    var t;
    try {
      t = db.transaction([STORE], 'readwrite');
      var store = t.objectStore(STORE);
      put.sort().forEach(function (p) {
        var entry = { timestamp: new Date(local[p].ms), mode: local[p].mode };
        if (FS.isFile(local[p].mode)) entry.contents = MEMFS.getFileDataAsTypedArray(FS.lookupPath(p).node);
        store.put(entry, p);  // copies the contents now
        pushed[p] = local[p].ms;
        delete dirty[p];
      });
      del.sort().reverse().forEach(function (p) { store.delete(p); });
      // Committed now rather than when the page next idles: the page may be going away.
      if (typeof t.commit === 'function') t.commit();
    } catch (e) {
      Object.keys(pushed).forEach(function (p) { dirty[p] = true; });
      try {
        if (t) t.abort();
      } catch (ignored) {
      }
      s.busy = false;
      refused(describe(e));
      return;
    }
    t.oncomplete = function () {
      s.busy = false;
      Object.keys(pushed).forEach(function (p) { known[p] = pushed[p]; });
      del.forEach(function (p) { delete known[p]; });
      if (upTo > s.synced) s.synced = upTo;
      stored();
      after();
    };
    t.onabort = function () {
      s.busy = false;
      Object.keys(pushed).forEach(function (p) { dirty[p] = true; });
      refused(describe(t.error));
      after();
    };
  }

  var lines = {
    elsewhere: 'Beeline is open in another tab: this one plays without saving',
    none: 'This browser keeps no storage for the page: the game plays, but progress is not kept',
    unreadable: 'The stored progress cannot be read: the game plays, but keeps nothing in this run',
  };

  // Loads the stored files into `dir`, then calls ready(problem): an empty line when this
  // tab keeps the folder, else the one line (also shown on the page) saying why it keeps
  // nothing.
  function mount(dir, ready) {
    folder = dir;
    Module.beelineStorage = s;
    try {
      FS.mkdir(dir);
    } catch (e) {
      // there already
    }
    function finish(state, detail) {
      s.state = state;
      s.loaded = true;
      var line = lines[state] || '';
      if (line) notice(line + '.');
      if (state === 'kept') setInterval(function () {
        // SQLite writes its own files: they reach the store with the next of these.
        s.writes++;
        sync();
      }, 2000);
      ready(line && detail ? line + ' (' + detail + ')' : line);
    }
    if (!factory()) return finish('none', 'no IndexedDB');
    claim(function (held) {
      openStore(function (err, opened) {
        if (err) return finish('none', err);
        db = opened;
        load(function (err) {
          if (err) return finish('unreadable', err);
          finish(held ? 'kept' : 'elsewhere', '');
        });
      });
    });
  }

  function written(path) {
    dirty[path] = true;
    s.writes++;
    sync();
  }

  return { mount: mount, sync: sync, written: written };
})();
