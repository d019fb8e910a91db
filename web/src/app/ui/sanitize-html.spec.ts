import { describe, expect, it } from 'vitest';

import { sanitizeHtml } from './sanitize-html';

function parse(html: string): HTMLElement {
  const box = document.createElement('div');
  box.innerHTML = sanitizeHtml(html);
  return box;
}

describe('sanitizeHtml', () => {
  it.each([
    ['script', '<p>a</p><script>alert(1)</script>', 'script'],
    ['event handler', '<img src="x.png" onerror="alert(1)">', '[onerror]'],
    ['form', '<form action="/x"><p>in</p></form>', 'form'],
    ['button', '<button>go</button>', 'button'],
    ['text input', '<input type="text" value="x">', 'input'],
    ['enabled checkbox', '<input type="checkbox">', 'input'],
    ['style element', '<style>body{display:none}</style>', 'style'],
    ['style attribute', '<p style="position:fixed">x</p>', '[style]'],
    ['javascript link', '<a href="javascript:alert(1)">x</a>', '[href]'],
    ['iframe', '<iframe src="https://example.org"></iframe>', 'iframe'],
  ])('removes %s', (_name, html, selector) => {
    expect(parse(html).querySelector(selector)).toBeNull();
  });

  it('keeps disabled task checkboxes and formula styles', () => {
    const box = parse('<ul><li><input type="checkbox" checked disabled> done</li></ul><span class="katex"><span style="height:1em">x</span></span>');
    expect(box.querySelector('input[type=checkbox][disabled]')).not.toBeNull();
    expect(box.querySelector('.katex span')?.getAttribute('style')).toBe('height:1em');
  });

  it('opens links in a new context without an opener', () => {
    const a = parse('<a href="https://example.org">x</a>').querySelector('a')!;
    expect(a.getAttribute('rel')).toBe('noopener noreferrer');
    expect(a.getAttribute('target')).toBe('_blank');
  });
});
