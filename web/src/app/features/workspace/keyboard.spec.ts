import { TestBed } from '@angular/core/testing';
import { describe, expect, it, vi } from 'vitest';

import { Keyboard, shortcutMatches } from './keyboard';

describe('shortcutMatches', () => {
  const cases: [string, { key: string; meta: boolean; shift: boolean }, { key: string; mod: boolean; shift: boolean; editable: boolean }, boolean][] = [
    ['plain key outside a field', { key: 'escape', meta: false, shift: false }, { key: 'Escape', mod: false, shift: false, editable: false }, true],
    ['plain key in a field', { key: 'backspace', meta: false, shift: false }, { key: 'Backspace', mod: false, shift: false, editable: true }, false],
    ['Mod+B in the editor against a plain "b"', { key: 'b', meta: false, shift: false }, { key: 'b', mod: true, shift: false, editable: true }, false],
    ['Mod+K in the editor', { key: 'k', meta: true, shift: false }, { key: 'k', mod: true, shift: false, editable: true }, true],
    ['Mod+A in a field is left to the field', { key: 'a', meta: true, shift: false }, { key: 'a', mod: true, shift: false, editable: true }, false],
    ['Mod+A outside a field', { key: 'a', meta: true, shift: false }, { key: 'A', mod: true, shift: false, editable: false }, true],
    ['Mod+Shift+A in a field', { key: 'a', meta: true, shift: true }, { key: 'A', mod: true, shift: true, editable: true }, true],
    ['Shift missing', { key: 'f', meta: true, shift: true }, { key: 'f', mod: true, shift: false, editable: false }, false],
    ['Mod missing', { key: 'n', meta: true, shift: false }, { key: 'n', mod: false, shift: false, editable: false }, false],
    ['question mark with Shift', { key: '?', meta: false, shift: true }, { key: '?', mod: false, shift: true, editable: false }, true],
  ];
  it.each(cases)('%s', (_name, entry, press, expected) => {
    expect(shortcutMatches(entry, press)).toBe(expected);
  });
});

describe('Keyboard', () => {
  function setup() {
    const kb = TestBed.inject(Keyboard);
    kb.init();
    kb.init();
    return kb;
  }
  const press = (target: EventTarget, init: KeyboardEventInit) => {
    const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    target.dispatchEvent(e);
    return e;
  };

  it('runs one action per press, the later registration of the same keys winning', () => {
    const kb = setup();
    const first = vi.fn();
    const second = vi.fn();
    kb.register('k', true, false, 'Command palette', first);
    kb.register('k', true, false, 'Command palette', second);
    const e = press(document.body, { key: 'k', ctrlKey: true });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
    expect(e.defaultPrevented).toBe(true);
    expect(kb.getAll().filter((s) => s.key === 'k')).toHaveLength(1);
  });

  it('leaves text fields their own keys and ignores presses already taken', () => {
    const kb = setup();
    const del = vi.fn();
    const all = vi.fn();
    kb.register('backspace', false, false, 'Delete selected', del);
    kb.register('a', true, false, 'Select all notes', all);
    const input = document.createElement('input');
    document.body.append(input);
    const editor = document.createElement('div');
    editor.setAttribute('contenteditable', 'true');
    editor.innerHTML = '<p><strong>x</strong></p>';
    document.body.append(editor);
    press(input, { key: 'Backspace' });
    press(editor.querySelector('strong')!, { key: 'Backspace' });
    press(editor, { key: 'a', metaKey: true });
    const taken = new KeyboardEvent('keydown', { key: 'Backspace', bubbles: true, cancelable: true });
    taken.preventDefault();
    document.body.dispatchEvent(taken);
    expect(del).not.toHaveBeenCalled();
    expect(all).not.toHaveBeenCalled();
    press(document.body, { key: 'Backspace' });
    expect(del).toHaveBeenCalledTimes(1);
    input.remove();
    editor.remove();
  });

  it('removing a shortcut takes out only its own entry', () => {
    const kb = setup();
    const old = vi.fn();
    const current = vi.fn();
    const removeOld = kb.register('n', true, false, 'New note', old);
    const removeCurrent = kb.register('n', true, false, 'New note', current);
    removeOld();
    press(document.body, { key: 'n', ctrlKey: true });
    expect(current).toHaveBeenCalledTimes(1);
    removeCurrent();
    press(document.body, { key: 'n', ctrlKey: true });
    expect(current).toHaveBeenCalledTimes(1);
    expect(kb.getAll().some((s) => s.key === 'n')).toBe(false);
  });
});
