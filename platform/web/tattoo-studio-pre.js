// The page side of the web host, placed ahead of Emscripten's output (--pre-js): the
// window.tattooStudio automation function, input from the canvas, the writable folder in
// IndexedDB, pictures leaving as downloads and the Web Audio state behind WebAudioBackend. What
// goes wrong is said in the page's log (window.tattooStudio.log, and a console warning), never
// as a console error: the browser tests treat any console error as a failure.
"use strict";

var tsFirstFrameResolve;
var tsFirstFrame = new Promise(function (resolve) { tsFirstFrameResolve = resolve; });

// ---- The automation function -----------------------------------------------------------------

window.tattooStudio = {
  // Resolves to the driver's one-line answer (docs/automation.md). From the first command on,
  // commands hold the game's clock (see release).
  command: function (line) {
    return tsFirstFrame.then(function () {
      return Module.ccall("ts_web_command", "string", ["string"], [String(line)]);
    });
  },
  // Gives the clock back to real time after commands held it.
  release: function () {
    return tsFirstFrame.then(function () { Module._ts_web_release_clock(); });
  },
  // Resolves once the first frame is on the canvas.
  firstFrame: tsFirstFrame,
  // Milliseconds from the start of navigation to the first frame on the canvas.
  firstFrameMs: null,
  // The writable folder's files, and one of them as bytes.
  files: function () {
    return FS.readdir(Module.tsWritable).filter(function (n) { return n !== "." && n !== ".."; });
  },
  readFile: function (name) { return FS.readFile(Module.tsWritable + "/" + name); },
  // Resolves once everything written so far is in IndexedDB.
  stored: function () { return Module.tsStorage.idle(); },
  // Why the game could not start, or null.
  failure: null,
  // "granted" once the browser keeps the site's storage until it is removed, "refused" when it
  // was asked and said no, null before.
  persistence: null,
  // True when a start found none of the photos kept before: the browser's storage was cleared.
  keepsakesCleared: false,
  // What the page had to do without (storage, sound), one line each, said once.
  log: [],
};

Module.tsFirstFrame = function () {
  window.tattooStudio.firstFrameMs = performance.now();
  tsFirstFrameResolve();
  if (Module.onFirstFrame) Module.onFirstFrame();
};

Module.tsFatal = function (why) {
  window.tattooStudio.failure = why;
  if (Module.onFailure) Module.onFailure(why);
};

// ---- The page's log and a browser that cannot draw -------------------------------------------

// One line of the page's log ("storage: ...", "sound: ..."): kept for scripts and shown as a
// warning in the browser's developer tools.
Module.tsSay = function (line) {
  window.tattooStudio.log.push(line);
  console.warn("Tattoo Studio: " + line);
};

// No WebGL (or no renderer on it): the page's #nogl message says so in words for the grown-up,
// in place of a bare loading bar.
Module.tsCannotDraw = function (why) {
  var message = document.getElementById("nogl");
  if (message) message.hidden = false;
  Module.tsFatal(why);
};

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

Module.tsMountStorage = function (folder) {
  Module.tsWritable = folder;
  Module.tsStorage.mount(folder, function () {
    Module._ts_web_start();
    // A game that cannot be drawn takes no input: a tap would only wake its sound.
    if (window.tattooStudio.failure) return;
    tsAttachInput();
    tsWatchContext();
    // The page going away (a reload, a link, the tab closed): a hidden page has done this at
    // visibilitychange already; one that goes while shown (some browsers) does it here.
    window.addEventListener("pagehide", function () { Module._ts_web_leaving(); });
  });
};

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

// ---- Input -----------------------------------------------------------------------------------

function tsAttachInput() {
  var canvas = Module.canvas;
  // The pointers that are down, each with where it was last in canvas pixels. Every one goes to
  // the engine, which follows one at a time (a resting finger gives way to a new one).
  var fingers = new Map();
  function at(e) {
    var r = canvas.getBoundingClientRect();
    var p = [(e.clientX - r.left) * canvas.width / r.width,
             (e.clientY - r.top) * canvas.height / r.height];
    fingers.set(e.pointerId, p);
    return p;
  }
  // The fingers that are down are cancelled where they were: from now on the game hears nothing
  // of them, not even their end (a lost WebGL context).
  Module.tsLiftFinger = function () {
    var down = Array.from(fingers);
    fingers.clear();
    down.forEach(function (f) { Module._ts_web_pointer(3, f[0], f[1][0], f[1][1]); });
  };
  canvas.addEventListener("pointerdown", function (e) {
    Module.tsAudio.unlock();
    tsHistory.hold();
    if (fingers.has(e.pointerId) || (e.pointerType === "mouse" && e.button !== 0)) return;
    try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* a finished pointer */ }
    var p = at(e);
    // The canvas's size on the glass, measured at each landing (the page may have turned or
    // been resized since): 96 CSS pixels are an inch.
    var box = canvas.getBoundingClientRect();
    Module._ts_web_screen_mm(box.width * 25.4 / 96, box.height * 25.4 / 96);
    Module._ts_web_pointer(0, e.pointerId, p[0], p[1]);
    e.preventDefault();
  });
  canvas.addEventListener("pointermove", function (e) {
    if (!fingers.has(e.pointerId)) return;
    var p = at(e);
    Module._ts_web_pointer(1, e.pointerId, p[0], p[1]);
    e.preventDefault();
  });
  function lift(phase) {
    return function (e) {
      if (!fingers.has(e.pointerId)) return;
      var p = at(e);
      fingers.delete(e.pointerId);
      Module._ts_web_pointer(phase, e.pointerId, p[0], p[1]);
      e.preventDefault();
    };
  }
  canvas.addEventListener("pointerup", lift(2));
  canvas.addEventListener("pointercancel", lift(3));
  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });
  function isBack(e) { return e.key === "Escape" || e.key === "Backspace"; }
  window.addEventListener("keydown", function (e) {
    Module.tsAudio.unlock();
    tsHistory.hold();
    if (!isBack(e)) return;
    e.preventDefault();
    if (!e.repeat) Module._ts_web_back_key(1);
  });
  window.addEventListener("keyup", function (e) {
    if (!isBack(e)) return;
    e.preventDefault();
    Module._ts_web_back_key(0);
  });
  // The game runs while the page shows and the turn-me picture does not: a phone held upright
  // pauses it (music and all) as the background does, until it is turned on its side.
  var turnMe = null;
  try {
    turnMe = window.matchMedia(Module.turnMeQuery);
  } catch (err) { /* no media queries: never upright */ }
  var running = true;
  function follow() {
    var run = document.visibilityState === "visible" && !(turnMe && turnMe.matches);
    if (run === running) return;
    running = run;
    Module._ts_web_visibility(run ? 1 : 0);
  }
  document.addEventListener("visibilitychange", follow);
  if (turnMe) {
    if (turnMe.addEventListener) turnMe.addEventListener("change", follow);
    else if (turnMe.addListener) turnMe.addListener(follow);
  }
  follow();
}

// ---- The platform's back ---------------------------------------------------------------------
//
// The browser's back button, Android's back gesture and an installed app's back would close the
// page, and the tattoo in progress with it. The page holds one history entry of its own, pushed
// at a tap or key (browsers skip entries a page pushed with no gesture), and a back that takes
// it away (popstate) is the game's back key: the leave popup in a play area and the dress-up,
// one step back elsewhere. The entry is pushed again at once. On the title, whose back key ends
// the application, the page goes on back to what was before it, as the platform's back does
// everywhere else.
var tsHistory = (function () {
  var holding = false;
  function hold() {
    if (holding) return;
    try {
      history.pushState({ tattooStudio: true }, "");
      holding = true;
    } catch (err) {
      // a sandboxed frame: the platform's back stays the browser's
    }
  }
  window.addEventListener("popstate", function () {
    if (!holding) return;
    holding = false;
    if (Module._ts_web_history_back()) {
      hold();
    } else {
      history.back();  // to the page before the game; an installed app with none closes at the next
    }
  });
  return { hold: hold };
})();

// ---- A lost WebGL context --------------------------------------------------------------------
//
// The browser may take the canvas's context away (the GPU reset, a phone short of memory, other
// pages holding too many contexts) and give it back later. At the loss the default is prevented
// (or the browser never gives it back), the finger that was down is lifted and the host stops
// the game where it is (WebHost.cpp: ts_web_context_lost); at the restore it makes its renderer
// again and the game goes on (ts_web_context_restored).
function tsWatchContext() {
  var canvas = Module.canvas;
  canvas.addEventListener("webglcontextlost", function (e) {
    e.preventDefault();
    Module.tsContextLostSaid();
    Module.tsLiftFinger();
    Module._ts_web_context_lost();
    tsForgetGlObjects();
  });
  canvas.addEventListener("webglcontextrestored", function () {
    tsLostSaid = false;
    Module._ts_web_context_restored();
  });
}

// Said once a loss, whether the page or the host (a context lost while the page loaded) sees it.
var tsLostSaid = false;
Module.tsContextLostSaid = function () {
  if (tsLostSaid) return;
  tsLostSaid = true;
  Module.tsSay("drawing: the browser took the game's WebGL context away; the game waits where " +
               "it is until it is back");
};

// Emscripten's GL layer (3.1.6) keeps every GL object in its tables by name and keeps them when
// the context is lost: once the host has let go of its renderer, the lost context's objects are
// dropped, so that no name the engine forgot keeps its object alive, and a stray call with one
// reaches nothing instead of warning of an object from another context. The new context's names
// never reuse the old ones (the layer counts names up).
function tsForgetGlObjects() {
  if (typeof GL !== "object") return;
  ["buffers", "programs", "framebuffers", "renderbuffers", "textures", "shaders", "vaos",
   "queries"].forEach(function (table) {
    if (Array.isArray(GL[table])) GL[table].fill(null);
  });
}

// ---- Sound -----------------------------------------------------------------------------------

Module.tsAudio = (function () {
  var ctx = null;
  var visible = true;
  var buffers = new Map();  // path -> Promise of an AudioBuffer, or of null when undecodable
  var effects = new Map();  // id -> effect
  var music = null;         // { path, loop, paused, ended, source, offset, startedAt }
  var musicVolume = 1;
  var effectsVolume = 1;
  var musicGain = null;
  var silent = false;       // no sound can be made: the engine's recording backend stands in

  function audioContextClass() {
    try {
      return window.AudioContext || window.webkitAudioContext || null;
    } catch (err) {
      return null;
    }
  }

  function clamp01(v) { return Math.max(0, Math.min(1, v)); }

  // Every sound goes out through one stage, so overlapping sounds never clip: the browser's
  // compressor set hard and fast as a limiter just under full scale (its automatic makeup gain,
  // which every browser derives from the curve the same way, taken back off so quiet sounds keep
  // their level, as on the desktop), then a ceiling curve that no sample passes (-1 dBFS), which
  // catches what the compressor's attack lets through.
  var LIMIT_DB = -2, LIMIT_RATIO = 20, KNEE = 0.8, CEILING = 0.888;
  function outputStage() {
    var limiter = ctx.createDynamicsCompressor();
    limiter.threshold.value = LIMIT_DB;
    limiter.knee.value = 0;
    limiter.ratio.value = LIMIT_RATIO;
    limiter.attack.value = 0.002;
    limiter.release.value = 0.1;
    var fullRangeDb = LIMIT_DB - LIMIT_DB / LIMIT_RATIO;  // the curve's output for a full-scale input
    var unmakeup = ctx.createGain();
    unmakeup.gain.value = Math.pow(Math.pow(10, fullRangeDb / 20), 0.6);
    var ceiling = ctx.createWaveShaper();
    var n = 2049, curve = new Float32Array(n), room = CEILING - KNEE;
    for (var i = 0; i < n; i++) {
      var x = i / (n - 1) * 2 - 1, a = Math.abs(x);
      var y = a <= KNEE ? a : KNEE + room * Math.tanh((a - KNEE) / room);
      curve[i] = x < 0 ? -y : y;
    }
    ceiling.curve = curve;
    limiter.connect(unmakeup);
    unmakeup.connect(ceiling);
    ceiling.connect(ctx.destination);
    return limiter;
  }
  var output = null;

  function buffer(path) {
    if (!buffers.has(path)) {
      var p;
      try {
        var bytes = FS.readFile(path);
        p = ctx.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
          .catch(function () { return null; });
      } catch (err) {
        // Not there (yet): its asset package may still be on its way, so it is not remembered.
        return Promise.resolve(null);
      }
      buffers.set(path, p);
    }
    return buffers.get(path);
  }

  // Seconds into a sound that started at startedAt from offset, played at rate.
  function position(startedAt, offset, rate, duration, loop) {
    var t = offset + (ctx.currentTime - startedAt) * rate;
    return loop && duration > 0 ? t % duration : Math.min(t, duration);
  }

  function startMusic() {
    var m = music;
    if (!ctx || !m || m.paused || m.source || m.ended) return;
    buffer(m.path).then(function (buf) {
      if (music !== m || m.paused || m.source || m.ended) return;
      if (!buf) { m.ended = true; return; }
      var src = ctx.createBufferSource();
      src.buffer = buf;
      src.loop = m.loop;
      src.connect(musicGain);
      src.onended = function () { if (m.source === src) { m.source = null; m.ended = true; } };
      m.startedAt = ctx.currentTime;
      src.start(0, m.offset);
      m.source = src;
    });
  }

  function stopMusicSource(keepPosition) {
    if (!music || !music.source) return;
    var src = music.source;
    if (keepPosition)
      music.offset = position(music.startedAt, music.offset, 1, src.buffer.duration, music.loop);
    music.source = null;
    src.onended = null;
    try { src.stop(); } catch (err) { /* already stopped */ }
  }

  function startEffect(e) {
    buffer(e.path).then(function (buf) {
      if (effects.get(e.id) !== e || e.paused || e.source) return;
      if (!buf) { effects.delete(e.id); return; }
      var src = ctx.createBufferSource();
      src.buffer = buf;
      src.loop = e.loop;
      src.playbackRate.value = e.pitch > 0 ? e.pitch : 1;
      var gain = ctx.createGain();
      gain.gain.value = clamp01(e.gain * effectsVolume);
      var out = gain;
      if (ctx.createStereoPanner) {
        var pan = ctx.createStereoPanner();
        pan.pan.value = Math.max(-1, Math.min(1, e.pan));
        gain.connect(pan);
        out = pan;
      }
      src.connect(gain);
      out.connect(output);
      src.onended = function () { if (e.source === src) effects.delete(e.id); };
      e.gainNode = gain;
      e.startedAt = ctx.currentTime;
      src.start(0, e.offset);
      e.source = src;
    });
  }

  function pauseEffectNow(e) {
    if (e.paused) return;
    e.paused = true;
    if (!e.source) return;
    var src = e.source;
    e.offset = position(e.startedAt, e.offset, src.playbackRate.value, src.buffer.duration, e.loop);
    e.source = null;
    src.onended = null;
    try { src.stop(); } catch (err) { /* already stopped */ }
  }

  function stopEffectNow(e) {
    effects.delete(e.id);
    if (!e.source) return;
    var src = e.source;
    e.source = null;
    src.onended = null;
    try { src.stop(); } catch (err) { /* already stopped */ }
  }

  return {
    // Whether the browser offers Web Audio at all.
    available: function () { return !!audioContextClass(); },
    // The browser cannot play sound: says so once, and the engine's recording backend stands in
    // for this one, so the game plays silent and goes on as with sound.
    goSilent: function (why) {
      if (silent) return;
      silent = true;
      Module.tsSay("sound: the browser cannot play sound (" + why + "); the game plays silent");
      Module._ts_web_audio_unavailable();
    },
    // The first gesture: browsers allow sound from here on. Never throws: it runs ahead of the
    // game's own handling of a tap or key.
    unlock: function () {
      if (silent) return;
      try {
        if (!ctx) {
          var C = audioContextClass();
          if (!C) return Module.tsAudio.goSilent("no Web Audio");
          ctx = new C();
          output = outputStage();
          musicGain = ctx.createGain();
          musicGain.gain.value = clamp01(musicVolume);
          musicGain.connect(output);
          startMusic();
        }
        if (ctx.state === "suspended" && visible) ctx.resume().catch(function () {});
      } catch (err) {
        try {
          if (ctx) ctx.close().catch(function () {});
        } catch (e) {
          // a context made half-way may not close
        }
        ctx = null;
        musicGain = null;
        output = null;
        Module.tsAudio.goSilent((err && (err.name || err.message)) || String(err));
      }
    },
    setPageVisible: function (v) {
      visible = v;
      if (!ctx) return;
      (v ? ctx.resume() : ctx.suspend()).catch(function () {});
    },
    playMusic: function (path, loop) {
      stopMusicSource(false);
      music = path ? { path: path, loop: loop, paused: false, ended: false, source: null, offset: 0 }
                   : null;
      startMusic();
    },
    stopMusic: function () { stopMusicSource(false); music = null; },
    pauseMusic: function () {
      if (!music || music.paused) return;
      stopMusicSource(true);
      music.paused = true;
    },
    resumeMusic: function () {
      if (!music || !music.paused) return;
      music.paused = false;
      startMusic();
    },
    isMusicPlaying: function () { return !!music && !music.paused && !music.ended; },
    setMusicVolume: function (v) {
      musicVolume = v;
      if (musicGain) musicGain.gain.value = clamp01(v);
    },
    playEffect: function (id, path, loop, pitch, pan, gain) {
      if (!ctx || !path) return;  // before the first gesture nothing may sound
      var e = { id: id, path: path, loop: loop, pitch: pitch, pan: pan, gain: gain,
                paused: false, pausedByAll: false, offset: 0, source: null };
      effects.set(id, e);
      startEffect(e);
    },
    pauseEffect: function (id) { var e = effects.get(id); if (e) pauseEffectNow(e); },
    resumeEffect: function (id) {
      var e = effects.get(id);
      if (!e || !e.paused) return;
      e.paused = false;
      e.pausedByAll = false;
      startEffect(e);
    },
    stopEffect: function (id) { var e = effects.get(id); if (e) stopEffectNow(e); },
    pauseAllEffects: function () {
      effects.forEach(function (e) {
        if (e.paused) return;
        pauseEffectNow(e);
        e.pausedByAll = true;
      });
    },
    resumeAllEffects: function () {
      effects.forEach(function (e) {
        if (!e.pausedByAll) return;
        e.paused = false;
        e.pausedByAll = false;
        startEffect(e);
      });
    },
    stopAllEffects: function () { Array.from(effects.values()).forEach(stopEffectNow); },
    setEffectsVolume: function (v) {
      effectsVolume = v;
      effects.forEach(function (e) {
        if (e.gainNode) e.gainNode.gain.value = clamp01(e.gain * v);
      });
    },
  };
})();

// ---- The program and the asset packages --------------------------------------------------------
//
// The page (index.html) starts the download of the program (tattoo-studio.wasm) beside this
// script, before it runs: Module.tsEarly. What follows compiles the program as it arrives and
// streams the asset packages, in the order of the build (tsBuild, stamped into the page:
// tools/web/packages.py and stamp.py), each written into the asset folder as it lands (tsMount).
// The first, the title screen's, is asked for as soon as this script runs, and shares the network
// with the end of the program's download only: the program is in and started well before the
// title's pictures, and the first frame follows them at once. The others wait for both. A screen that asks for packages not in yet
// (the host's readiness hook: screenReady) gets them first, those not needed meanwhile being
// put off (their download stopped, begun again later), and the loading bar over the screen that
// is leaving. Downloads that fail are tried again, later and later, for as long as the page runs.

Module.tsPackages = (function () {
  var kLookahead = 32768;  // bytes still to come when the next download is asked for: its round
                           // trip overlaps the end of the one before
  var kRetryMs = [500, 1000, 2000, 5000, 10000, 30000];
  var kStallMs = 8000;       // a download with no byte for this long is stopped and tried again
  var kQuietMs = 1500;       // ... and one quiet for this long lets the next download start
  var kOfflineFailures = 3;  // failures in a row before the loading bar shows "no connection"
  var packages = tsBuild.packages.map(function (p, i) {
    return { name: p.name, url: p.url, bytes: p.bytes, sha256: p.sha256, order: i,
             state: "queued", received: 0, kept: null, data: null, index: null, stop: null,
             failures: 0,
             retryAt: 0, startedMs: null, mountedMs: null, said: false };
  });
  var failuresInARow = 0;
  var byName = new Map(packages.map(function (p) { return [p.name, p]; }));
  var program = { bytes: tsBuild.program.bytes, received: 0, done: false };
  var folder = null;      // the asset folder, once the runtime is up (start)
  var firstMounted = [];  // call-backs for when the title screen's package is in
  var hurried = [];       // the packages a waiting screen needs, ahead of the build's order
  var hurriedKey = "";
  var shownFor = null;    // the packages the loading bar shows while a screen waits, or null
  var mountedCount = 0;
  var allResolve;
  var all = new Promise(function (resolve) { allResolve = resolve; });

  function now() { return performance.now(); }
  function isIn(p) { return p.state === "mounted"; }

  function bar() {
    if (!Module.tsBar) return;
    if (!window.tattooStudio.firstFrameMs) {
      // Before the first frame: the program and the title screen's pictures.
      var first = packages[0];
      var got = program.received + (isIn(first) ? first.bytes : first.received);
      Module.tsBar(0.95 * got / Math.max(1, program.bytes + first.bytes));
    } else if (shownFor) {
      var want = 0, have = 0;
      shownFor.forEach(function (p) { want += p.bytes; have += isIn(p) ? p.bytes : p.received; });
      Module.tsBar(have / Math.max(1, want));
    }
  }

  // The package's index ({ files: [[name, bytes], ...] }) and where its files start, or null
  // when it is not a whole package: its files must fill it exactly.
  function indexOf(bytes) {
    try {
      var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      if (bytes.byteLength < 8 || view.getUint32(0, false) !== 0x5453504b /* "TSPK" */) return null;
      var indexBytes = view.getUint32(4, true);
      if (8 + indexBytes > bytes.byteLength) return null;
      var index = JSON.parse(new TextDecoder().decode(bytes.subarray(8, 8 + indexBytes)));
      var at = 8 + indexBytes;
      if (!index || !Array.isArray(index.files)) return null;
      for (var i = 0; i < index.files.length; ++i) {
        var f = index.files[i];
        if (!Array.isArray(f) || typeof f[0] !== "string" || !(f[1] >= 0)) return null;
        at += f[1];
      }
      return at === bytes.byteLength ? { files: index.files, start: 8 + indexBytes } : null;
    } catch (err) {
      return null;
    }
  }

  function tsMount(p) {
    var bytes = p.data;
    var index = p.index;
    // The host learns first which waiting screen was made without these pictures.
    Module._ts_web_package_landing();
    var at = index.start;
    index.files.forEach(function (f) {
      FS.writeFile(folder + "/" + f[0], bytes.subarray(at, at + f[1]), { canOwn: true });
      at += f[1];
    });
    p.state = "mounted";
    p.data = null;
    p.index = null;
    p.mountedMs = now();
    if (++mountedCount === packages.length) {
      allResolve();
      if (Module.onAllPackages) Module.onAllPackages();
    }
    if (p.order === 0) {
      var waiting = firstMounted;
      firstMounted = [];
      waiting.forEach(function (f) { f(); });
    }
  }

  function hex(buffer) {
    return Array.from(new Uint8Array(buffer), function (b) {
      return b.toString(16).padStart(2, "0");
    }).join("");
  }

  // A package whose bytes are all here is mounted only when they are the build's: its SHA-256
  // (where the browser can hash: a secure context) and a whole index. Anything else (a captive
  // portal's page, a download cut short, a damaged file) is a failed download.
  function landed(p, bytes) {
    var index = indexOf(bytes);
    if (!index) return failed(p, "not a whole package");
    var subtle = window.crypto && window.crypto.subtle;
    var checked = subtle && p.sha256 ? subtle.digest("SHA-256", bytes).then(hex)
                                     : Promise.resolve(p.sha256);
    checked.then(function (sha) {
      if (p.state !== "fetching" || p.data) return;
      if (sha !== p.sha256) return failed(p, "not this build's package (its SHA-256 differs)");
      p.state = "landed";
      p.data = bytes;
      p.index = index;
      p.stop = null;
      p.failures = 0;
      failuresInARow = 0;
      offline(false);
      if (folder) tsMount(p);
      bar();
      next();
    }, function (err) { failed(p, String(err)); });
  }

  // The loading bar's "no connection" pictogram, after a few failures in a row.
  function offline(shown) {
    if (Module.tsNoConnection) Module.tsNoConnection(shown);
  }

  // A download that failed is tried again, later and later (with jitter, so that pages and
  // packages do not all ask at once), and at once when the browser says it is online again.
  // Said once a package in the page's log.
  function failed(p, why) {
    if (p.state !== "fetching") return;  // put off on purpose (hurry): queued already
    var stop = p.stop;
    p.state = "queued";
    p.received = 0;
    p.kept = null;  // what arrived may be the wrong part: the next try starts at byte 0
    p.stop = null;
    if (stop) stop.abort();
    var wait = Math.round(kRetryMs[Math.min(p.failures, kRetryMs.length - 1)] *
                          (0.75 + 0.5 * Math.random()));
    p.failures += 1;
    p.retryAt = now() + wait;
    if (!p.said) {
      p.said = true;
      Module.tsSay("loading: the package " + p.name + " did not arrive (" + why +
                   "); it is asked for again");
    }
    if (++failuresInARow >= kOfflineFailures) offline(true);
    setTimeout(next, wait + 2);  // timers may fire a fraction of a millisecond early
    bar();
  }
  window.addEventListener("online", function () {
    packages.forEach(function (p) { p.retryAt = 0; });
    next();
  });

  // Reads a response to its end, counting what arrives. A download put off half-way (hurry)
  // asked for the rest only (from): a server that answers with exactly that range (206) adds to
  // what arrived before; one that sends the whole file starts it again.
  function readAll(response, p, from, stop) {
    if (!response.ok) return Promise.reject(new Error("HTTP " + response.status));
    var resumed = from > 0 && response.status === 206 &&
                  (response.headers.get("Content-Range") || "").indexOf("bytes " + from + "-") === 0;
    if (!resumed) {
      p.kept = [];
      p.received = 0;
    }
    if (!response.body || !response.body.getReader) {
      return response.arrayBuffer().then(function (b) {
        if (p.stop !== stop) throw new Error("put off");
        p.kept.push(new Uint8Array(b));
        p.received += b.byteLength;
        return joined(p);
      });
    }
    var reader = response.body.getReader();
    var chunks = p.kept;
    function more() {
      return reader.read().then(function (r) {
        if (r.done) return;
        if (p.stop !== stop) throw new Error("put off");  // a read that ended as it was stopped
        chunks.push(r.value);
        p.lastByteMs = now();
        p.received += r.value.byteLength;
        bar();
        next();
        return more();
      });
    }
    return more().then(function () { return joined(p); });
  }

  function joined(p) {
    var out = new Uint8Array(p.received);
    var at = 0;
    p.kept.forEach(function (c) { out.set(c, at); at += c.byteLength; });
    p.kept = null;
    return out;
  }

  function download(p, started) {
    p.state = "fetching";
    var from = p.kept && p.received > 0 ? p.received : 0;
    if (!from) {
      p.kept = null;
      p.received = 0;
    }
    p.startedMs = now();
    var stop = window.AbortController ? new AbortController() : null;
    p.stop = stop;
    p.lastByteMs = now();
    // The watchdog: a download that stalls (a phone's network, a server that stops answering) is
    // stopped and tried again, and the packages behind it go on.
    var watchdog = setInterval(function () {
      if (p.stop !== stop) return clearInterval(watchdog);
      if (now() - p.lastByteMs < kStallMs) return next();
      clearInterval(watchdog);
      failed(p, "no byte for " + kStallMs / 1000 + " s");
    }, 1000);
    var ask = stop ? { signal: stop.signal } : {};
    if (from) ask.headers = { Range: "bytes=" + from + "-" };
    var response = started || fetch(p.url, ask);
    response.then(function (r) { return readAll(r, p, from, stop); })
            .then(function (bytes) { if (p.stop === stop) landed(p, bytes); },
                  function (err) { if (p.stop === stop) failed(p, String(err)); });
  }

  function inFlight() { return packages.filter(function (p) { return p.state === "fetching"; }); }

  // Starts the next download, if the network has room: at most two at once, the second only
  // once the first nearly has all its bytes (or has gone quiet). The program and the title's
  // package go alone.
  function next() {
    var t = now();
    var first = packages[0];
    if (first.state === "queued" && first.retryAt <= t) download(first);
    if (!program.done || first.state === "queued" || first.state === "fetching") return;
    var flying = inFlight();
    if (flying.length >= 2) return;
    // One that has had no byte for a while is no reason for the rest to wait behind it.
    if (flying.length === 1 && flying[0].bytes - flying[0].received > kLookahead &&
        t - flying[0].lastByteMs < kQuietMs)
      return;
    var order = hurried.concat(packages);
    for (var i = 0; i < order.length; ++i) {
      var p = order[i];
      if (p.state !== "queued" || p.retryAt > t) continue;
      download(p);
      return next();
    }
  }

  // A waiting screen's packages first: downloads it does not need are put off.
  function hurry(needed) {
    var key = needed.map(function (p) { return p.name; }).join();
    if (key === hurriedKey) return;
    hurriedKey = key;
    hurried = needed;
    inFlight().forEach(function (p) {
      if (needed.indexOf(p) >= 0 || p.order === 0) return;
      // What arrived stays (p.kept, p.received): the download asks for the rest later.
      var stop = p.stop;
      p.state = "queued";
      p.stop = null;
      if (stop) stop.abort();
    });
    next();
  }

  return {
    // The runtime is up: packages are written into `assetFolder` from now on.
    start: function (assetFolder) {
      folder = assetFolder;
      FS.mkdir(folder);
      packages.forEach(function (p) { if (p.state === "landed") tsMount(p); });
      next();
    },
    // Whether the title screen's package is in; if not, `then` runs once it is.
    firstIn: function (then) {
      if (isIn(packages[0])) return true;
      firstMounted.push(then);
      return false;
    },
    // 1: every package the screen (its class name) needs is in; 0: not yet (with `hurry`, they
    // come first and the loading bar shows their progress); -1: a screen no package names.
    screenReady: function (screen, hurryUp) {
      var names = tsBuild.screens[screen];
      if (!names) return -1;
      var needed = names.map(function (n) { return byName.get(n); })
                        .filter(function (p) { return !isIn(p); });
      if (needed.length === 0) return 1;
      if (hurryUp) {
        hurry(needed);
        if (!shownFor) {
          shownFor = needed;
          bar();
        }
      }
      return 0;
    },
    // The screen that waited has entered.
    waitOver: function () {
      shownFor = null;
      hurried = [];
      hurriedKey = "";
      if (Module.tsBar) Module.tsBar(null);
    },
    programBytes: function (n) {
      if (n === null) {
        program.done = true;
        next();
      } else {
        program.received += n;
      }
      bar();
    },
    begin: function () { download(packages[0]); },
    all: all,
    list: function () {
      return packages.map(function (p) {
        return { name: p.name, state: p.state, bytes: p.bytes, received: p.received,
                 startedMs: p.startedMs, mountedMs: p.mountedMs, failures: p.failures };
      });
    },
  };
})();

// The program compiles while it downloads (the page began the download: Module.tsEarly), its
// bytes counted for the loading bar. The response is made again with the program's type, which
// the streaming compile needs whatever the server said.
Module.instantiateWasm = function (imports, done) {
  var tries = 0;
  function counted(response) {
    if (!response.ok) throw new Error("HTTP " + response.status);
    if (!response.body || !response.body.getReader || !window.ReadableStream) {
      return response.arrayBuffer().then(function (b) {
        Module.tsPackages.programBytes(b.byteLength);
        Module.tsPackages.programBytes(null);
        return new Response(b, { headers: { "Content-Type": "application/wasm" } });
      });
    }
    var reader = response.body.getReader();
    var stream = new ReadableStream({
      pull: function (c) {
        return reader.read().then(function (r) {
          if (r.done) {
            Module.tsPackages.programBytes(null);
            c.close();
          } else {
            Module.tsPackages.programBytes(r.value.byteLength);
            c.enqueue(r.value);
          }
        });
      },
      cancel: function (why) { return reader.cancel(why); },
    });
    return new Response(stream, { headers: { "Content-Type": "application/wasm" } });
  }
  function compile(response) {
    return Promise.resolve(response).then(counted).then(function (r) {
      if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(r, imports);
      return r.arrayBuffer().then(function (b) { return WebAssembly.instantiate(b, imports); });
    });
  }
  function attempt(response) {
    compile(response).then(function (result) { done(result.instance, result.module); },
                           function (err) {
      // A download cut off (a phone's network): again, a few times, then the red bar.
      if (++tries >= 4) return Module.tsFatal("the program could not be loaded (" + err + ")");
      setTimeout(function () { attempt(fetch(tsBuild.program.url)); }, 1000 * tries);
    });
  }
  attempt(Module.tsEarly.program);
  return {};
};
Module.tsPackages.begin();

// The canvas's WebGL context, made now, while the program downloads: making it and enabling its
// extensions (as Emscripten does when the host asks for it) takes some 45 ms of the first frame
// otherwise. The canvas answers the host's own request later with this context, so these are the
// attributes the host asks for (WebHost.cpp: makeCanvasContext, which checks them): opaque,
// depth and stencil as the game's GL view asks (24 and 8 bits), no antialiasing.
Module.tsCanvasAttributes = { alpha: false, depth: true, stencil: true, antialias: false,
                              premultipliedAlpha: true, preserveDrawingBuffer: false,
                              powerPreference: "default", failIfMajorPerformanceCaveat: false };
(function () {
  var gl = null;
  try {
    gl = Module.canvas.getContext("webgl", Module.tsCanvasAttributes);
  } catch (err) {
    return;  // the host finds out, and says so
  }
  if (!gl) return;
  (gl.getSupportedExtensions() || []).forEach(function (name) {
    if (name.indexOf("lose_context") < 0 && name.indexOf("debug") < 0) gl.getExtension(name);
  });
})();

// The game's frames, one call a browser animation frame (WebHost.cpp: tick), until the runtime
// stops.
Module.tsRunFrames = function () {
  function frame() {
    if (ABORT) return;
    requestAnimationFrame(frame);
    Module._ts_web_tick();
  }
  requestAnimationFrame(frame);
};

// For the page's scripts and tests: the build, the packages, the screens as they entered, the
// service worker's build.
window.tattooStudio.build = tsBuild.id;
// Each screen as it entered: { scene (its class name), ms (from navigation, after its first
// frame) }.
window.tattooStudio.scenes = [];
Module.tsSceneEntered = function (scene) {
  window.tattooStudio.scenes.push({ scene: scene, ms: performance.now() });
};
// Resolves once every asset package is in the asset folder.
window.tattooStudio.assetsLoaded = Module.tsPackages.all;
// Each package: name, state (queued, fetching, landed, mounted), bytes, received, startedMs
// (its last download began) and mountedMs (its files were in the asset folder), in milliseconds
// from navigation, and failures (downloads that failed).
window.tattooStudio.packages = Module.tsPackages.list;
// Resolves to the build id of the service worker that controls the page, or null.
window.tattooStudio.workerBuild = function () {
  var worker = navigator.serviceWorker && navigator.serviceWorker.controller;
  if (!worker) return Promise.resolve(null);
  return new Promise(function (resolve) {
    var channel = new MessageChannel();
    channel.port1.onmessage = function (e) { resolve(e.data); };
    worker.postMessage({ type: "build" }, [channel.port2]);
  });
};
