// Keeps the site for visits without the network: the service worker (sw.js) caches it whole.
// A page registers it once loaded; the program page only once its program runs, so the first
// visit's program comes first on a slow line.
"use strict";

const PcxkitOffline = (() => {
  function keep() {
    if ("serviceWorker" in navigator && window.isSecureContext) {
      navigator.serviceWorker.register("sw.js").catch(() => {
        // Without it the site works as before, online only.
      });
    }
  }
  // Other pages wait for a quiet moment after loading: the site's few megabytes then go to the
  // cache while nobody is waiting for them.
  if (!document.body.classList.contains("run")) {
    window.addEventListener("load", () => setTimeout(keep, 1000));
  }
  return { keep };
})();
