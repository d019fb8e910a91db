// Links meant for a new window (target "_blank") to web, mail or telephone addresses open in the
// user's default application instead.
// `schemes`: the shell service's openable schemes, lower-case, without ":".
(function (schemes) {
  'use strict';
  const internals = window.__DESKTOP_INTERNALS__;
  if (!internals) return;
  // A link's href is absolute (or, when it does not parse, the attribute as written): the text before
  // its first ':' is the scheme, compared without case as the shell service does.
  const openable = (href) => schemes.indexOf(href.slice(0, Math.max(href.indexOf(':'), 0)).toLowerCase()) >= 0;
  document.addEventListener('click', function (e) {
    const target = e.target;
    if (!(target instanceof Element) || !document.body || !document.body.contains(target)) return;
    const link = target.closest('a');
    if (!link) return;
    const href = link.href;
    if (typeof href !== 'string' || href === '' || link.target !== '_blank' || !openable(href)) return;
    e.preventDefault();
    internals.invoke('shell|open', { path: href }).catch(function (err) { console.error(err); });
  });
})
