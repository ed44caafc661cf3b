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
// - The pictures of the gallery and of its bin stay in IndexedDB: the start (and a
//   reconciliation bringing in another page's) makes each an empty file of its own time (a
//   stub: node.tsStored names the record that holds its bytes), so the folder's listing and the
//   numbering are whole while memory and the first frame do not grow with the photos. The game
//   asks for one before it reads it (fetch, through the host's fetchFile) and lets go of it once
//   its texture is made (release). A stub the game moves (into the bin, back from it) keeps its
//   node, and the reconciliation copies its record to the new path inside the transaction that
//   deletes the old one; a download of a stub reads the record first.

Module.tsStorage = (function () {
  var kAnswerMs = 10000;  // an open or a transaction that says nothing for this long has failed
  var kTurn = "tattoo-studio-files";  // the Web Lock and the BroadcastChannel of the site's pages
  // A photo or thumbnail name as the game writes them (game/gallery/PhotoAlbum): exactly six
  // digits, 000001 to 999999. Other names (made by hand, by a sync tool) never take part in
  // numbering, as in the game, which neither shows nor counts them.
  var kPhotoName = /^(.*\/gallery\/photo-)(\d{6})(\.png|-thumb\.png)$/;
  var kLastNumber = 999999;
  // The pictures held in IndexedDB only, read when the game asks for them: every PNG of the
  // gallery (photos, thumbnails, names made by hand) and of its bin.
  var kPictureName = /\/(gallery|bin\/files)\/[^/]+\.png$/;
  var kUndated = 0;  // the time of a picture's stub made at the start, until its time is known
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

  // ---- Pictures read when they are asked for
  function isPicture(p) { return p.indexOf(folder + "/") === 0 && kPictureName.test(p); }
  function nodeAt(p) {
    try { return FS.lookupPath(p).node; } catch (err) { return null; }
  }
  // The record holding the bytes of the file at `p`, when the page holds none of them; null for
  // a file whose bytes are here (a stub written into since is one).
  function storedKeyOf(node) {
    if (!node || !node.tsStored) return null;
    if (node.usedBytes > 0) {
      delete node.tsStored;
      return null;
    }
    return node.tsStored;
  }
  // The file at `p` as a stub of its record in IndexedDB, stored at time `ms`.
  function makeStub(p, ms) {
    FS.writeFile(p, new Uint8Array(0));
    FS.utime(p, ms, ms);
    nodeAt(p).tsStored = p;
  }
  // One record of the store, read in a transaction of its own; done(entry or null).
  function readRecord(key, done) {
    var answered = false;
    var timer = 0;
    function answer(entry) {
      if (answered) return;
      answered = true;
      clearTimeout(timer);
      // Bytes the game wrote are kept as its file system held them (an Int8Array, from its heap).
      done(entry && ArrayBuffer.isView(entry.contents) ? entry : null);
    }
    function get(d) {
      if (!d) return answer(null);
      try {
        var req = d.transaction([IDBFS.DB_STORE_NAME], "readonly")
                      .objectStore(IDBFS.DB_STORE_NAME).get(key);
        req.onsuccess = function () { answer(req.result); };
        req.onerror = function (e) { e.preventDefault(); answer(null); };
      } catch (err) {
        answer(null);
      }
    }
    timer = setTimeout(function () { answer(null); }, kAnswerMs);
    if (db) return get(db);
    open(function (d) {
      if (!d) return get(null);
      if (!db) db = d; else d.close();
      get(db);
    });
  }
  // Brings in the bytes of the file at `p`; done(readable).
  function fetchBytes(p, done) {
    var node = nodeAt(p);
    var key = storedKeyOf(node);
    readRecord(key, function (entry) {
      var now = nodeAt(p);
      if (!now) return done(false);
      // Written, replaced or moved in storage (a reconciliation that ran first copied the record
      // to where the file is now) while the answer was on its way: asked again.
      if (now !== node || storedKeyOf(node) !== key) {
        return storedKeyOf(now) ? fetchBytes(p, done) : done(FS.isFile(now.mode));
      }
      if (!entry) return done(false);
      node.contents = entry.contents;
      node.usedBytes = entry.contents.length;
      delete node.tsStored;
      done(true);
    });
  }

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
      // Undated (listed at the start) is as this page last saw it: only a stub still here is
      // brought in, to be dated; one removed or written here since is this page's change.
      if (held.get(p) === kUndated && l !== kUndated) return;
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
      // A picture listed at the start, undated, is as this page saw it: the game never writes
      // a picture twice under one name.
      if (local.has(p) || !stored.has(p) || (stored.get(p) !== h && h !== kUndated)) return;
      write.removes.push(p);  // removed here, and as this page last saw it there
    });
    // Folders before what they hold when bringing in; the other way round when taking out.
    // A file the game writes while the entry is on its way is the newer one: it stays.
    write.pulls.sort().forEach(function (p) {
      var before = local.get(p);
      if (isPicture(p)) {
        var node = nodeAt(p);
        if (node && held.get(p) === kUndated && node.timestamp === kUndated) {
          FS.utime(p, stored.get(p), stored.get(p));  // listed at the start: now dated
          held.set(p, stored.get(p));
          return;
        }
        keepingFolderTime(p, function () {
          try {
            makeStub(p, stored.get(p));
            held.set(p, stored.get(p));
            write.filesChanged = true;
          } catch (err) { /* its folder is not a folder: left alone */ }
        });
        return;
      }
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
      var node = nodeAt(p);
      var key = storedKeyOf(node);
      if (key) {
        // A stub moved here: its record is copied before the old one is deleted (below, in
        // this transaction's order).
        files.get(key).onsuccess = function (e) {
          var entry = e.target.result;
          if (!entry) return;
          files.put({ timestamp: new Date(write.puts.get(p)), mode: entry.mode,
                      contents: entry.contents }, p);
          write.moves.push([node, p]);
        };
        return;
      }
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
      write.moves.forEach(function (m) { if (storedKeyOf(m[0])) m[0].tsStored = m[1]; });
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
      // A stub moved here has its bytes in the record it came from, which this write, made
      // whole in one go, cannot read: both wait for a reconciliation (the photo stays where it
      // was in storage).
      var movedFrom = new Set();
      local.forEach(function (ms, p) {
        var key = storedKeyOf(nodeAt(p));
        if (key && key !== p) movedFrom.add(key);
        else if (held.get(p) !== ms) write.puts.set(p, ms);
      });
      held.forEach(function (h, p) {
        if (!local.has(p) && !movedFrom.has(p)) write.removes.push(p);
      });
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
    var write = { puts: new Map(), removes: [], pulls: [], gone: [], moves: [], filesChanged: false,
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

  // Reads the database into the folder, the pictures as stubs; done(ok, why).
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
          if (r[2]) {
            try {
              makeStub(p, entry.timestamp.getTime());
              held.set(p, entry.timestamp.getTime());
            } catch (err) { /* its folder is not a folder: left alone */ }
            return;
          }
          IDBFS.storeLocalEntry(p, entry, function (err) {
            if (!err) held.set(p, entry.timestamp.getTime());
          });
        });
      }
      done(ok, why);
    }
    try {
      // Every path in one request (a cursor's step per record would cost the start about a
      // millisecond a photo); only what is not a picture is read whole. A picture's time is
      // not in the listing: its stub is of time kUndated until the first reconciliation's
      // listing dates it.
      var tx = d.transaction([IDBFS.DB_STORE_NAME], "readonly");
      var files = tx.objectStore(IDBFS.DB_STORE_NAME);
      files.getAllKeys().onsuccess = function (e) {
        e.target.result.forEach(function (p) {
          if (typeof p === "string" && isPicture(p)) {
            records.push([p, { timestamp: new Date(kUndated) }, true]);
            return;
          }
          var record = [p, null, false];
          records.push(record);
          files.get(p).onsuccess = function (e2) { record[1] = e2.target.result; };
        });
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
    // The game asks for the file at `p` (request `id`): 1 when its bytes are here, 0 when there
    // is no such file, -1 when they are on their way (Module._ts_web_file_fetched(id, readable),
    // never inside this call).
    fetch: function (p, id) {
      var node = nodeAt(p);
      if (!node || !FS.isFile(node.mode)) return 0;
      if (!storedKeyOf(node)) return 1;
      fetchBytes(p, function (readable) { Module._ts_web_file_fetched(id, readable ? 1 : 0); });
      return -1;
    },
    // The game has read the file at `p`: a picture IndexedDB holds as it is here goes back to
    // being a stub.
    release: function (p) {
      var node = nodeAt(p);
      if (!persistent || !isPicture(p) || !node || !FS.isFile(node.mode) || storedKeyOf(node))
        return;
      if (held.get(p) !== node.timestamp) return;  // not written yet: the bytes are only here
      node.contents = null;
      node.usedBytes = 0;
      node.tsStored = p;
    },
    // Brings in the file's bytes where they are still in IndexedDB; done(readable).
    fetchBytes: function (p, done) {
      if (!storedKeyOf(nodeAt(p))) return done(!!nodeAt(p));
      fetchBytes(p, done);
    },
    // Bytes of the folder's files the page holds, and how many files it lists.
    heldBytes: function () {
      var bytes = 0, count = 0;
      localEntries().forEach(function (ms, p) {
        var node = nodeAt(p);
        if (!node || !FS.isFile(node.mode)) return;
        count++;
        bytes += node.usedBytes || 0;
      });
      return { bytes: bytes, files: count };
    },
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
  try { FS.stat(path); } catch (err) { return false; }
  // A photo whose bytes are still in IndexedDB is read from there first.
  Module.tsStorage.fetchBytes(path, function (readable) {
    if (!readable || !tsOfferDownload(path, name))
      Module.tsSay("storage: a photo could not be read back from the browser's storage for its download");
  });
  return true;
};

function tsOfferDownload(path, name) {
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
}
