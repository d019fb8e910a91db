// Links meant for a new window (target "_blank") to web, mail or telephone addresses open in the
// user's default application instead.
(function () {
  'use strict';
  const internals = window.__DESKTOP_INTERNALS__;
  if (!internals) return;
  const OPENABLE = /^(https?:\/\/|mailto:|tel:)/i;
  document.addEventListener('click', function (e) {
    const target = e.target;
    if (!(target instanceof Element) || !document.body || !document.body.contains(target)) return;
    const link = target.closest('a');
    if (!link) return;
    const href = link.href;
    if (typeof href !== 'string' || href === '' || link.target !== '_blank' || !OPENABLE.test(href)) return;
    e.preventDefault();
    internals.invoke('shell|open', { path: href }).catch(function (err) { console.error(err); });
  });
})();
