// run.html?program=NAME: one program of the browser edition in a canvas.
//
// The query holds the machine's settings by their names without the PCXKIT_ prefix
// (adapter=vga, heap=40000, vesa_modes=100,101, screen=800x600) and keys= with a key script:
// with keys the program runs headless in virtual time as natively, and shots=1 collects its
// screens. Such a run, and one on the headless display, works on a drive of its own, never the
// visitor's. When it ends, document.title is "exit N", window.pcxkit.shots holds the screens as
// PNG data URLs (the exit screen last) and window.pcxkit.drive() the drive's files in base64.
// A run the visitor drives has the program's name in the title instead, and exitCode set.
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
  const consoleRegion = document.getElementById("console");
  const NAME = program.toUpperCase();
  const scripted = query.has("keys") || query.get("display") === "headless";
  // What a visitor is told to press, one line a program.
  const HELP = {
    vesacopy: "Any key at the prompt shows COLOR256.PCX; the next writes TESTVESA.PCX and ends it.",
    vesashow: "It shows TESTVESA.PCX; any key ends it.",
    vgacopy: "Any key at the prompt shows COLOR256.PCX, writes TEST256.PCX and ends it.",
    vgashow: "It shows TEST256.PCX; any key ends it.",
    egacopy: "It shows COLOR16.PCX; any key writes TEST16.PCX and ends it.",
    egashow: "It shows TEST16.PCX; any key ends it.",
    vesainfo: "Any key goes on to the next step: the mode, the framed picture, the overlay, gray.",
    paldemo: "Any key goes on to the next of the palette operations.",
    lookit: "Enter closes the About box; Alt+F, O opens a picture; Alt+V zooms; Alt+F, X ends. The mouse works too.",
  };
  // The keys a phone's keyboard lacks that each program uses.
  const ROW = ["Escape", "Enter", "Tab", "Alt", "ArrowLeft", "ArrowUp", "ArrowDown", "ArrowRight"];
  const ROW_LOOKIT = ROW.concat(["F10"]);

  const state = { shots: [], exitCode: null, running: false, module: null, opened: false };
  window.pcxkit = {
    shots: state.shots,
    exitCode: null,
    running: false,
    drive: () => (state.opened ? PcxkitDrive.snapshot() : {}),
  };

  function say(text) {
    status.textContent = text;
  }

  function appendLog(text) {
    log.hidden = false;
    log.textContent += text + "\n";
  }

  // Every line the program writes to its console is read out by a screen reader, politely; the
  // region keeps the last few so it does not grow with a long run.
  const CONSOLE_LINES = 40;
  const programLog = document.getElementById("program-log");
  function consoleLine(text) {
    programLog.textContent += text + "\n";
    const line = document.createElement("div");
    line.textContent = text;
    consoleRegion.append(line);
    while (consoleRegion.childElementCount > CONSOLE_LINES) {
      consoleRegion.firstElementChild.remove();
    }
  }

  function label(state) {
    canvas.setAttribute("aria-label", NAME + " screen: " + state);
  }

  // --- The screen --------------------------------------------------------------------------

  // Opaque, so the compositor need not blend the picture with the stage; desynchronized, so a
  // frame goes to the screen without the main thread copying the whole canvas for the
  // compositor (a pointer's move puts a few rows, and costs what putting them costs).
  const context = canvas.getContext("2d", { alpha: false, desynchronized: true });
  let canvasShown = "";
  // The emulated screen's size, which the canvas's picture may be scaled from.
  const screen = { width: 0, height: 0 };
  window.pcxkit.screen = screen;

  // The room for the picture in device pixels: the stage's width, and the height left in the
  // window below its top. The program places the picture in it as a window would (whole
  // multiples, the monitor's shape, filtered shrinking); a change wakes it to do so again.
  const room = { width: 0, height: 0, version: 0 };
  function measureRoom() {
    const ratio = window.devicePixelRatio || 1;
    // The stage's size is the page's (the style sheet gives it the window's height less the
    // lines under it, or on a phone the width and a monitor's shape), so the picture arriving
    // moves nothing on the page.
    const width = Math.max(Math.floor(stage.clientWidth * ratio), 1);
    const height = Math.max(Math.floor(stage.clientHeight * ratio), 1);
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

  // Rows top to bottom (exclusive) of the picture changed since the last one; a new size
  // redraws all. The picture is the program's own memory, four bytes a pixel: it is handed to
  // the canvas as it is, and only the changed rows are put.
  function present(rgba, width, height, cssWidth, cssHeight, screenWidth, screenHeight, top, bottom) {
    let first = top;
    let last = bottom - 1;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      first = 0;
      last = height - 1;
    }
    if (!window.pcxkit.firstFrame) {
      window.pcxkit.firstFrame = performance.now();  // for tests/web/measure.py
    }
    // The canvas's size on the page is written only when it changes: a frame then leaves the
    // page's layout alone, and the next pointer move's reading of the canvas's place costs
    // nothing.
    const ratio = window.devicePixelRatio || 1;
    const shown = `${cssWidth}x${cssHeight}/${ratio} of ${width}x${height}`;
    if (shown !== canvasShown) {
      canvasShown = shown;
      canvas.style.width = (cssWidth / ratio) + "px";
      canvas.style.height = (cssHeight / ratio) + "px";
      // Enlarged pixels stay crisp; a picture larger than the room is shrunk with filtering.
      canvas.classList.toggle("shrunk", cssWidth < width || cssHeight < height);
    }
    screen.width = screenWidth;
    screen.height = screenHeight;
    first = Math.max(first | 0, 0);
    last = Math.min(last | 0, height - 1);
    if (last < first) {
      return;
    }
    context.putImageData(new ImageData(rgba, width, height), 0, 0, 0, first, width, last - first + 1);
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

  // A move still waiting for the program is replaced by the next one, as a mouse's driver
  // keeps only where the mouse is: the program draws the pointer once for all of them.
  function push(event) {
    const last = events[events.length - 1];
    if (event.kind === 3 && last && last.kind === 3 && last.mods === event.mods) {
      events[events.length - 1] = event;
      return;
    }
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

  // The combination that takes the keyboard out of the running screen to the page's controls.
  function leavesScreen(e) {
    return e.ctrlKey && e.altKey && e.key === "Home";
  }

  const typing = document.getElementById("typing");
  // The program has the keyboard while the screen, the phone's typing field or nothing else
  // has the focus; the page's controls keep their keys.
  function toProgram(e) {
    return e.target === canvas || e.target === typing || e.target === document.body ||
           e.target === document.documentElement;
  }

  const typed = new Map();  // what each held key typed, so its release reports the same

  document.addEventListener("keydown", (e) => {
    if (leavesScreen(e)) {
      e.preventDefault();
      document.getElementById(state.running ? "keyboard" : "drive-choose").focus();
      return;
    }
    if (!state.running || browserKey(e) || !toProgram(e) || e.isComposing ||
        e.key === "Unidentified" || e.key === "Process") {
      return;  // a phone's keyboard gives its characters as input instead
    }
    e.preventDefault();
    const ch = keyChar(e);
    typed.set(e.code, ch);
    push({ kind: 1, key: e.key, ch, mods: mods(e) | stickyAlt() });
  });

  document.addEventListener("keyup", (e) => {
    if (!state.running || browserKey(e) || !typed.has(e.code)) {
      return;
    }
    const ch = typed.get(e.code);
    typed.delete(e.code);
    push({ kind: 2, key: e.key, ch, mods: mods(e) });
  });

  // One press and release, as the phone's keyboard and the row of keys give them.
  function tap(key, ch, extra) {
    const m = (extra || 0) | stickyAlt();
    push({ kind: 1, key, ch, mods: m });
    push({ kind: 2, key, ch, mods: m });
  }

  // Alt on the row stays down for the next key, as phones have no way to hold two.
  const altButton = { pressed: false, element: null };
  function stickyAlt() {
    if (!altButton.pressed) {
      return 0;
    }
    altButton.pressed = false;
    altButton.element.setAttribute("aria-pressed", "false");
    return 4;
  }

  // A phone types into the field; each character goes on to the program and the field stays
  // empty.
  typing.addEventListener("input", (e) => {
    if (state.running) {
      if (e.inputType === "deleteContentBackward") {
        tap("Backspace", 0);
      } else if (e.inputType === "insertLineBreak") {
        tap("Enter", 0);
      } else {
        for (const c of typing.value) {
          const code = c.charCodeAt(0);
          if (code === 0x20) {
            tap(" ", 0);
          } else if (code > 0x20 && code < 0x7f) {
            tap(c, code, c >= "A" && c <= "Z" ? 1 : 0);
          }
        }
      }
    }
    typing.value = "";
  });

  const LABELS = { Escape: "Esc", ArrowLeft: "←", ArrowUp: "↑", ArrowDown: "↓", ArrowRight: "→" };
  const NAMES = { ArrowLeft: "Left", ArrowUp: "Up", ArrowDown: "Down", ArrowRight: "Right" };
  function buildKeyRow() {
    const row = document.getElementById("keyrow");
    for (const key of program === "lookit" ? ROW_LOOKIT : ROW) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = LABELS[key] || key;
      if (NAMES[key]) {
        button.setAttribute("aria-label", NAMES[key]);
      }
      // The field keeps the focus, so the phone's keyboard stays up.
      button.addEventListener("pointerdown", (e) => e.preventDefault());
      if (key === "Alt") {
        altButton.element = button;
        button.setAttribute("aria-pressed", "false");
        button.addEventListener("click", () => {
          altButton.pressed = !altButton.pressed;
          button.setAttribute("aria-pressed", String(altButton.pressed));
        });
      } else {
        const ch = { Enter: 13, Escape: 27, Tab: 9 }[key] || 0;
        button.addEventListener("click", () => state.running && tap(key, ch));
      }
      row.append(button);
    }
  }
  buildKeyRow();

  const keysPanel = document.getElementById("keys");
  const keyboardButton = document.getElementById("keyboard");
  keyboardButton.setAttribute("aria-expanded", "false");
  keyboardButton.addEventListener("click", () => {
    keysPanel.hidden = !keysPanel.hidden;
    keyboardButton.setAttribute("aria-expanded", String(!keysPanel.hidden));
    if (!keysPanel.hidden) {
      typing.focus();
    }
  });

  const fullscreenButton = document.getElementById("fullscreen");
  if (!stage.requestFullscreen) {
    fullscreenButton.hidden = true;
  }
  fullscreenButton.addEventListener("click", () => {
    stage.requestFullscreen().then(() => canvas.focus(), (error) => appendLog(String(error)));
  });
  document.addEventListener("fullscreenchange", measureRoom);

  document.getElementById("restart").addEventListener("click", () => location.reload());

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

  // What the drive holds, by name, size and time of change: the list follows it.
  function driveSignature() {
    return PcxkitDrive.files().map((f) => {
      const st = state.module.FS.stat(f.path);
      return `${f.name}:${st.size}:${+st.mtime}`;
    }).join("|");
  }

  // A file's download is made when its link is about to be used (pointed at, focused or
  // clicked), not each time the list changes: the list costs nothing while a program starts.
  let links = [];
  function prepareLink(link, path) {
    return () => {
      if (link.dataset.ready === "1") {
        return;
      }
      link.dataset.ready = "1";
      const url = URL.createObjectURL(new Blob([state.module.FS.readFile(path)],
                                                { type: "application/octet-stream" }));
      links.push(url);
      link.href = url;
    };
  }

  // 1,234,567: by hand, as the number formatter's first use costs a start-up its data.
  function grouped(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  }

  let shownSignature = null;
  function showDrive() {
    if (!state.opened) {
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
    for (const f of PcxkitDrive.files()) {
      const size = state.module.FS.stat(f.path).size;
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.textContent = f.name;
      link.download = f.name;
      link.href = "#";
      const prepare = prepareLink(link, f.path);
      for (const kind of ["pointerenter", "focus", "touchstart", "click"]) {
        link.addEventListener(kind, prepare, { passive: true });
      }
      item.append(link, " " + grouped(size) + " bytes");
      driveList.append(item);
    }
  }

  // What a program writes while it runs is stored every few seconds, when the page is hidden
  // and when it ends; each store first takes in what other tabs changed.
  const SAVE_EVERY_MS = 3000;
  function save() {
    if (!state.opened) {
      return Promise.resolve();
    }
    return PcxkitDrive.sync()
      .catch((error) => appendLog("the drive could not be saved: " + error))
      .then(showDrive);
  }
  setInterval(() => {
    if (state.running) {
      save();
    }
  }, SAVE_EVERY_MS);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden" && state.opened) {
      save();
    }
  });

  // The visitor's files go onto the drive; a file that takes the place of one already there,
  // or of another of the same upload, says so.
  async function addFiles(list) {
    if (!state.opened) {
      appendLog("the drive is not open yet; add the files again in a moment");
      return;
    }
    await PcxkitDrive.sync();
    const fromUpload = new Map();
    for (const file of list) {
      try {
        const name = PcxkitDrive.dosName(file.name);
        const onDrive = PcxkitDrive.has(name);
        PcxkitDrive.put(name, new Uint8Array(await file.arrayBuffer()));
        if (fromUpload.has(name)) {
          appendLog(`C:\\${name}: ${file.name} replaced ${fromUpload.get(name)} of the same upload`);
        } else if (onDrive) {
          appendLog(`C:\\${name}: ${file.name} replaced the file that was on the drive`);
        } else {
          appendLog(`C:\\${name} added`);
        }
        fromUpload.set(name, file.name);
      } catch (error) {
        appendLog(String(error.message || error));
      }
    }
    await save();
  }

  const chooser = document.getElementById("drive-add");
  chooser.addEventListener("change", () => {
    addFiles([...chooser.files]);
    chooser.value = "";
  });
  document.getElementById("drive-choose").addEventListener("click", () => chooser.click());
  const dropZone = document.getElementById("drive");
  dropZone.addEventListener("dragover", (e) => e.preventDefault());
  dropZone.addEventListener("drop", (e) => {
    e.preventDefault();
    addFiles([...e.dataTransfer.files]);
  });
  // The drop zone takes the focus so keyboards reach it; Enter there chooses files.
  dropZone.addEventListener("keydown", (e) => {
    if (e.target === dropZone && (e.key === "Enter" || e.key === " ")) {
      e.preventDefault();
      chooser.click();
    }
  });
  document.getElementById("drive-reset").addEventListener("click", async () => {
    if (!state.opened) {
      return;
    }
    try {
      await PcxkitDrive.reset();
      appendLog("drive C: holds the sample pictures again");
    } catch (error) {
      appendLog("the drive could not be reset: " + error);
    }
    showDrive();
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
    if (state.exitCode !== null) {
      return;
    }
    ownPointer(false);
    state.running = false;
    window.pcxkit.running = false;
    state.exitCode = code;
    await save();
    window.pcxkit.exitCode = code;
    say(NAME + " ended with status " + code + ".");
    label("ended with status " + code);
    document.getElementById("restart").hidden = false;
    document.title = scripted ? "exit " + code : NAME + " ended · pcxkit";
  }

  async function start() {
    if (!PROGRAMS.includes(program)) {
      say("No such program: choose one on the index page.");
      document.title = "exit 2";
      return;
    }
    document.getElementById("name").textContent = NAME;
    document.getElementById("help").textContent = HELP[program];
    document.title = NAME + " · pcxkit";
    label("loading");
    say("Loading " + NAME + "…");
    PcxkitDrive.choose(scripted ? "script" : "visitor");
    if (query.get("reset") === "1" && !scripted) {
      appendLog("reset=1 applies to runs with a key script; your drive is reset by its button.");
    }
    const Module = {
      noInitialRun: false,
      arguments: [],
      thisProgram: program,
      print: consoleLine,
      printErr: (text) => {
        consoleLine(text);
        appendLog(text);
      },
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
      // With a status to set, the runtime starts the program in a task of its own, after the
      // one that opened the drive.
      setStatus: () => {},
      preRun: [() => {
        Module.addRunDependency("drive");
        PcxkitDrive.open(Module.FS, showDrive)
          .then((warning) => {
            if (warning) {
              appendLog(warning);
            }
          }, (error) => appendLog("the drive could not be opened: " + error))
          .finally(() => {
            state.opened = true;
            Object.assign(Module.ENV, environment());
            Module.removeRunDependency("drive");
          });
      }],
      onRuntimeInitialized: () => {
        window.pcxkit.started = performance.now();  // for tests/web/measure.py
        measureRoom();
        state.running = true;
        window.pcxkit.running = true;
        say(query.has("keys") ? "Running the key script…" : "Running: type at the screen.");
        label("running");
        PcxkitOffline.keep();
        if (!scripted) {
          canvas.focus();
        }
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
    // The program's code is fetched alongside its script, not once the script has run.
    const preload = document.createElement("link");
    preload.rel = "preload";
    preload.as = "fetch";
    preload.crossOrigin = "anonymous";
    preload.href = program + ".wasm";
    document.head.append(preload);
    const script = document.createElement("script");
    script.src = program + ".js";
    script.onerror = () => say("The program " + program + " could not be loaded.");
    document.body.append(script);
    // The drive's storage is opened (and a first visit's samples fetched) while the program's
    // code loads, never before it is asked for.
    PcxkitDrive.prepare(scripted && query.get("reset") === "1");
  }

  start().catch((error) => {
    say("The program could not be started: " + error);
    document.title = "exit 2";
  });
})();
