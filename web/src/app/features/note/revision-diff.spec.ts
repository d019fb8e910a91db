import { describe, expect, it } from 'vitest';

import { sanitizeHtml } from '../../ui/sanitize-html';
import { diffSides, renderDiffSide, splitBlockPrefix } from './revision-diff';

function render(before: string, after: string) {
  const sides = diffSides(before, after);
  return { before: sanitizeHtml(renderDiffSide(sides.before)), after: sanitizeHtml(renderDiffSide(sides.after)) };
}

describe('revision comparison', () => {
  it('marks nothing when the texts are the same', () => {
    const html = render('# Title\n\nSome *text*\n- item', '# Title\n\nSome *text*\n- item');
    expect(html.before).not.toContain('<mark');
    expect(html.after).not.toContain('<mark');
    expect(html.before).toContain('<h1>Title</h1>');
  });

  it('keeps a deleted heading a heading, with its marker outside the mark', () => {
    const html = render('# Gone\nkeep', 'keep');
    expect(html.before).toContain('<h1><mark class="diff-del">Gone</mark></h1>');
    expect(html.after).not.toContain('<mark');
  });

  it('marks inserted text on the current side only, line by line', () => {
    const sides = diffSides('one\n', 'one\n- two\n- three\n');
    expect(sides.before).toBe('one\n');
    expect(sides.after).toBe('one\n- <mark class="diff-ins">two</mark>\n- <mark class="diff-ins">three</mark>\n');
    expect(sanitizeHtml(renderDiffSide(sides.after))).toContain('<li><mark class="diff-ins">two</mark></li>');
  });

  it.each([
    ['an image with a script handler', '<img src=x onerror="alert(1)">', 'img'],
    ['a script element', '<script>alert(1)</script>', 'script'],
    ['a hand-written mark with a handler', '<mark class="diff-del" onclick="alert(1)">x</mark>', '[onclick]'],
  ])('shows raw HTML in a note as text: %s', (_name, raw) => {
    const html = render(`intro\n\n${raw}`, 'intro');
    const box = document.createElement('div');
    box.innerHTML = html.before;
    expect(box.querySelector('img, script, [onerror], [onclick]')).toBeNull();
    expect(box.textContent).toContain(raw.slice(0, 8));
  });

  it('escapes the text inside a change mark', () => {
    const sides = diffSides('a', 'a <b>"&"</b>');
    expect(sides.after).toContain('&lt;b&gt;&quot;&amp;&quot;&lt;/b&gt;');
  });

  it.each([
    ['# Heading', '# ', 'Heading'],
    ['###### Six', '###### ', 'Six'],
    ['####### Seven', '', '####### Seven'],
    ['> quote', '> ', 'quote'],
    ['- item', '- ', 'item'],
    ['* item', '* ', 'item'],
    ['  - nested', '  - ', 'nested'],
    ['- [x] done', '- [x] ', 'done'],
    ['12. twelfth', '12. ', 'twelfth'],
    ['#hashtag', '', '#hashtag'],
    ['-dash', '', '-dash'],
    ['plain', '', 'plain'],
  ])('block marker of %j', (line, prefix, rest) => {
    expect(splitBlockPrefix(line)).toEqual([prefix, rest]);
  });

  it('puts no mark on a line that is only a block marker', () => {
    expect(diffSides('a\n', 'a\n- \n').after).toBe('a\n- \n');
  });
});
