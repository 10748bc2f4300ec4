// run.html?program=NAME: one program of the browser edition in a canvas.
//
// The query holds the machine's settings by their names without the PCXKIT_ prefix
// (adapter=vga, heap=40000, vesa_modes=100,101, screen=800x600) and keys= with a key script:
// with keys the program runs headless in virtual time as natively, and shots=1 collects its
// screens. When it ends, document.title is "exit N", window.pcxkit.shots holds the screens as
// PNG data URLs (the exit screen last) and window.pcxkit.drive() the drive's files in base64.
"use strict";

(() => {
  const PROGRAMS = ["vesacopy", "vesashow", "vgacopy", "vgashow", "egacopy", "egashow",
                    "vesainfo", "paldemo", "lookit"];
  const SHOTS_DIR = "/shots";
  // Query names that steer the page rather than the machine.
  const PAGE_PARAMS = new Set(["program", "keys", "shots", "reset"]);
  // The machine's settings a query may give, by their names without PCXKIT_. Anything else in
  // the address is refused rather than passed on to the program's environment.
  const SETTINGS = new Set(["display", "adapter", "vram_kb", "vesa_modes", "heap", "disk_free",
                            "speed", "screen", "aspect"]);

  const query = new URLSearchParams(location.search);
  const program = query.get("program") || "";
  const status = document.getElementById("status");
  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const log = document.getElementById("log");

  const state = { shots: [], exitCode: null, running: false, module: null };
  window.pcxkit = {
    shots: state.shots,
    exitCode: null,
    running: false,
    drive: () => (state.module ? PcxkitDrive.snapshot(state.module.FS) : {}),
  };

  function say(text) {
    status.textContent = text;
  }

  function appendLog(text) {
    log.hidden = false;
    log.textContent += text + "\n";
  }

  // --- The screen --------------------------------------------------------------------------

  const context = canvas.getContext("2d");
  let image = null;
  // The emulated screen's size, which the canvas's picture may be scaled from.
  const screen = { width: 0, height: 0 };
  window.pcxkit.screen = screen;

  // The room for the picture in device pixels: the stage's width, and the height left in the
  // window below its top. The program places the picture in it as a window would (whole
  // multiples, the monitor's shape, filtered shrinking); a change wakes it to do so again.
  const room = { width: 0, height: 0, version: 0 };
  function measureRoom() {
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const width = Math.max(Math.floor(stage.clientWidth * ratio), 1);
    const height = Math.max(Math.floor((window.innerHeight - box.top - 16) * ratio), 1);
    if (width !== room.width || height !== room.height) {
      room.width = width;
      room.height = height;
      room.version += 1;
      if (wake) {
        wake();
      }
    }
  }
  window.addEventListener("resize", measureRoom);
  new ResizeObserver(measureRoom).observe(stage);

  function present(rgb, width, height, cssWidth, cssHeight, screenWidth, screenHeight) {
    if (canvas.width !== width || canvas.height !== height || !image) {
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
    }
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = (cssWidth / ratio) + "px";
    canvas.style.height = (cssHeight / ratio) + "px";
    screen.width = screenWidth;
    screen.height = screenHeight;
    const px = image.data;
    for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
      px[i] = rgb[j];
      px[i + 1] = rgb[j + 1];
      px[i + 2] = rgb[j + 2];
      px[i + 3] = 255;
    }
    context.putImageData(image, 0, 0);
  }

  // An emulated desktop that draws its own pointer has the page's hidden over the picture.
  function ownPointer(own) {
    canvas.style.cursor = own ? "none" : "";
  }

  // PNG through the browser's own encoder: lossless, opaque, the frame's pixels exactly.
  const encoder = document.createElement("canvas");
  function encodePng(rgb, width, height) {
    encoder.width = width;
    encoder.height = height;
    const ctx = encoder.getContext("2d");
    const data = ctx.createImageData(width, height);
    for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
      data.data[i] = rgb[j];
      data.data[i + 1] = rgb[j + 1];
      data.data[i + 2] = rgb[j + 2];
      data.data[i + 3] = 255;
    }
    ctx.putImageData(data, 0, 0);
    const url = encoder.toDataURL("image/png");
    const binary = atob(url.slice(url.indexOf(",") + 1));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) {
      bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
  }

  function shot(path, bytes) {
    if (path.startsWith(SHOTS_DIR + "/")) {
      state.shots.push("data:image/png;base64," + PcxkitDrive.toBase64(bytes));
    }
  }

  // --- Input -------------------------------------------------------------------------------

  const events = [];
  let wake = null;

  function push(event) {
    events.push(event);
    if (wake) {
      wake();
    }
  }

  // Sleeps until the next event, a change of the room for the picture or the timeout, whichever
  // comes first. The program goes on in a turn of its own rather than in the timer's, so its next
  // timer is not nested in this one and keeps its precision (nested timers wait 4 ms at least).
  function wait(millis) {
    if (events.length) {
      return Promise.resolve();
    }
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        wake = null;
        yieldTurn().then(resolve);
      }, millis);
      wake = () => {
        clearTimeout(timer);
        wake = null;
        resolve();
      };
    });
  }

  // A turn for the browser without the floor nested timers have. One channel serves every
  // yield, so no port is left to the garbage collector with a message in flight.
  const channel = new MessageChannel();
  const yielded = [];
  channel.port1.onmessage = () => {
    const resolve = yielded.shift();
    if (resolve) {
      resolve();
    }
  };
  function yieldTurn() {
    return new Promise((resolve) => {
      yielded.push(resolve);
      channel.port2.postMessage(0);
    });
  }

  const SHIFTED = { "`": "~", "1": "!", "2": "@", "3": "#", "4": "$", "5": "%", "6": "^",
                    "7": "&", "8": "*", "9": "(", "0": ")", "-": "_", "=": "+", "[": "{",
                    "]": "}", "\\": "|", ";": ":", "'": "\"", ",": "<", ".": ">", "/": "?" };
  const CODE_CHARS = { Backquote: "`", Minus: "-", Equal: "=", BracketLeft: "[",
                       BracketRight: "]", Backslash: "\\", Semicolon: ";", Quote: "'",
                       Comma: ",", Period: ".", Slash: "/" };

  function mods(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
  }

  // The character a key types on a US keyboard. With ctrl or alt held some systems type
  // something else (or nothing), so the key's position decides then.
  function keyChar(e) {
    if (e.ctrlKey || e.altKey) {
      let c = "";
      if (/^Key[A-Z]$/.test(e.code)) {
        c = e.code.slice(3).toLowerCase();
      } else if (/^Digit[0-9]$/.test(e.code)) {
        c = e.code.slice(5);
      } else if (CODE_CHARS[e.code]) {
        c = CODE_CHARS[e.code];
      }
      if (c) {
        if (e.shiftKey) {
          c = SHIFTED[c] || c.toUpperCase();
        }
        return c.charCodeAt(0);
      }
    }
    if (e.key.length === 1) {
      const code = e.key.charCodeAt(0);
      return code > 0x20 && code < 0x7f ? code : 0;
    }
    return 0;
  }

  // Keys the browser keeps for itself: reload, full screen, its tools.
  function browserKey(e) {
    return e.key === "F5" || e.key === "F11" || e.key === "F12" ||
           (e.ctrlKey && (e.key === "r" || e.key === "R"));
  }

  const typed = new Map();  // what each held key typed, so its release reports the same

  document.addEventListener("keydown", (e) => {
    if (!state.running || browserKey(e) || e.target.closest("input, button, a")) {
      return;
    }
    e.preventDefault();
    const ch = keyChar(e);
    typed.set(e.code, ch);
    push({ kind: 1, key: e.key, ch, mods: mods(e) });
  });

  document.addEventListener("keyup", (e) => {
    if (!state.running || browserKey(e)) {
      return;
    }
    const ch = typed.has(e.code) ? typed.get(e.code) : keyChar(e);
    typed.delete(e.code);
    push({ kind: 2, key: e.key, ch, mods: mods(e) });
  });

  function mouse(kind) {
    return (e) => {
      if (!state.running) {
        return;
      }
      const r = canvas.getBoundingClientRect();
      const x = Math.floor((e.clientX - r.left) * screen.width / Math.max(r.width, 1));
      const y = Math.floor((e.clientY - r.top) * screen.height / Math.max(r.height, 1));
      const button = kind === 3 ? 0 : ({ 0: 1, 2: 2, 1: 3 })[e.button] || 0;
      if (kind !== 3 && button === 0) {
        return;
      }
      e.preventDefault();
      if (kind === 4) {
        canvas.focus();
      }
      push({ kind, x, y, button, mods: mods(e) });
    };
  }
  canvas.addEventListener("mousemove", mouse(3));
  canvas.addEventListener("mousedown", mouse(4));
  canvas.addEventListener("mouseup", mouse(5));
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  // The pointer off the picture and the page's focus, for a desktop that draws its own pointer
  // and captions.
  function notice(kind) {
    return () => {
      if (state.running) {
        push({ kind });
      }
    };
  }
  canvas.addEventListener("pointerleave", notice(6));
  canvas.addEventListener("pointerenter", notice(7));
  window.addEventListener("blur", notice(8));
  window.addEventListener("focus", notice(9));

  // --- The drive panel ---------------------------------------------------------------------

  const driveList = document.getElementById("drive-files");

  // What the drive holds, by name, size and time of change: the list and the saves follow it.
  function driveSignature() {
    return PcxkitDrive.files(state.module.FS).map((f) => {
      const st = state.module.FS.stat(f.path);
      return `${f.name}:${st.size}:${+st.mtime}`;
    }).join("|");
  }

  let shownSignature = null;
  let links = [];
  function showDrive() {
    if (!state.module) {
      return;
    }
    const signature = driveSignature();
    if (signature === shownSignature) {
      return;
    }
    shownSignature = signature;
    links.forEach((url) => URL.revokeObjectURL(url));
    links = [];
    driveList.textContent = "";
    for (const f of PcxkitDrive.files(state.module.FS)) {
      const bytes = state.module.FS.readFile(f.path);
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.textContent = f.name;
      link.download = f.name;
      link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
      links.push(link.href);
      item.append(link, " " + bytes.length.toLocaleString("en") + " bytes");
      driveList.append(item);
    }
  }

  // What a program writes while it runs is saved every few seconds and when the page is hidden,
  // one save at a time; the list follows.
  const SAVE_EVERY_MS = 3000;
  let saving = null;
  let savedSignature = null;
  function save() {
    if (!state.module || saving) {
      return saving || Promise.resolve();
    }
    const signature = driveSignature();
    if (signature === savedSignature) {
      return Promise.resolve();
    }
    saving = PcxkitDrive.sync(state.module.FS, false)
      .then(() => {
        savedSignature = signature;
      })
      .catch((error) => appendLog("the drive could not be saved: " + error))
      .finally(() => {
        saving = null;
      });
    return saving;
  }
  setInterval(() => {
    if (state.running) {
      save().then(showDrive);
    }
  }, SAVE_EVERY_MS);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden" && state.running) {
      save();
    }
  });

  async function addFiles(list) {
    if (!state.module) {
      return;
    }
    for (const file of list) {
      try {
        const name = PcxkitDrive.put(state.module.FS, file.name,
                                     new Uint8Array(await file.arrayBuffer()));
        appendLog("C:\\" + name + " added");
      } catch (error) {
        appendLog(String(error.message || error));
      }
    }
    await save();
    showDrive();
  }

  const chooser = document.getElementById("drive-add");
  chooser.addEventListener("change", () => addFiles(chooser.files));
  const dropZone = document.getElementById("drive");
  dropZone.addEventListener("dragover", (e) => e.preventDefault());
  dropZone.addEventListener("drop", (e) => {
    e.preventDefault();
    addFiles(e.dataTransfer.files);
  });
  document.getElementById("drive-reset").addEventListener("click", () => {
    PcxkitDrive.forget();
    const again = new URLSearchParams(location.search);
    again.delete("reset");
    location.search = again.toString();
  });

  // --- The run -----------------------------------------------------------------------------

  function environment() {
    const env = {};
    for (const [name, value] of query) {
      if (SETTINGS.has(name)) {
        env["PCXKIT_" + name.toUpperCase()] = value;
      } else if (!PAGE_PARAMS.has(name)) {
        appendLog(`'${name}' is not a setting of the machine; it is left out.`);
      }
    }
    if (query.has("keys")) {
      env.PCXKIT_KEYS = query.get("keys");
      if (!env.PCXKIT_DISPLAY) {
        env.PCXKIT_DISPLAY = "headless";
      }
    }
    if (query.get("shots") === "1") {
      env.PCXKIT_SHOTS = SHOTS_DIR;
    }
    return env;
  }

  async function finish(code) {
    ownPointer(false);
    state.running = false;
    window.pcxkit.running = false;
    state.exitCode = code;
    window.pcxkit.exitCode = code;
    await saving;
    await save();
    showDrive();
    say(program.toUpperCase() + " ended with status " + code + ".");
    document.title = "exit " + code;
  }

  async function start() {
    if (!PROGRAMS.includes(program)) {
      say("No such program: choose one on the index page.");
      document.title = "exit 2";
      return;
    }
    document.getElementById("name").textContent = program.toUpperCase();
    say("Loading " + program.toUpperCase() + "…");
    const scripted = query.has("keys");
    PcxkitDrive.choose(scripted ? "script" : "visitor");
    if (query.get("reset") === "1" && !scripted) {
      appendLog("reset=1 applies to runs with a key script; your drive is reset by its button.");
    }
    await PcxkitDrive.fetchSamples();
    const Module = {
      noInitialRun: false,
      arguments: [],
      thisProgram: program,
      print: (text) => appendLog(text),
      printErr: (text) => appendLog(text),
      pcxkitPresent: present,
      pcxkitRoom: () => {
        if (!room.version) {
          measureRoom();
        }
        return room;
      },
      pcxkitOwnPointer: ownPointer,
      pcxkitEncodePng: encodePng,
      pcxkitShot: shot,
      pcxkitEvents: events,
      pcxkitWait: wait,
      pcxkitYield: yieldTurn,
      preRun: [() => {
        Module.addRunDependency("drive");
        PcxkitDrive.mount(Module.FS, Module.IDBFS, scripted && query.get("reset") === "1")
          .then((warning) => {
            if (warning) {
              appendLog(warning);
            }
            Object.assign(Module.ENV, environment());
            Module.removeRunDependency("drive");
          })
          .catch((error) => {
            appendLog("the drive could not be opened: " + error);
            Module.removeRunDependency("drive");
          });
      }],
      onRuntimeInitialized: () => {
        measureRoom();
        state.running = true;
        window.pcxkit.running = true;
        say(query.has("keys") ? "Running the key script…" : "Running: type at the screen.");
        canvas.focus();
        showDrive();
      },
      onExit: (code) => finish(code),
      onAbort: (what) => {
        appendLog("stopped: " + what);
        finish(134);
      },
    };
    state.module = Module;
    window.Module = Module;
    const script = document.createElement("script");
    script.src = program + ".js";
    script.onerror = () => say("The program " + program + " could not be loaded.");
    document.body.append(script);
  }

  start().catch((error) => {
    say("The program could not be started: " + error);
    document.title = "exit 2";
  });
})();
