import { TextSelection } from 'prosemirror-state';

import { viewOf } from '../../testing/editor-harness';
import { linkTarget, toggleLink } from './link-command';
import { doc, link, p } from './test-builders';

describe('link command', () => {
  it.each([
    ['wexly.to/docs', 'https://wexly.to/docs'],
    [' https://wexly.to ', 'https://wexly.to'],
    ['mailto:ada@wexly.test', 'mailto:ada@wexly.test'],
    ['javascript:alert(1)', null],
    ['ftp://files.example', null],
    ['   ', null],
  ])('the answer %j links to %j', (answer, href) => {
    expect(linkTarget(answer)).toBe(href);
  });

  it('removes the whole link around the cursor without asking', async () => {
    const view = viewOf(doc(p('see ', link('https://wexly.to')('the docs'), ' now')), [], 8);
    const ask = vi.fn(async () => 'unused');
    await toggleLink(view, ask);
    expect([view.state.doc.eq(doc(p('see the docs now'))), ask.mock.calls.length]).toEqual([true, 0]);
  });

  it('links the selection to the answer, and refuses an address it may not open', async () => {
    const view = viewOf(doc(p('the docs')), [], 1);
    view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, 1, 9)));
    await toggleLink(view, async () => 'javascript:alert(1)');
    expect(view.state.doc.eq(doc(p('the docs')))).toBe(true);
    await toggleLink(view, async () => 'wexly.to');
    expect(view.state.doc.eq(doc(p(link('https://wexly.to')('the docs'))))).toBe(true);
  });
});
