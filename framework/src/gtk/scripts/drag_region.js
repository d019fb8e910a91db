// Drag regions: a left-button press on an element marked data-desktop-drag-region moves the
// window; a double press toggles maximise. "" and "true" mark only the element itself, "deep"
// its whole subtree, "false" blocks dragging there and above. Clickable elements never drag.
(function () {
  'use strict';
  const internals = window.__DESKTOP_INTERNALS__;
  if (!internals) return;
  const ATTR = 'data-desktop-drag-region';
  const CLICKABLE_TAGS = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
  const CLICKABLE_ROLES = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']);

  function clickable(el) {
    if (CLICKABLE_TAGS.has(el.tagName)) return true;
    if (el.isContentEditable) return true;
    const tabindex = el.getAttribute('tabindex');
    if (tabindex !== null && tabindex.trim() !== '-1') return true;
    const role = el.getAttribute('role');
    return role !== null && CLICKABLE_ROLES.has(role.trim().toLowerCase());
  }

  // True when the press at the start of `path` lands in a drag region.
  function inDragRegion(path) {
    for (let i = 0; i < path.length; i++) {
      const el = path[i];
      if (!(el instanceof Element)) continue;
      if (clickable(el)) return false;
      if (!el.hasAttribute(ATTR)) continue;
      const value = el.getAttribute(ATTR);
      if (value === 'false') return false;
      if (value === 'deep') return true;
      if ((value === '' || value === 'true') && i === 0) return true;
    }
    return false;
  }

  document.addEventListener('mousedown', function (e) {
    if (e.button !== 0 || (e.detail !== 1 && e.detail !== 2)) return;
    if (!inDragRegion(e.composedPath())) return;
    e.preventDefault();
    const cmd = e.detail === 2 ? 'window|internal_toggle_maximize' : 'window|start_dragging';
    internals.invoke(cmd).catch(function (err) { console.error(err); });
  }, true);
})();
