// Offline play: everything the page needs is kept on install, and every request is answered
// from that copy first. A new build changes VERSION (the build writes a hash of the files): it
// installs a fresh copy beside the old one and takes over when the page says nothing is lost
// by it ('take'), or once no page of the old one is open.
const VERSION = '@VERSION@';
const CACHE = 'skerrit-' + VERSION;
const FILES = ['./', 'skerrit.js', 'sound.js', 'draw.js', 'skerrit-core.js', 'skerrit-core.wasm', 'manifest.webmanifest',
               'icons/icon-32.png', 'icons/icon-180.png', 'icons/icon-192.png', 'icons/icon-512.png',
               'icons/icon-maskable-192.png', 'icons/icon-maskable-512.png'];

// Every file is asked of the server, past the browser's own cache: a host that lets the browser
// keep files for a while would otherwise hand the new build the old one's page, script or wasm.
// An unchanged file still costs only a "not modified".
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: 'no-cache'})))));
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
