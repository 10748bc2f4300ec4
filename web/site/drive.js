// Drive C: of the browser edition: a folder in the page's file system whose files are kept in
// the browser's IndexedDB, one record a file, so what a program writes is still there after a
// reload. It starts with the three sample pictures and can be reset to them.
//
// Several tabs may work on the drive at once. None writes the drive back whole: a tab writes
// the files its program or its visitor changed and deletes the ones they deleted, each on its
// own, and only while the stored file is still the one it knew (one a later tab wrote survives).
// Before each write and whenever another tab says it changed something, the tab reads the drive
// again and takes the others' changes into its folder.
//
// Runs the visitor does not drive with their own keys (a key script in the address, or the
// headless display) get a drive of their own: a link can then neither read nor overwrite nor
// reset the files a visitor keeps on theirs.
"use strict";

const PcxkitDrive = (() => {
  const DATABASE = "pcxkit-drive";
  const VERSION = 1;
  const META = "meta";  // per drive: whether its samples were put on it
  const DRIVES = {
    visitor: { root: "/c", store: "visitor" },
    script: { root: "/script", store: "script" },
  };
  const SAMPLES = ["COLOR256.PCX", "COLOR16.PCX", "THECOVER.PCX"];

  let drive = DRIVES.visitor;
  let database = null;  // null: the drive lives in memory for this visit
  let fs = null;
  // What this tab believes each stored file is (the stamp of its record) and what its folder's
  // copy looked like then (size and time of change): a file whose look moved was changed here.
  const known = new Map();
  const looks = new Map();
  let channel = null;
  let onChange = () => {};
  // One read or write of the store at a time, in the order asked.
  let queue = Promise.resolve();

  function serially(work) {
    const next = queue.then(work, work);
    queue = next.catch(() => {});
    return next;
  }

  // Which drive this page works on: "visitor" or "script". Chosen before open.
  function choose(kind) {
    drive = DRIVES[kind];
  }

  function request(req) {
    return new Promise((resolve, reject) => {
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
  }

  function done(tx) {
    return new Promise((resolve, reject) => {
      tx.oncomplete = () => resolve();
      tx.onabort = tx.onerror = () => reject(tx.error || new Error("the write was abandoned"));
    });
  }

  function openDatabase() {
    return new Promise((resolve, reject) => {
      const req = indexedDB.open(DATABASE, VERSION);
      req.onupgradeneeded = () => {
        const db = req.result;
        for (const d of Object.values(DRIVES)) {
          if (!db.objectStoreNames.contains(d.store)) {
            db.createObjectStore(d.store, { keyPath: "name" });
          }
        }
        if (!db.objectStoreNames.contains(META)) {
          db.createObjectStore(META);
        }
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
      req.onblocked = () => reject(new Error("another tab holds an older drive open"));
    });
  }

  function stamp() {
    return Date.now().toString(36) + "-" + Math.random().toString(36).slice(2, 10);
  }

  // --- The folder ------------------------------------------------------------------------

  function pathOf(name) {
    return drive.root + "/" + name;
  }

  function look(path) {
    const st = fs.stat(path);
    return st.size + ":" + +st.mtime;
  }

  // Every file in the folder, by its path below the root ("SUB/FILE.PCX").
  function files() {
    const found = [];
    const walk = (path, prefix) => {
      for (const name of fs.readdir(path).sort()) {
        if (name === "." || name === "..") {
          continue;
        }
        const full = path + "/" + name;
        if (fs.isDir(fs.stat(full).mode)) {
          walk(full, prefix + name + "/");
        } else {
          found.push({ name: prefix + name, path: full });
        }
      }
    };
    if (fs) {
      walk(drive.root, "");
    }
    return found;
  }

  function writeHere(name, data) {
    const path = pathOf(name);
    const slash = path.lastIndexOf("/");
    fs.mkdirTree(path.slice(0, slash));
    fs.writeFile(path, data);
    looks.set(name, look(path));
  }

  function removeHere(name) {
    try {
      fs.unlink(pathOf(name));
    } catch (error) {
      // already gone from the folder
    }
    looks.delete(name);
  }

  // The names whose folder copy this tab changed since it last read or wrote them.
  function changedHere() {
    const present = new Map();
    for (const f of files()) {
      present.set(f.name, look(f.path));
    }
    const written = [];
    for (const [name, now] of present) {
      if (looks.get(name) !== now) {
        written.push(name);
      }
    }
    const deleted = [...looks.keys()].filter((name) => !present.has(name));
    return { written, deleted };
  }

  // --- The store -------------------------------------------------------------------------

  // Takes the other tabs' changes into the folder: files they wrote, and files they deleted.
  // A file this tab changed meanwhile keeps this tab's copy, which its next write stores.
  async function pull() {
    if (!database) {
      return false;
    }
    const tx = database.transaction(drive.store, "readonly");
    const records = await request(tx.objectStore(drive.store).getAll());
    const { written, deleted } = changedHere();
    const mine = new Set([...written, ...deleted]);
    let moved = false;
    const stored = new Set();
    for (const r of records) {
      stored.add(r.name);
      if (known.get(r.name) === r.stamp || mine.has(r.name)) {
        continue;
      }
      writeHere(r.name, r.data);
      known.set(r.name, r.stamp);
      moved = true;
    }
    for (const name of [...known.keys()]) {
      if (!stored.has(name)) {
        known.delete(name);
        if (!mine.has(name)) {
          removeHere(name);
          moved = true;
        }
      }
    }
    return moved;
  }

  // Stores what this tab changed: each file written as its own record, each file deleted here
  // deleted from the store while the record is the one this tab knew.
  async function push() {
    if (!database) {
      return false;
    }
    const { written, deleted } = changedHere();
    if (!written.length && !deleted.length) {
      return false;
    }
    const tx = database.transaction(drive.store, "readwrite");
    const store = tx.objectStore(drive.store);
    const stamps = new Map();
    for (const name of written) {
      const path = pathOf(name);
      const s = stamp();
      stamps.set(name, [s, look(path)]);
      store.put({ name, data: fs.readFile(path), stamp: s });
    }
    for (const name of deleted) {
      const expected = known.get(name);
      const req = store.get(name);
      req.onsuccess = () => {
        if (req.result && req.result.stamp === expected) {
          store.delete(name);
        }
      };
    }
    await done(tx);
    for (const [name, [s, l]] of stamps) {
      known.set(name, s);
      looks.set(name, l);
    }
    for (const name of deleted) {
      known.delete(name);
      looks.delete(name);
    }
    tell();
    return true;
  }

  function tell() {
    if (channel) {
      channel.postMessage({ store: drive.store });
    }
  }

  // Reads the others' changes, then stores this tab's: true when the folder or the store moved.
  function sync() {
    return serially(async () => {
      const pulled = await pull();
      const pushed = await push();
      return pulled || pushed;
    });
  }

  // The sample pictures: the page's own fetch, started when the drive needs them.
  async function fetchSamples() {
    const fetched = {};
    await Promise.all(SAMPLES.map(async (name) => {
      const response = await fetch("samples/" + name);
      if (!response.ok) {
        throw new Error("cannot fetch samples/" + name + ": " + response.status);
      }
      fetched[name] = new Uint8Array(await response.arrayBuffer());
    }));
    return fetched;
  }

  async function isReady() {
    const tx = database.transaction(META, "readonly");
    return (await request(tx.objectStore(META).get(drive.store))) === true;
  }

  // Empties the stored drive and puts the samples on it, in one transaction: the visitor's own
  // reset, or a first visit.
  async function resetStore(samples) {
    const tx = database.transaction([drive.store, META], "readwrite");
    const store = tx.objectStore(drive.store);
    store.clear();
    for (const [name, data] of Object.entries(samples)) {
      store.put({ name, data, stamp: stamp() });
    }
    tx.objectStore(META).put(true, drive.store);
    await done(tx);
    tell();
  }

  // The files an earlier version of this page kept, as one database of the whole folder (the
  // runtime's own, named after the folder): a visitor's drive is taken over from there once,
  // rather than started anew from the samples. null when there is none.
  const EARLIER = { name: "/c", store: "FILE_DATA", regular: 0o100000, type: 0o170000 };
  async function earlierFiles() {
    if (drive !== DRIVES.visitor || typeof indexedDB.databases !== "function") {
      return null;
    }
    const names = (await indexedDB.databases()).map((d) => d.name);
    if (!names.includes(EARLIER.name)) {
      return null;
    }
    const db = await request(indexedDB.open(EARLIER.name));
    try {
      if (!db.objectStoreNames.contains(EARLIER.store)) {
        return null;
      }
      const store = db.transaction(EARLIER.store, "readonly").objectStore(EARLIER.store);
      const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
      const found = {};
      keys.forEach((key, i) => {
        const v = values[i];
        const name = String(key).slice(EARLIER.name.length + 1);
        if (String(key).startsWith(EARLIER.name + "/") && name && v && v.contents &&
            (v.mode & EARLIER.type) === EARLIER.regular) {
          found[name] = new Uint8Array(v.contents);
        }
      });
      return Object.keys(found).length ? found : null;
    } finally {
      db.close();
    }
  }

  // Opens the browser's storage and, on a first visit or a reset, fetches the samples and puts
  // them on the stored drive: no program's folder is needed for it, so it can go on while the
  // program loads. Resolves to null, or to the samples when the storage cannot be had.
  let prepared = null;
  function prepare(reset) {
    prepared = prepared || (async () => {
      try {
        database = await openDatabase();
        if (reset) {
          await resetStore(await fetchSamples());
        } else if (!(await isReady())) {
          const kept = await earlierFiles().catch(() => null);
          await resetStore(kept || await fetchSamples());
        }
        return null;
      } catch (error) {
        database = null;
        return { error, samples: await fetchSamples() };
      }
    })();
    return prepared;
  }

  // Fills the program's folder from the drive and leaves its current directory at the root.
  // Without the browser's storage (it is switched off, or full) the drive lives in memory for
  // this visit: the program still finds the samples, and the returned message says what is lost.
  async function open(FS, changed) {
    fs = FS;
    onChange = changed || (() => {});
    FS.mkdirTree(drive.root);
    FS.chdir(drive.root);
    const failed = await prepare(false);
    if (failed) {
      for (const [name, data] of Object.entries(failed.samples)) {
        writeHere(name, data);
      }
      return "the browser keeps no files for this page (" + failed.error + "); drive C: lasts until it is closed";
    }
    await serially(pull);
    if (typeof BroadcastChannel === "function") {
      channel = new BroadcastChannel(DATABASE);
      channel.onmessage = (e) => {
        if (e.data && e.data.store === drive.store) {
          serially(pull).then((moved) => moved && onChange(), () => {});
        }
      };
    }
    return null;
  }

  function toBase64(bytes) {
    let binary = "";
    const chunk = 0x8000;
    for (let i = 0; i < bytes.length; i += chunk) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk));
    }
    return btoa(binary);
  }

  function snapshot() {
    const out = {};
    for (const f of files()) {
      out[f.name] = toBase64(fs.readFile(f.path));
    }
    return out;
  }

  // The DOS name a visitor's file gets on the drive: its own name, upper-cased as DOS would show
  // it, at the root. Names that are not plain file names are refused rather than allowed to
  // reach elsewhere.
  function dosName(name) {
    const base = String(name).split(/[\\/]/).pop().toUpperCase();
    if (!/^[A-Z0-9_\-$~!#%&{}()@'^]{1,8}(\.[A-Z0-9_\-$~!#%&{}()@'^]{1,3})?$/.test(base)) {
      throw new Error("'" + name + "' is not a DOS file name (8 characters, a dot, 3 more)");
    }
    return base;
  }

  function has(name) {
    try {
      return !fs.isDir(fs.stat(pathOf(name)).mode);
    } catch (error) {
      return false;
    }
  }

  // Puts a visitor's file on the drive (the caller syncs after).
  function put(name, bytes) {
    const base = dosName(name);
    fs.writeFile(pathOf(base), bytes);
    return base;
  }

  // The visitor's own reset: the drive holds the samples again, in this tab and the others.
  function reset() {
    return serially(async () => {
      const samples = await fetchSamples();
      if (database) {
        await resetStore(samples);
        await pull();
      }
      for (const f of files()) {
        if (!(f.name in samples)) {
          removeHere(f.name);
        }
      }
      for (const [name, data] of Object.entries(samples)) {
        writeHere(name, data);
      }
    });
  }

  return { choose, prepare, open, sync, files, snapshot, dosName, has, put, reset, toBase64 };
})();
