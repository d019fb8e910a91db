// The page's way to the shell: window.__DESKTOP_INTERNALS__. Placed before the page's own first
// script on the application's pages, top frame only. The native side appends the call with the
// page key (which proves a message came from this script) and the window label.
(function (key, label) {
  'use strict';
  if (location.protocol !== 'desktop:' || window.top !== window) return;
  if (Object.prototype.hasOwnProperty.call(window, '__DESKTOP_INTERNALS__')) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.desktop;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const listeners = new Map(); // event id -> { event, handler }

  function invoke(cmd, args) {
    let text;
    try {
      text = stringify({ cmd: cmd, args: args === undefined ? {} : args, key: key });
    } catch (e) {
      return Promise.reject(e);
    }
    return post(text).then(function (reply) {
      const answer = parse(reply);
      if (answer.ok) return answer.value;
      throw new Error(answer.error);
    }, function (e) {
      throw e instanceof Error ? e : new Error(String(e));
    });
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject(new Error('listen: handler must be a function'));
    return invoke('event|listen', { event: event }).then(function (id) {
      listeners.set(id, { event: event, handler: handler });
      return function unlisten() {
        if (!listeners.delete(id)) return Promise.resolve();
        return invoke('event|unlisten', { event: event, eventId: id });
      };
    });
  }

  // Native to page: one message per call, only from the shell (it knows the key).
  function dispatch(callerKey, message) {
    if (callerKey !== key || !message || message.kind !== 'event') return;
    listeners.forEach(function (entry, id) {
      if (entry.event !== message.event) return;
      try {
        entry.handler({ event: message.event, id: id, payload: message.payload });
      } catch (e) {
        console.error(e);
      }
    });
  }

  const internals = Object.freeze({
    invoke: invoke,
    listen: listen,
    metadata: Object.freeze({
      currentWindow: Object.freeze({ label: label }),
      currentWebview: Object.freeze({ label: label, windowLabel: label }),
    }),
    __dispatch: dispatch,
  });
  Object.defineProperty(window, '__DESKTOP_INTERNALS__', {
    value: internals,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})
