// The site's service worker: on the first visit it keeps every page, script, program and sample
// in the browser's cache, so a later visit works without the network, each program and the
// converter alike. The build names the version; a new one replaces the old cache whole.
"use strict";

const VERSION = "@VERSION@";
const CACHE = "pcxkit-" + VERSION;
const FILES = [@FILES@];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("pcxkit-") && n !== CACHE)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The cache first (the site changes only with a new version), then the network. A page's
// address carries its settings in the query, which the cached page does not depend on.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const page = request.mode === "navigate";
    const hit = await cache.match(request, { ignoreSearch: page });
    if (hit) {
      return hit;
    }
    const response = await fetch(request);
    if (response.ok && response.type === "basic") {
      cache.put(request, response.clone());
    }
    return response;
  }));
});
