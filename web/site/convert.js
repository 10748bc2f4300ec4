// The converter page: PCX (and the pages of DCX) files through the toolkit's codec to PNG, and
// PNG to PCX, PNG being decoded and encoded by the browser itself. Nothing is sent anywhere.
"use strict";

(() => {
  const status = document.getElementById("status");
  const results = document.getElementById("results");
  const salvageBox = document.getElementById("salvage");
  const SALVAGE_HINT = "; “Convert what damaged files hold” converts what is there";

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

  function withInput(bytes, run) {
    const M = engine();
    const at = M._malloc(Math.max(bytes.length, 1));
    try {
      M.HEAPU8.set(bytes, at);
      return run(M, at);
    } finally {
      M._free(at);
    }
  }

  function failure(M) {
    return new Error(M.UTF8ToString(M._pcxconv_error()));
  }

  // The pictures of a PCX file (one) or a DCX file (its pages) as RGBA, decoded by the engine;
  // 32-bit pictures keep their transparency. A damaged picture is refused, or with `salvage`
  // decoded as far as its data go, with a note of what is missing.
  function decodePictures(bytes, salvage) {
    return withInput(bytes, (M, at) => {
      const count = M._pcxconv_pages(at, bytes.length);
      if (!count) {
        throw failure(M);
      }
      const images = [];
      const notes = [];
      for (let page = 0; page < count; ++page) {
        const where = count > 1 ? `page ${page + 1}: ` : "";
        if (!M._pcxconv_decode(at, bytes.length, page, salvage ? 1 : 0)) {
          const error = failure(M);
          const hint = error.message.startsWith("the picture data end") ? SALVAGE_HINT : "";
          throw new Error(where + error.message + hint);
        }
        const note = M.UTF8ToString(M._pcxconv_note());
        if (note) {
          notes.push(where + note);
        }
        const width = M._pcxconv_width();
        const height = M._pcxconv_height();
        const image = new ImageData(width, height);
        image.data.set(M.HEAPU8.subarray(M._pcxconv_bytes(), M._pcxconv_bytes() + width * height * 4));
        images.push(image);
      }
      return { dcx: M._pcxconv_is_dcx(at, bytes.length) === 1, images, notes };
    });
  }

  function encodePcx(image) {
    return withInput(image.data, (M, at) => {
      if (!M._pcxconv_encode(at, image.width, image.height)) {
        throw failure(M);
      }
      return M.HEAPU8.slice(M._pcxconv_bytes(), M._pcxconv_bytes() + M._pcxconv_size());
    });
  }

  function pngOf(image) {
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    canvas.getContext("2d").putImageData(image, 0, 0);
    return new Promise((resolve, reject) =>
      canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("the browser could not encode the PNG"))), "image/png"));
  }

  // The PNG's stored colours, without the browser's colour management.
  async function imageOfPng(bytes) {
    let bitmap;
    try {
      bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                       { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    } catch (error) {
      throw new Error("the browser cannot read it as a PNG picture");
    }
    const canvas = document.createElement("canvas");
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    return context.getImageData(0, 0, bitmap.width, bitmap.height);
  }

  function stem(name) {
    return name.replace(/\.[^./\\]*$/, "");
  }

  // Converts one file by its content, not its name: {outputs: [{name, blob}], notes}.
  async function convert(name, bytes, salvage) {
    if (bytes.length >= 8 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47) {
      const pcx = encodePcx(await imageOfPng(bytes));
      return { outputs: [{ name: stem(name) + ".pcx", blob: new Blob([pcx], { type: "image/x-pcx" }) }], notes: [] };
    }
    const { dcx, images, notes } = decodePictures(bytes, salvage);
    const out = [];
    for (let i = 0; i < images.length; ++i) {
      out.push({ name: dcx ? `${stem(name)}-${i + 1}.png` : stem(name) + ".png", blob: await pngOf(images[i]) });
    }
    return { outputs: out, notes };
  }

  function base64Of(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  function show(name, converted, error) {
    const item = document.createElement("li");
    if (error) {
      item.textContent = `${name}: ${error.message || error}`;
      item.className = "error";
    } else {
      item.append(name + " → ");
      for (const out of converted.outputs) {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(out.blob);
        link.download = out.name;
        link.textContent = out.name;
        item.append(link, " ");
        if (out.name.endsWith(".png")) {
          const img = document.createElement("img");
          img.src = link.href;
          img.alt = out.name;
          item.append(img);
        }
      }
      for (const note of converted.notes) {
        const line = document.createElement("div");
        line.className = "note";
        line.textContent = note;
        item.append(line);
      }
    }
    results.prepend(item);
  }

  async function handle(files) {
    for (const file of files) {
      try {
        show(file.name, await convert(file.name, new Uint8Array(await file.arrayBuffer()), salvageBox.checked));
      } catch (error) {
        show(file.name, null, error);
      }
    }
  }

  window.pcxconv = {
    ready: false,
    // For scripts and tests: one file in base64, its first output back in base64, and the notes
    // of what a salvaged file was missing. options: {salvage: true} converts damaged files.
    convertBase64: async (name, data, options = {}) => {
      const binary = atob(data);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; ++i) {
        bytes[i] = binary.charCodeAt(i);
      }
      const { outputs, notes } = await convert(name, bytes, Boolean(options.salvage));
      const all = [];
      for (const out of outputs) {
        all.push({ name: out.name, data: base64Of(new Uint8Array(await out.blob.arrayBuffer())) });
      }
      return { name: all[0].name, data: all[0].data, outputs: all, notes };
    },
  };

  const chooser = document.getElementById("files");
  chooser.addEventListener("change", () => handle(chooser.files));
  const drop = document.getElementById("drop");
  drop.addEventListener("dragover", (e) => {
    e.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", (e) => {
    e.preventDefault();
    drop.classList.remove("over");
    handle(e.dataTransfer.files);
  });
})();
