// The converter page: PCX (and the pages of DCX) files through the toolkit's codec to PNG, and
// PNG to PCX, with the same results as the pcx tool's topng and frompng. The engine reads and
// writes the PNG chunks; the browser's own deflate streams compress and inflate their image
// data, so no canvas touches the pixels (a canvas would premultiply alpha and drop palettes).
// Nothing is sent anywhere.
"use strict";

(() => {
  const status = document.getElementById("status");
  const results = document.getElementById("results");
  const salvageBox = document.getElementById("salvage");
  const SALVAGE_HINT = "; “Convert what damaged files hold” converts what is there";
  // Filtered rows handed to the compressor at a time, and compressed bytes an IDAT chunk holds.
  const PIECE_BYTES = 1 << 20;
  const CHUNK_BYTES = 1 << 18;
  // Pages of a DCX file shown as pictures in the list; every page gets its link.
  const PREVIEWS = 4;

  window.Module = {
    onRuntimeInitialized: () => {
      window.pcxconv.ready = true;
      status.textContent = "Ready.";
    },
  };

  function engine() {
    if (!window.pcxconv.ready) {
      throw new Error("the converter is still loading");
    }
    return window.Module;
  }

  // The file in the engine's memory for the time `run` takes (which may wait).
  async function withInput(bytes, run) {
    const M = engine();
    const at = M._malloc(Math.max(bytes.length, 1));
    if (!at) {
      throw new Error("there is not enough memory for a file of this size");
    }
    try {
      M.HEAPU8.set(bytes, at);
      return await run(M, at);
    } finally {
      M._free(at);
    }
  }

  function failure(M) {
    return new Error(M.UTF8ToString(M._pcxconv_error()));
  }

  // The engine's result, copied out (its memory may move as it grows).
  function resultBytes(M) {
    const at = M._pcxconv_bytes();
    return M.HEAPU8.slice(at, at + M._pcxconv_size());
  }

  const CRC_TABLE = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      }
      table[n] = c >>> 0;
    }
    return table;
  })();

  function chunk(type, parts, size) {
    const out = new Uint8Array(size + 12);
    const view = new DataView(out.buffer);
    view.setUint32(0, size);
    for (let i = 0; i < 4; ++i) {
      out[4 + i] = type.charCodeAt(i);
    }
    let at = 8;
    for (const part of parts) {
      out.set(part, at);
      at += part.length;
    }
    let c = 0xffffffff;
    for (let i = 4; i < at; ++i) {
      c = CRC_TABLE[(c ^ out[i]) & 0xff] ^ (c >>> 8);
    }
    view.setUint32(at, (c ^ 0xffffffff) >>> 0);
    return out;
  }

  // The compressed stream as IDAT chunks of about CHUNK_BYTES each.
  async function idatChunks(readable) {
    const chunks = [];
    let parts = [];
    let size = 0;
    const reader = readable.getReader();
    for (;;) {
      const { value, done } = await reader.read();
      if (value && value.length) {
        parts.push(value);
        size += value.length;
      }
      if (size >= CHUNK_BYTES || (done && size > 0)) {
        chunks.push(chunk("IDAT", parts, size));
        parts = [];
        size = 0;
      }
      if (done) {
        return chunks;
      }
    }
  }

  // One page of a PCX or DCX file as a PNG blob, made and compressed a piece at a time.
  async function pageToPng(M, at, size, page, salvage) {
    if (!M._pcxconv_topng_begin(at, size, page, salvage ? 1 : 0)) {
      throw failure(M);
    }
    try {
      const head = resultBytes(M);
      const note = M.UTF8ToString(M._pcxconv_note());
      const compressor = new CompressionStream("deflate");
      const compressed = idatChunks(compressor.readable);
      const writer = compressor.writable.getWriter();
      try {
        for (;;) {
          const n = M._pcxconv_topng_rows(PIECE_BYTES);
          if (!n) {
            break;
          }
          await writer.write(resultBytes(M));
        }
        await writer.close();
      } catch (error) {
        writer.abort(error).catch(() => {});
        throw error;
      }
      const chunks = await compressed;
      return { blob: new Blob([head, ...chunks, chunk("IEND", [], 0)], { type: "image/png" }), note };
    } finally {
      M._pcxconv_topng_end();
    }
  }

  // A PNG as the bytes of a PCX file: the engine reads its chunks, the browser inflates its
  // image data, the engine unfilters the rows as they come and encodes the picture.
  async function pngToPcx(bytes) {
    const compressed = await withInput(bytes, (M, at) => {
      if (!M._pcxconv_frompng_begin(at, bytes.length)) {
        throw failure(M);
      }
      return resultBytes(M);
    });
    const M = engine();
    const inflater = new DecompressionStream("deflate");
    const writer = inflater.writable.getWriter();
    writer.write(compressed).catch(() => {});
    writer.close().catch(() => {});
    const reader = inflater.readable.getReader();
    let broken = null;
    for (;;) {
      let part;
      try {
        part = await reader.read();
      } catch (error) {
        broken = error;  // the rows decide whether it mattered
        break;
      }
      if (part.done) {
        break;
      }
      const fed = await withInput(part.value, (E, at) => E._pcxconv_frompng_feed(at, part.value.length));
      if (fed === 0) {
        reader.cancel().catch(() => {});
        throw failure(M);
      }
      if (fed === 2) {
        reader.cancel().catch(() => {});
        break;
      }
    }
    if (!M._pcxconv_frompng_end()) {
      const error = failure(M);
      if (broken && /end early/.test(error.message)) {
        throw new Error("the PNG is damaged: its compressed image data are broken");
      }
      throw error;
    }
    return resultBytes(M);
  }

  function stem(name) {
    return name.replace(/\.[^./\\]*$/, "");
  }

  function isPng(bytes) {
    return bytes.length >= 8 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e &&
           bytes[3] === 0x47;
  }

  // The engine holds one conversion at a time; files dropped while others convert wait their
  // turn rather than interleave with them at their waits.
  let turn = Promise.resolve();
  function convert(name, bytes, salvage, emit) {
    const mine = turn.then(() => convertNow(name, bytes, salvage, emit));
    turn = mine.catch(() => {});
    return mine;
  }

  // Converts one file by its content, not its name, handing each output to `emit` as it is
  // made ({name, blob}) so that a page is released before the next is made. Returns the notes.
  async function convertNow(name, bytes, salvage, emit) {
    if (isPng(bytes)) {
      const pcx = await pngToPcx(bytes);
      await emit({ name: stem(name) + ".pcx", blob: new Blob([pcx], { type: "image/x-pcx" }) });
      return [];
    }
    return withInput(bytes, async (M, at) => {
      const count = M._pcxconv_pages(at, bytes.length);
      if (!count) {
        throw failure(M);
      }
      const dcx = M._pcxconv_is_dcx(at, bytes.length) === 1;
      const notes = [];
      for (let page = 0; page < count; ++page) {
        const where = count > 1 ? `page ${page + 1}: ` : "";
        let made;
        try {
          made = await pageToPng(M, at, bytes.length, page, salvage);
        } catch (error) {
          const message = String(error.message || error);
          const hint = message.startsWith("the picture data end") ? SALVAGE_HINT : "";
          throw new Error(where + message + hint);
        }
        if (made.note) {
          notes.push(where + made.note);
        }
        await emit({ name: dcx ? `${stem(name)}-${page + 1}.png` : stem(name) + ".png", blob: made.blob });
      }
      return notes;
    });
  }

  function base64Of(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  // A file's entry in the list: its outputs are added as they come.
  function entry(name) {
    const item = document.createElement("li");
    item.append(name + " → ");
    results.prepend(item);
    let shown = 0;
    return {
      add(out) {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(out.blob);
        link.download = out.name;
        link.textContent = out.name;
        item.append(link, " ");
        if (out.name.endsWith(".png") && shown < PREVIEWS) {
          shown += 1;
          const img = document.createElement("img");
          img.src = link.href;
          img.alt = "the picture of " + out.name;
          img.loading = "lazy";
          item.append(img);
        }
      },
      finish(notes) {
        item.classList.add("done");
        for (const note of notes) {
          const line = document.createElement("div");
          line.className = "note";
          line.textContent = note;
          item.append(line);
        }
      },
      fail(error) {
        item.className = "error";
        item.append(document.createElement("br"),
                    "Not converted: " + String(error.message || error));
      },
    };
  }

  async function handle(files) {
    for (const file of files) {
      const shown = entry(file.name);
      status.textContent = "Converting " + file.name + "…";
      try {
        const bytes = new Uint8Array(await file.arrayBuffer());
        shown.finish(await convert(file.name, bytes, salvageBox.checked, (out) => shown.add(out)));
      } catch (error) {
        shown.fail(error);
      }
    }
    status.textContent = "Ready.";
  }

  window.pcxconv = {
    ready: false,
    // For scripts and tests: one file in base64, its first output back in base64, and the notes
    // of what a salvaged file was missing. options: {salvage: true} converts damaged files;
    // {count: true} returns only the number of outputs and their sizes, not their bytes.
    convertBase64: async (name, data, options = {}) => {
      const binary = atob(data);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; ++i) {
        bytes[i] = binary.charCodeAt(i);
      }
      const all = [];
      const notes = await convert(name, bytes, Boolean(options.salvage), async (out) => {
        all.push(options.count ? { name: out.name, size: out.blob.size }
                               : { name: out.name, data: base64Of(new Uint8Array(await out.blob.arrayBuffer())) });
      });
      return { name: all[0].name, data: all[0].data, outputs: all, notes };
    },
  };

  const chooser = document.getElementById("files");
  chooser.addEventListener("change", () => {
    handle([...chooser.files]);
    chooser.value = "";
  });
  document.getElementById("choose").addEventListener("click", () => chooser.click());
  const drop = document.getElementById("drop");
  drop.addEventListener("keydown", (e) => {
    if (e.target === drop && (e.key === "Enter" || e.key === " ")) {
      e.preventDefault();
      chooser.click();
    }
  });
  drop.addEventListener("dragover", (e) => {
    e.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (e) => {
    e.preventDefault();
    drop.classList.remove("over");
    handle([...e.dataTransfer.files]);
  });
})();
