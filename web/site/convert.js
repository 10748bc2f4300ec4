// The converter page: PCX (and the pages of DCX) files through the toolkit's codec to PNG, and
// PNG to PCX, PNG being decoded and encoded by the browser itself. Nothing is sent anywhere.
"use strict";

(() => {
  const status = document.getElementById("status");
  const results = document.getElementById("results");
  const DCX_MAGIC = 0x3ade68b1;
  const DCX_MAX_PAGES = 1023;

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

  // A PCX file's pixels as RGBA.
  function decodePcx(bytes) {
    return withInput(bytes, (M, at) => {
      if (!M._pcxconv_decode(at, bytes.length)) {
        throw failure(M);
      }
      const width = M._pcxconv_width();
      const height = M._pcxconv_height();
      const rgb = M.HEAPU8.subarray(M._pcxconv_bytes(), M._pcxconv_bytes() + width * height * 3);
      const rgba = new ImageData(width, height);
      for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
        rgba.data[i] = rgb[j];
        rgba.data[i + 1] = rgb[j + 1];
        rgba.data[i + 2] = rgb[j + 2];
        rgba.data[i + 3] = 255;
      }
      return rgba;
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

  // A DCX file is a list of PCX pages: its magic number, then their offsets up to a zero.
  function dcxPages(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const offsets = [];
    for (let i = 1; i <= DCX_MAX_PAGES && 4 * i + 4 <= bytes.length; ++i) {
      const at = view.getUint32(4 * i, true);
      if (at === 0) {
        break;
      }
      if (at >= bytes.length) {
        throw new Error(`its page ${i} starts at ${at}, past the end of the file`);
      }
      offsets.push(at);
    }
    if (!offsets.length) {
      throw new Error("it is a DCX file without pages");
    }
    return offsets.map((at, i) => {
      const ends = offsets.filter((o) => o > at);
      return bytes.subarray(at, ends.length ? Math.min(...ends) : bytes.length);
    });
  }

  function stem(name) {
    return name.replace(/\.[^./\\]*$/, "");
  }

  // Converts one file by its content, not its name: [{name, blob}].
  async function convert(name, bytes) {
    if (bytes.length >= 8 && bytes[0] === 0x89 && bytes[1] === 0x50 && bytes[2] === 0x4e && bytes[3] === 0x47) {
      const pcx = encodePcx(await imageOfPng(bytes));
      return [{ name: stem(name) + ".pcx", blob: new Blob([pcx], { type: "image/x-pcx" }) }];
    }
    if (bytes.length >= 4 && new DataView(bytes.buffer, bytes.byteOffset).getUint32(0, true) === DCX_MAGIC) {
      const pages = dcxPages(bytes);
      const out = [];
      for (let i = 0; i < pages.length; ++i) {
        let image;
        try {
          image = decodePcx(pages[i]);
        } catch (error) {
          throw new Error(`page ${i + 1}: ${error.message}`);
        }
        out.push({ name: `${stem(name)}-${i + 1}.png`, blob: await pngOf(image) });
      }
      return out;
    }
    return [{ name: stem(name) + ".png", blob: await pngOf(decodePcx(bytes)) }];
  }

  function base64Of(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  function show(name, outputs, error) {
    const item = document.createElement("li");
    if (error) {
      item.textContent = `${name}: ${error.message || error}`;
      item.className = "error";
    } else {
      item.append(name + " → ");
      for (const out of outputs) {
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
    }
    results.prepend(item);
  }

  async function handle(files) {
    for (const file of files) {
      try {
        show(file.name, await convert(file.name, new Uint8Array(await file.arrayBuffer())));
      } catch (error) {
        show(file.name, null, error);
      }
    }
  }

  window.pcxconv = {
    ready: false,
    // For scripts and tests: one file in base64, its first output back in base64.
    convertBase64: async (name, data) => {
      const binary = atob(data);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; ++i) {
        bytes[i] = binary.charCodeAt(i);
      }
      const outputs = await convert(name, bytes);
      const all = [];
      for (const out of outputs) {
        all.push({ name: out.name, data: base64Of(new Uint8Array(await out.blob.arrayBuffer())) });
      }
      return { name: all[0].name, data: all[0].data, outputs: all };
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
