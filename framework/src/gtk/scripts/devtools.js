// Developer tools hot key (builds with developer tools only): Ctrl+Shift+I.
(function () {
  'use strict';
  const internals = window.__DESKTOP_INTERNALS__;
  if (!internals) return;
  document.addEventListener('keydown', function (e) {
    if (e.ctrlKey && e.shiftKey && !e.altKey && !e.metaKey && (e.key === 'I' || e.key === 'i')) {
      e.preventDefault();
      internals.invoke('webview|internal_toggle_devtools').catch(function (err) { console.error(err); });
    }
  }, true);
})();
