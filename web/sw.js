// Offline play: everything the page needs is kept on install, and every request is answered
// from that copy first. A new build changes VERSION (the build writes a hash of the files): it
// installs a fresh copy beside the old one and takes over when the page says nothing is lost
// by it ('take'), or once no page of the old one is open.
const VERSION = '@VERSION@';
const CACHE = 'skerrit-' + VERSION;
const FILES = ['./', 'skerrit.js', 'sound.js', 'skerrit-core.js', 'skerrit-core.wasm', 'manifest.webmanifest',
               'icons/icon-32.png', 'icons/icon-180.png', 'icons/icon-192.png', 'icons/icon-512.png',
               'icons/icon-maskable-192.png', 'icons/icon-maskable-512.png'];

// The browser's own cache answers for what the first visit already fetched (the server asks it
// to check back, so an unchanged file costs a "not modified", not a second download).
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take') self.skipWaiting();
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
                 (request.mode === 'navigate' ? await cache.match('./') : undefined);
    return kept || fetch(request);
  }));
});
