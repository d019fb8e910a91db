// alert and confirm show native dialogs. Both answer asynchronously: they return the promise of
// the dialog's outcome.
(function () {
  'use strict';
  const internals = window.__DESKTOP_INTERNALS__;
  if (!internals) return;
  const text = function (m) { return m === undefined ? '' : String(m); };
  window.alert = function (message) {
    return internals.invoke('dialog|message', { message: text(message) });
  };
  window.confirm = function (message) {
    return internals.invoke('dialog|confirm', { message: text(message) });
  };
})();
