// Drive C: of the browser edition: a folder in the page's file system kept in the browser's
// IndexedDB, so what a program writes is still there after a reload. It starts with the three
// sample pictures and can be reset to them.
//
// Runs driven by a key script in the address (keys=...) get a drive of their own: a link can
// then neither read nor overwrite nor reset the files a visitor keeps on theirs.
"use strict";

const PcxkitDrive = (() => {
  const DRIVES = {
    visitor: { root: "/c", readyKey: "pcxkit-drive-ready" },
    script: { root: "/script", readyKey: "pcxkit-script-drive-ready" },
  };
  let MOUNT = DRIVES.visitor.root;
  let READY_KEY = DRIVES.visitor.readyKey;

  // Which drive this page works on: "visitor" or "script". Chosen before mount.
  function choose(kind) {
    MOUNT = DRIVES[kind].root;
    READY_KEY = DRIVES[kind].readyKey;
  }
  const SAMPLES = ["COLOR256.PCX", "COLOR16.PCX", "THECOVER.PCX"];

  let samples = null;

  // The sample pictures are fetched once, before the program's script is loaded.
  async function fetchSamples() {
    if (samples) {
      return samples;
    }
    const fetched = {};
    for (const name of SAMPLES) {
      const response = await fetch("samples/" + name);
      if (!response.ok) {
        throw new Error("cannot fetch samples/" + name + ": " + response.status);
      }
      fetched[name] = new Uint8Array(await response.arrayBuffer());
    }
    samples = fetched;
    return samples;
  }

  function sync(FS, populate) {
    return new Promise((resolve, reject) => {
      FS.syncfs(populate, (error) => (error ? reject(error) : resolve()));
    });
  }

  function removeTree(FS, path) {
    for (const name of FS.readdir(path)) {
      if (name === "." || name === "..") {
        continue;
      }
      const full = path + "/" + name;
      if (FS.isDir(FS.stat(full).mode)) {
        removeTree(FS, full);
        FS.rmdir(full);
      } else {
        FS.unlink(full);
      }
    }
  }

  function writeSamples(FS) {
    for (const [name, bytes] of Object.entries(samples)) {
      FS.writeFile(MOUNT + "/" + name, bytes);
    }
  }

  // Mounts the drive and fills it from the browser's storage; a first visit, or a reset, gets
  // the sample pictures. Leaves the program's current directory at the drive's root.
  // Without the browser's storage (it is switched off, or full) the drive lives in memory for
  // this visit: the program still finds the samples, and the returned message says what is lost.
  async function mount(FS, IDBFS, reset) {
    FS.mkdirTree(MOUNT);
    FS.mount(IDBFS, {}, MOUNT);
    let ready = true;
    try {
      ready = localStorage.getItem(READY_KEY) === "1";
      await sync(FS, true);
    } catch (error) {
      FS.unmount(MOUNT);
      writeSamples(FS);
      FS.chdir(MOUNT);
      return "the browser keeps no files for this page (" + error + "); drive C: lasts until it is closed";
    }
    if (reset || !ready) {
      removeTree(FS, MOUNT);
      writeSamples(FS);
      await sync(FS, false);
      localStorage.setItem(READY_KEY, "1");
    }
    FS.chdir(MOUNT);
    return null;
  }

  // Every file on the drive, by its path below the root ("SUB/FILE.PCX").
  function files(FS) {
    const found = [];
    const walk = (path, prefix) => {
      for (const name of FS.readdir(path).sort()) {
        if (name === "." || name === "..") {
          continue;
        }
        const full = path + "/" + name;
        if (FS.isDir(FS.stat(full).mode)) {
          walk(full, prefix + name + "/");
        } else {
          found.push({ name: prefix + name, path: full });
        }
      }
    };
    walk(MOUNT, "");
    return found;
  }

  function toBase64(bytes) {
    let binary = "";
    const chunk = 0x8000;
    for (let i = 0; i < bytes.length; i += chunk) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk));
    }
    return btoa(binary);
  }

  function snapshot(FS) {
    const out = {};
    for (const f of files(FS)) {
      out[f.name] = toBase64(FS.readFile(f.path));
    }
    return out;
  }

  // A visitor's file goes to the root under its own name, upper-cased as DOS would show it.
  // Names that are not plain file names are refused rather than allowed to reach elsewhere.
  function put(FS, name, bytes) {
    const base = String(name).split(/[\\/]/).pop().toUpperCase();
    if (!/^[A-Z0-9_\-$~!#%&{}()@'^]{1,8}(\.[A-Z0-9_\-$~!#%&{}()@'^]{1,3})?$/.test(base)) {
      throw new Error("'" + name + "' is not a DOS file name (8 characters, a dot, 3 more)");
    }
    FS.writeFile(MOUNT + "/" + base, bytes);
    return base;
  }

  // The chosen drive starts again from the sample pictures at its next mount.
  function forget() {
    localStorage.removeItem(READY_KEY);
  }

  return { choose, forget, fetchSamples, mount, sync, files, snapshot, put, toBase64, removeTree };
})();
