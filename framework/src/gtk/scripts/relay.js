// Between the page's bridge and the shell. Runs in a script world of its own, top frame only: page
// code, and frames of any origin, cannot reach the message handler, this world's built-ins or the
// key that proves a message came from here.
(function (key) {
  'use strict';
  if (location.protocol !== 'desktop:' || window.top !== window) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.desktop;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;

  function reply(id, text) {
    document.dispatchEvent(new CustomEvent('desktop-bridge:answer', { detail: id + ':' + text }));
  }

  document.addEventListener('desktop-bridge:call', function (e) {
    const text = e.detail;
    if (typeof text !== 'string' || location.protocol !== 'desktop:') return;
    e.preventDefault();
    const colon = text.indexOf(':');
    const id = text.slice(0, colon);
    // The call goes as it came, inside an envelope whose last members (which win over any the call
    // text might smuggle in) say where it came from.
    const envelope = '{"call":' + text.slice(colon + 1) + ',"origin":' + stringify(location.href) +
      ',"key":' + stringify(key) + '}';
    post(envelope).then(function (answer) {
      reply(id, answer);
    }, function (err) {
      reply(id, stringify({ ok: false, error: String(err && err.message !== undefined ? err.message : err) }));
    });
  });

  // Binary calls: the bytes go to the shell with the key, and the answer's bytes come back as they
  // are (its first byte says whether it is a value or an error text). Script messages carry no
  // binary data: the web process extension takes the key here and the page's bridge hands it the
  // calls directly; a call that comes here instead goes as a request body to the application's own
  // scheme.
  if (typeof window.__desktopBinaryKey === 'function') window.__desktopBinaryKey(key);
  const fetchFn = window.fetch.bind(window);
  function answerBytes(id, detail) {
    document.dispatchEvent(new CustomEvent('desktop-bridge:bytes', { detail: Object.assign({ id: id }, detail) }));
  }
  // The body with the call's text after it (a u32 UTF-8 length and the bytes), as the extension sends it.
  function withText(body, text) {
    const bytes = new TextEncoder().encode(text);
    const out = new Uint8Array(body.byteLength + 4 + bytes.length);
    out.set(new Uint8Array(body), 0);
    new DataView(out.buffer).setUint32(body.byteLength, bytes.length, true);
    out.set(bytes, body.byteLength + 4);
    return out.buffer;
  }
  document.addEventListener('desktop-bridge:request', function (e) {
    const call = e.detail;
    if (!call || typeof call.id !== 'number' || typeof call.command !== 'string' || !(call.body instanceof ArrayBuffer) ||
        (call.text !== undefined && typeof call.text !== 'string') || location.protocol !== 'desktop:') return;
    e.preventDefault();
    fetchFn('/__desktop/call', {
      method: 'POST',
      headers: { 'X-Desktop-Command': call.command, 'X-Desktop-Key': key },
      body: call.text === undefined ? call.body : withText(call.body, call.text),
    }).then(function (response) {
      return response.arrayBuffer();
    }).then(function (bytes) {
      answerBytes(call.id, { bytes: bytes });
    }, function (err) {
      answerBytes(call.id, { error: String(err && err.message !== undefined ? err.message : err) });
    });
  });
})
