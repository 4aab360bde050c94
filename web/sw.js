// Offline play: everything the page needs is kept on install, and every request is answered
// from that copy first. A new build changes VERSION (the build writes a hash of the files),
// which installs a fresh copy and drops the old one.
const VERSION = '@VERSION@';
const CACHE = 'skerrit-' + VERSION;
const FILES = ['./', 'index.html', 'skerrit.js', 'skerrit-core.js', 'skerrit-core.wasm', 'manifest.webmanifest',
               'icons/icon-180.png', 'icons/icon-192.png', 'icons/icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: 'reload'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('skerrit-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const kept = await cache.match(request, {ignoreSearch: true}) ||
                 (request.mode === 'navigate' ? await cache.match('index.html') : undefined);
    return kept || fetch(request);
  }));
});
