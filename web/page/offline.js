// Offline after one visit: the site's service worker (sw.js, at the site's root) keeps every
// page and file of this version of the site. Only where one can run: not from file://.
(() => {
  const script = document.currentScript;
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol) || !script) return;
  const worker = new URL('sw.js', script.src);
  navigator.serviceWorker.register(worker).catch(() => {
    // A browser that keeps nothing (a private window, storage refused) still has the network.
  });
})();
