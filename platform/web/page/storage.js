// The writable folder in IndexedDB, and pictures leaving the app as downloads.
// One of the page's scripts (start.js says how they fit together).
"use strict";

// ---- The writable folder ---------------------------------------------------------------------
//
// The folder lives in memory (an IDBFS mount, which is MEMFS underneath) and is copied into
// IndexedDB in IDBFS's own layout (a database named after the folder, the store FILE_DATA, one
// record per path: timestamp, mode, contents), so pictures kept by earlier pages are found. The
// copying is done here rather than through FS.syncfs, whose IDBFS (Emscripten 3.1.6) never calls
// back when a transaction aborts (a full quota: every later sync would wait behind it for the
// rest of the visit), reads IndexedDB's list back before every write (too late on a page being
// unloaded), reports IndexedDB's errors as success and aborts the runtime without IndexedDB.
//
// Every page of the site (tabs, the installed app) has its own copy of the folder and writes into
// the one database, so a write is a reconciliation, never a plain copy: store() runs one
// readwrite transaction that lists what IndexedDB holds (paths and timestamps), brings in what
// other pages wrote or removed since this page last looked (where this page left that file
// alone), and writes what this page changed. IndexedDB runs readwrite transactions on one store
// one at a time, across pages, so nothing another page does can come between the listing and the
// writes; a Web Lock around the whole (where the browser has them) keeps the pages' syncs in
// turn. After a write the other pages are told (a BroadcastChannel) and reconcile in their turn,
// so their galleries and settings follow.
//
// - A photo this page numbered that another page stored under the same number meanwhile takes
//   the next number free in storage (photo and thumbnail together): no page's photo replaces
//   another's. Any other file this page changed is written as it is (it is the later write); one
//   it did not change is never written, so a stale copy never undoes another page's write.
// - A write that fails (the transaction aborts, or no answer within kAnswerMs) leaves its files
//   as not written: they stay on the page and the next store (the next save, the page hidden or
//   unloaded) writes them again. The first failure of a run is said once in the page's log.
// - A page going away (ts_web_leaving) writes at once, in the same task, without waiting its turn
//   for the lock or for a listing (runAtOnce): the browser lets the page go only after that
//   transaction, and would never run the rest.
// - Without IndexedDB (missing, refused, or a database that cannot be opened or read) the
//   folder lasts for the visit, nothing is written, and the page says so once.

Module.tsStorage = (function () {
  var kAnswerMs = 10000;  // an open or a transaction that says nothing for this long has failed
  var kTurn = "tattoo-studio-files";  // the Web Lock and the BroadcastChannel of the site's pages
  // A photo or thumbnail name as the game writes them (game/gallery/PhotoAlbum): exactly six
  // digits, 000001 to 999999. Other names (made by hand, by a sync tool) never take part in
  // numbering, as in the game, which neither shows nor counts them.
  var kPhotoName = /^(.*\/gallery\/photo-)(\d{6})(\.png|-thumb\.png)$/;
  var kLastNumber = 999999;
  var folder = "";
  var persistent = false;  // false: the folder lasts for the visit
  var db = null;
  var opening = null;      // call-backs waiting for the database to open
  var held = new Map();    // path -> timestamp (ms) of the entry IndexedDB holds, as far as known
  var syncs = new Set();   // reconciliations not yet settled
  var again = false;       // a store came while one was under way: one more follows it
  var failing = false;     // the last write failed: a further failure says nothing
  var waiters = [];
  var channel = null;

  function indexedDb() {
    try {
      return window.indexedDB || null;
    } catch (err) {
      return null;  // storage blocked: reading the property throws a SecurityError
    }
  }

  function describe(err) {
    if (!err) return "no reason given";
    return err.name || err.message || String(err);
  }

  // Every file and folder below the writable folder, by path, with its modification time in ms.
  function localEntries() {
    var local = new Map();
    IDBFS.getLocalSet({ mountpoint: folder }, function (err, set) {
      if (err) return;
      Object.keys(set.entries).forEach(function (p) {
        local.set(p, set.entries[p].timestamp.getTime());
      });
    });
    return local;
  }

  function unchanged() {
    var local = localEntries();
    if (local.size !== held.size) return false;
    var same = true;
    local.forEach(function (ms, p) { if (held.get(p) !== ms) same = false; });
    return same;
  }

  function notifyIfSettled() {
    if (syncs.size > 0 || opening || again) return;
    var clean = persistent && unchanged();
    var w = waiters;
    waiters = [];
    w.forEach(function (f) { f(clean); });
  }

  function failed(why) {
    if (!failing) {
      Module.tsSay("storage: a picture could not be written to the browser's storage (" + why +
                   "); it is kept for this visit and written again at the next save");
    }
    failing = true;
  }

  // The number of a photo's or thumbnail's path as the game names them, or 0.
  function photoNumber(p) {
    var m = kPhotoName.exec(p);
    if (!m) return 0;
    var n = Number(m[2]);
    if (!(n >= 1 && n <= kLastNumber) || String(n).padStart(6, "0") !== m[2]) return 0;
    return n;
  }
  function photoPath(m, n) { return m[1] + String(n).padStart(6, "0") + m[3]; }

  // This page's new photos whose number another page has stored meanwhile move, photo and
  // thumbnail together, to the numbers after every number in storage or on the page. Whether
  // any moved.
  function renumber(local, stored) {
    var last = 0;
    stored.forEach(function (ms, p) { last = Math.max(last, photoNumber(p)); });
    local.forEach(function (ms, p) { last = Math.max(last, photoNumber(p)); });
    var taken = new Map();  // number here -> the number it moves to
    local.forEach(function (ms, p) {
      var n = photoNumber(p);
      if (n && !held.has(p) && stored.has(p) && !taken.has(n) && last < kLastNumber)
        taken.set(n, ++last);
    });
    local.forEach(function (ms, p) {
      var n = photoNumber(p);
      if (!n || !taken.has(n) || held.has(p)) return;
      var moved = photoPath(kPhotoName.exec(p), taken.get(n));
      FS.rename(p, moved);
      local.delete(p);
      local.set(moved, ms);
    });
    return taken.size > 0;
  }

  // ---- Keepsakes the browser may clear
  //
  // A browser short of disk may clear a site's storage, keepsakes and all, unless it granted the
  // site persistence (navigator.storage.persist; docs/web.md says what each browser does). The
  // page asks when the first photo is in IndexedDB, and at the start of an installed app; the
  // answer is said once and the grown-ups' settings show it. A cookie (which clearing storage
  // for want of disk leaves) notes that keepsakes were kept, so that a start that finds none
  // says that the browser cleared them.
  var persisted = false;
  var askedToPersist = false;
  var kKeptCookie = "tattoo-studio-keepsakes=1";
  function askToPersist() {
    if (askedToPersist || persisted) return;
    askedToPersist = true;
    var storage = navigator.storage;
    if (!storage || !storage.persist) {
      return Module.tsSay("keepsakes: this browser cannot be asked to keep them; the browser " +
                          "may clear them when short of disk (take them out from the gallery)");
    }
    storage.persist().then(function (granted) {
      persisted = !!granted;
      window.tattooStudio.persistence = persisted ? "granted" : "refused";
      Module.tsSay(persisted ? "keepsakes: the browser keeps them until they are removed"
                             : "keepsakes: the browser may clear them when short of disk (take " +
                                   "them out from the gallery)");
    }, function () {});
  }
  function keptPhoto(paths) {
    if (!paths.some(function (p) { return photoNumber(p) > 0; })) return;
    try {
      document.cookie = kKeptCookie + "; max-age=315360000; path=/; SameSite=Strict";
    } catch (err) {
      // cookies refused: nothing is noted
    }
    askToPersist();
  }
  function checkPersistence() {
    var storage = navigator.storage;
    var installed = false;
    try {
      installed = window.matchMedia("(display-mode: standalone)").matches ||
                  navigator.standalone === true;
    } catch (err) { /* no media queries */ }
    var hasPhotos = false;
    held.forEach(function (ms, p) { if (photoNumber(p)) hasPhotos = true; });
    var noted = false;
    try { noted = document.cookie.split("; ").indexOf(kKeptCookie) >= 0; } catch (err) { /* none */ }
    if (noted && !hasPhotos) {
      window.tattooStudio.keepsakesCleared = true;
      Module.tsSay("keepsakes: the photos kept here before are gone: the browser's storage was " +
                   "cleared");
    }
    if (!storage || !storage.persisted) return;
    storage.persisted().then(function (v) {
      persisted = !!v;
      window.tattooStudio.persistence = persisted ? "granted" : null;
      if (!persisted && (installed || hasPhotos)) askToPersist();
    }, function () {});
  }

  // Runs change(), which brings in or takes out `p`, leaving the time of the folder that holds
  // it as it was: what came from IndexedDB is no change of this page's to write back (the
  // folder's own entry comes in from the other page too, where it changed).
  function keepingFolderTime(p, change) {
    var parent = p.slice(0, p.lastIndexOf("/"));
    var time = null;
    try { if (parent !== folder) time = FS.stat(parent).mtime; } catch (err) { /* not there yet */ }
    change();
    try { if (time) FS.utime(parent, time, time); } catch (err) { /* gone */ }
  }

  // Brings the folder and IndexedDB together inside a readwrite transaction on `files`, once
  // its listing `stored` (path -> ms) is read; `write` collects what it did, for settle.
  function reconcile(files, stored, write) {
    var prefix = folder + "/";
    var local = localEntries();
    if (renumber(local, stored)) write.filesChanged = true;
    stored.forEach(function (ms, p) {
      if (p.indexOf(prefix) !== 0 || held.get(p) === ms) return;
      var l = local.get(p);
      // Changed here too: this page's is the later write (below). Removed here but written
      // again elsewhere since: the other page's write stands.
      if (l !== undefined && l !== held.get(p)) return;
      write.pulls.push(p);
    });
    held.forEach(function (h, p) {
      if (stored.has(p) || local.get(p) !== h) return;
      write.gone.push(p);  // removed by another page, and left alone here
    });
    local.forEach(function (ms, p) {
      if (held.get(p) === ms || write.pulls.indexOf(p) >= 0) return;
      write.puts.set(p, ms);
    });
    held.forEach(function (h, p) {
      if (local.has(p) || stored.get(p) !== h) return;
      write.removes.push(p);  // removed here, and as this page last saw it there
    });
    // Folders before what they hold when bringing in; the other way round when taking out.
    // A file the game writes while the entry is on its way is the newer one: it stays.
    write.pulls.sort().forEach(function (p) {
      var before = local.get(p);
      files.get(p).onsuccess = function (e) {
        var entry = e.target.result;
        if (!entry || !(entry.timestamp instanceof Date)) return;
        if (localEntries().get(p) !== before) return;
        keepingFolderTime(p, function () {
          IDBFS.storeLocalEntry(p, entry, function (err) {
            if (err) return;
            held.set(p, entry.timestamp.getTime());
            if (FS.isFile(entry.mode)) write.filesChanged = true;
          });
        });
      };
    });
    write.gone.sort().reverse().forEach(function (p) {
      var file = false;
      try { file = FS.isFile(FS.stat(p).mode); } catch (err) { /* gone already */ }
      keepingFolderTime(p, function () {
        IDBFS.removeLocalEntry(p, function (err) { if (!err && file) write.filesChanged = true; });
      });
    });
    Array.from(write.puts.keys()).sort().forEach(function (p) {
      IDBFS.loadLocalEntry(p, function (err, entry) {
        if (err) throw err;
        files.put(entry, p);
      });
    });
    write.removes.slice().sort().reverse().forEach(function (p) { files.delete(p); });
  }

  // A reconciliation is over: ok, or failed for `why`; `stalled` when it never answered.
  function settle(write, ok, why, stalled) {
    if (write.settled) return;
    write.settled = true;
    clearTimeout(write.timer);
    syncs.delete(write);
    if (write.release) write.release();
    if (ok) {
      write.puts.forEach(function (ms, p) { held.set(p, ms); });
      write.removes.forEach(function (p) { held.delete(p); });
      write.gone.forEach(function (p) { held.delete(p); });
      failing = false;
      keptPhoto(Array.from(write.puts.keys()));
      if ((write.puts.size > 0 || write.removes.length > 0) && channel) {
        try { channel.postMessage("changed"); } catch (err) { /* a closing page */ }
      }
    } else if (!write.givenUp) {
      // A connection that stopped answering is dropped: the next write opens a new one.
      if (stalled && write.db === db) {
        try { db.close(); } catch (err) { /* closed already */ }
        db = null;
      }
      failed(why);
    }
    // The game learns of files that came or went under it (its gallery, its settings).
    if (write.filesChanged) Module._ts_web_folder_changed();
    if (again && syncs.size === 0) {
      again = false;
      store();
    }
    notifyIfSettled();
  }

  function run(write) {
    var tx;
    try {
      tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
      write.tx = tx;
      tx.oncomplete = function () { settle(write, true); };
      tx.onabort = function () { settle(write, false, describe(tx.error)); };
      var files = tx.objectStore(IDBFS.DB_STORE_NAME);
      var stored = new Map();
      files.index("timestamp").openKeyCursor().onsuccess = function (e) {
        var cursor = e.target.result;
        if (cursor) {
          stored.set(cursor.primaryKey, cursor.key.getTime());
          cursor.continue();
          return;
        }
        try {
          reconcile(files, stored, write);
        } catch (err) {
          try { tx.abort(); } catch (e2) { /* aborted already */ }
        }
      };
    } catch (err) {
      if (tx) {
        try { tx.abort(); } catch (e) { /* aborted already */ }
      } else {
        db = null;  // the connection is closing or closed: the next write opens a new one
      }
      settle(write, false, describe(err));
      return;
    }
    write.timer = setTimeout(function () {
      settle(write, false, "no answer from IndexedDB", true);
    }, kAnswerMs);
  }

  // The write of a page going away: made whole in this task, for the browser may run nothing
  // of the page after it (no listing to wait for). What changed here is written; a new photo
  // goes in only where its number is free (add, not put: a taken number is refused, and the
  // photo stays on the page for the next reconciliation, if the page lives on).
  function runAtOnce(write) {
    var tx;
    try {
      tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
      tx.oncomplete = function () { settle(write, true); };
      tx.onabort = function () { settle(write, false, describe(tx.error)); };
      var files = tx.objectStore(IDBFS.DB_STORE_NAME);
      var local = localEntries();
      local.forEach(function (ms, p) { if (held.get(p) !== ms) write.puts.set(p, ms); });
      held.forEach(function (h, p) { if (!local.has(p)) write.removes.push(p); });
      Array.from(write.puts.keys()).sort().forEach(function (p) {
        IDBFS.loadLocalEntry(p, function (err, entry) {
          if (err) throw err;
          if (!photoNumber(p) || held.has(p)) return files.put(entry, p);
          files.add(entry, p).onerror = function (e) {
            e.preventDefault();
            write.puts.delete(p);
          };
        });
      });
      write.removes.slice().sort().reverse().forEach(function (p) { files.delete(p); });
      if (tx.commit) tx.commit();
    } catch (err) {
      if (tx) {
        try { tx.abort(); } catch (e) { /* aborted already */ }
      } else {
        db = null;
      }
      settle(write, false, describe(err));
      return;
    }
    write.timer = setTimeout(function () {
      settle(write, false, "no answer from IndexedDB", true);
    }, kAnswerMs);
  }

  function store(leaving) {
    if (!persistent) return;
    if (!db) {
      if (opening) { opening.push(function () { store(leaving); }); return; }
      opening = [function () { store(leaving); }];
      open(function (d, why) {
        var next = opening;
        opening = null;
        if (!d) {
          failed(why);
          notifyIfSettled();
          return;
        }
        db = d;
        next.forEach(function (f) { f(); });
        notifyIfSettled();
      });
      return;
    }
    if (syncs.size > 0 && !leaving) {
      again = true;
      return;
    }
    // A page going away: a reconciliation under way would hold the store ahead of the leaving
    // write and be cut off with the page, taking the leaving write with it. It is given up (the
    // leaving write covers what it would have written).
    if (leaving) {
      syncs.forEach(function (w) {
        if (!w.tx) return;
        w.givenUp = true;
        try { w.tx.abort(); } catch (err) { /* over already */ }
      });
    }
    var write = { puts: new Map(), removes: [], pulls: [], gone: [], filesChanged: false,
                  db: db, tx: null, givenUp: false, settled: false, timer: 0, release: null };
    syncs.add(write);
    if (leaving) return runAtOnce(write);
    var locks = navigator.locks;
    if (!locks) return run(write);
    locks.request(kTurn, function () {
      if (write.settled) return undefined;
      return new Promise(function (release) {
        write.release = release;
        if (!db) return settle(write, false, "the connection closed");
        write.db = db;
        run(write);
      });
    }).catch(function (err) { settle(write, false, describe(err)); });
  }

  // Opens the folder's database, making its store as IDBFS does; done(database or null, why).
  function open(done) {
    var finished = false;
    var timer = 0;
    function finish(d, why) {
      if (finished) {
        if (d) d.close();  // an answer after the time-out: nobody wants it any more
        return;
      }
      finished = true;
      clearTimeout(timer);
      done(d, why);
    }
    var idb = indexedDb();
    if (!idb) return finish(null, "no IndexedDB");
    var req;
    try {
      req = idb.open(folder, IDBFS.DB_VERSION);
    } catch (err) {
      return finish(null, describe(err));
    }
    req.onupgradeneeded = function () {
      var d = req.result;
      var files = d.objectStoreNames.contains(IDBFS.DB_STORE_NAME)
                      ? req.transaction.objectStore(IDBFS.DB_STORE_NAME)
                      : d.createObjectStore(IDBFS.DB_STORE_NAME);
      if (!files.indexNames.contains("timestamp"))
        files.createIndex("timestamp", "timestamp", { unique: false });
    };
    req.onsuccess = function () {
      var d = req.result;
      // Another page upgrading the database, or the browser clearing the site's data: let go,
      // and open again at the next write.
      d.onversionchange = function () { d.close(); if (db === d) db = null; };
      d.onclose = function () { if (db === d) db = null; };
      finish(d);
    };
    req.onerror = function (e) {
      e.preventDefault();
      finish(null, describe(req.error));
    };
    timer = setTimeout(function () { finish(null, "no answer from IndexedDB"); }, kAnswerMs);
  }

  // Reads every record of the database into the folder; done(ok, why).
  function load(d, done) {
    var finished = false;
    var timer = 0;
    var records = [];
    function finish(ok, why) {
      if (finished) return;
      finished = true;
      clearTimeout(timer);
      if (ok) {
        var prefix = folder + "/";
        records.sort(function (a, b) { return a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0; });
        records.forEach(function (r) {
          var p = r[0], entry = r[1];
          if (typeof p !== "string" || p.indexOf(prefix) !== 0 || !entry ||
              !(entry.timestamp instanceof Date))
            return;  // not one of this folder's entries: left alone
          IDBFS.storeLocalEntry(p, entry, function (err) {
            if (!err) held.set(p, entry.timestamp.getTime());
          });
        });
      }
      done(ok, why);
    }
    try {
      var tx = d.transaction([IDBFS.DB_STORE_NAME], "readonly");
      tx.objectStore(IDBFS.DB_STORE_NAME).openCursor().onsuccess = function (e) {
        var cursor = e.target.result;
        if (!cursor) return;
        records.push([cursor.key, cursor.value]);
        cursor.continue();
      };
      tx.oncomplete = function () { finish(true); };
      tx.onabort = function () { finish(false, describe(tx.error)); };
    } catch (err) {
      return finish(false, describe(err));
    }
    timer = setTimeout(function () { finish(false, "no answer from IndexedDB"); }, kAnswerMs);
  }

  return {
    // Mounts the folder and reads it back from IndexedDB, then calls ready (also when there is no
    // IndexedDB: the folder then lasts for the visit).
    mount: function (path, ready) {
      folder = path;
      FS.mkdir(folder);
      FS.mount(IDBFS, {}, folder);
      function visitOnly(why) {
        Module.tsSay("storage: the browser keeps no files for the game (" + why +
                     "); pictures last for this visit only");
        setTimeout(ready, 0);  // never inside main(), which mounts the folder
      }
      open(function (d, why) {
        if (!d) return visitOnly(why);
        load(d, function (ok, why2) {
          if (!ok) {
            d.close();
            return visitOnly(why2);
          }
          db = d;
          persistent = true;
          checkPersistence();
          // Another page wrote: its files come in at the next reconciliation, now.
          if (window.BroadcastChannel) {
            channel = new BroadcastChannel(kTurn);
            channel.onmessage = function () { store(); };
          }
          ready();
        });
      });
    },
    // Brings the folder and IndexedDB together (above): after every file the game writes, when
    // another page wrote, and as the page goes into the background or away (leaving: at once).
    store: store,
    // Whether the browser granted the site persistence: the keepsakes stay until removed.
    persisted: function () { return persisted; },
    // Resolves once every write made so far has settled: true when the whole folder is in
    // IndexedDB, false when something is not (a failed write, or storage for the visit only).
    idle: function () {
      return new Promise(function (resolve) {
        waiters.push(resolve);
        notifyIfSettled();
      });
    },
  };
})();

// ---- Pictures leaving the app ----------------------------------------------------------------

// Offers a file of the virtual file system as a download named `name` (a PNG); false when the
// file cannot be read. The object URL is revoked a little later rather than at once: some
// browsers start reading it only after the click has returned.
Module.tsDownload = function (path, name) {
  var bytes;
  try { bytes = FS.readFile(path); } catch (err) { return false; }
  var url = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
  var a = document.createElement("a");
  a.href = url;
  a.download = name;
  a.style.display = "none";
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
  return true;
};
