// The page's way to the shell: window.__DESKTOP_INTERNALS__. Placed before the page's own first
// script on the application's pages, top frame only. It holds no secret: calls go as JSON texts to
// the relay (relay.js), which runs in a script world of its own that page code cannot reach, and
// answers come back from it the same way. The shell delivers its events here directly.
(function (label) {
  'use strict';
  if (location.protocol !== 'desktop:' || window.top !== window) return;
  if (Object.prototype.hasOwnProperty.call(window, '__DESKTOP_INTERNALS__')) return;
  // Page code may replace any of these later; the bridge keeps the originals.
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const CustomEventCtor = CustomEvent;
  const dispatchEvent = EventTarget.prototype.dispatchEvent;
  const addEventListener = EventTarget.prototype.addEventListener;
  const PromiseCtor = Promise;
  const ErrorCtor = Error;
  const StringCtor = String;
  const doc = document;
  const pending = Object.create(null); // call id -> { resolve, reject }
  const listeners = new Map(); // event id -> { event, handler }
  let nextCall = 0;

  function send(text) {
    return dispatchEvent.call(doc, new CustomEventCtor('desktop-bridge:call', { detail: text, cancelable: true }));
  }

  function invoke(cmd, args) {
    let call;
    try {
      call = stringify({ cmd: cmd, args: args === undefined ? {} : args });
    } catch (e) {
      return PromiseCtor.reject(e);
    }
    if (typeof call !== 'string') return PromiseCtor.reject(new ErrorCtor('invalid message: expected a JSON text'));
    const id = ++nextCall;
    return new PromiseCtor(function (resolve, reject) {
      pending[id] = { resolve: resolve, reject: reject };
      // The relay takes the call by cancelling the event; without it there is no shell to answer.
      if (send(id + ':' + call)) {
        delete pending[id];
        reject(new ErrorCtor('the desktop bridge is not available'));
      }
    });
  }

  function answer(text) {
    const colon = text.indexOf(':');
    const id = text.slice(0, colon);
    const call = pending[id];
    if (!call) return;
    delete pending[id];
    let reply;
    try {
      reply = parse(text.slice(colon + 1));
    } catch (e) {
      call.reject(new ErrorCtor('invalid answer from the shell'));
      return;
    }
    if (reply.ok) call.resolve(reply.value);
    else call.reject(reply.error instanceof ErrorCtor ? reply.error : new ErrorCtor(StringCtor(reply.error)));
  }

  // A binary call: `body` (an ArrayBuffer) goes to the shell as it is, followed by `text` (a string,
  // if any) as a u32 UTF-8 length and its UTF-8 bytes; the promise gets the answer's bytes as a
  // Uint8Array, or is rejected with the shell's error text. Where the program carries its web process
  // extension, the bridge hands calls to the extension's function itself (taken off the page's global
  // object here, before any page script runs), which sends them with the relay's key; otherwise, or
  // when the extension has no key for this page, they go through the relay.
  const requests = Object.create(null); // call id -> { resolve, reject }
  const direct = typeof window.__desktopBinaryCall === 'function' ? window.__desktopBinaryCall : null;
  if (direct) delete window.__desktopBinaryCall;
  const Uint8ArrayCtor = Uint8Array;
  const decoder = new TextDecoder();
  function request(cmd, body, text) {
    const id = ++nextCall;
    return new PromiseCtor(function (resolve, reject) {
      requests[id] = { resolve: resolve, reject: reject };
      if (direct && direct(StringCtor(cmd), body, id, text === undefined ? undefined : StringCtor(text))) return;
      const detail = { id: id, command: StringCtor(cmd), body: body };
      if (text !== undefined) detail.text = StringCtor(text);
      if (dispatchEvent.call(doc, new CustomEventCtor('desktop-bridge:request', { detail: detail, cancelable: true }))) {
        delete requests[id];
        reject(new ErrorCtor('the desktop bridge is not available'));
      }
    });
  }
  // The answer to call `id`: its bytes (an ArrayBuffer or a Uint8Array), or the text of why it failed.
  function deliverBytes(id, answer, error) {
    const call = requests[id];
    if (!call) return;
    delete requests[id];
    if (error !== undefined) return call.reject(new ErrorCtor(StringCtor(error)));
    const bytes = answer instanceof Uint8ArrayCtor ? answer : new Uint8ArrayCtor(answer);
    if (bytes.length > 0 && bytes[0] === 0) call.resolve(bytes.subarray(1));
    else call.reject(new ErrorCtor(bytes.length > 0 ? decoder.decode(bytes.subarray(1)) : 'invalid answer from the shell'));
  }
  addEventListener.call(doc, 'desktop-bridge:bytes', function (e) {
    const detail = e.detail;
    if (detail) deliverBytes(detail.id, detail.bytes, detail.error);
  });

  // A large list event comes item by item, so that no process holds it more than about once on the
  // way; the last call delivers it as one event with the payload { <key>: [items] }.
  const lists = Object.create(null); // delivery id -> items
  function deliverItem(id, item) {
    (lists[id] || (lists[id] = [])).push(item);
  }
  function deliverList(id, event, key) {
    const items = lists[id] || [];
    delete lists[id];
    const payload = {};
    payload[key] = items;
    deliver({ kind: 'event', event: event, payload: payload });
  }

  function deliver(message) {
    if (!message || message.kind !== 'event') return;
    listeners.forEach(function (entry, id) {
      if (entry.event !== message.event) return;
      try {
        entry.handler({ event: message.event, id: id, payload: message.payload });
      } catch (e) {
        console.error(e);
      }
    });
  }

  addEventListener.call(doc, 'desktop-bridge:answer', function (e) {
    if (typeof e.detail === 'string') answer(e.detail);
  });

  function listen(event, handler) {
    if (typeof handler !== 'function') return PromiseCtor.reject(new ErrorCtor('listen: handler must be a function'));
    return invoke('event|listen', { event: event }).then(function (id) {
      listeners.set(id, { event: event, handler: handler });
      return function unlisten() {
        if (!listeners.delete(id)) return PromiseCtor.resolve();
        return invoke('event|unlisten', { event: event, eventId: id });
      };
    });
  }

  const internals = Object.freeze({
    invoke: invoke,
    request: request,
    listen: listen,
    metadata: Object.freeze({
      currentWindow: Object.freeze({ label: label }),
      currentWebview: Object.freeze({ label: label, windowLabel: label }),
    }),
    __deliver: deliver,
    __deliverItem: deliverItem,
    __deliverList: deliverList,
    __deliverBytes: deliverBytes,
  });
  Object.defineProperty(window, '__DESKTOP_INTERNALS__', {
    value: internals,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})
