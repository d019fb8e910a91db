import { DOMParser, DOMSerializer, type Node } from 'prosemirror-model';

import { createTable, isAllowedLinkHref, noteSchema } from './note-schema';
import { doc, em, h, li, link, ol, p, pre, strike, strong, table, td, th, ti, tl, tr, ul } from './test-builders';

function fromHTML(html: string): Node {
  const element = document.createElement('div');
  element.innerHTML = html;
  return DOMParser.fromSchema(noteSchema).parse(element);
}

function toHTML(node: Node): string {
  const element = document.createElement('div');
  element.appendChild(DOMSerializer.fromSchema(noteSchema).serializeFragment(node.content));
  return element.innerHTML;
}

describe('noteSchema HTML parse rules', () => {
  const cases: [string, string, Node][] = [
    ['b with a normal weight is not bold', '<p><b style="font-weight:normal">x</b></p>', doc(p('x'))],
    ['b is bold', '<p><b>x</b></p>', doc(p(strong('x')))],
    ['weight 700 is bold', '<p><span style="font-weight:700">x</span></p>', doc(p(strong('x')))],
    ['weight bolder is bold', '<p><span style="font-weight:bolder">x</span></p>', doc(p(strong('x')))],
    ['weight 400 ends bold', '<p><strong>a<span style="font-weight:400">b</span></strong></p>', doc(p(strong('a'), 'b'))],
    ['weight 300 is not bold', '<p><span style="font-weight:300">x</span></p>', doc(p('x'))],
    ['italic style', '<p><span style="font-style:italic">x</span><i>y</i></p>', doc(p(em('x', 'y')))],
    ['line-through', '<p><span style="text-decoration:line-through">x</span><s>y</s><del>z</del></p>', doc(p(strike('xyz')))],
    ['code language from the class', '<pre><code class="language-ts">a\n  b</code></pre>', doc(pre('ts', 'a\n  b'))],
    ['code without a language', '<pre>x</pre>', doc(pre('', 'x'))],
    ['ordered list start', '<ol start="3"><li><p>a</p></li></ol>', doc(ol(3, li(p('a'))))],
    ['heading level', '<h4>a</h4>', doc(h(4, 'a'))],
    ['cells hold inline content', '<table><tr><th><p>a</p></th></tr><tr><td>b</td></tr></table>', doc(table(tr(th('a')), tr(td('b'))))],
    [
      'pasted task list keeps its checked box',
      '<ul class="task-list"><li class="task-item"><input type="checkbox" checked><p>a</p></li>' +
        '<li class="task-item"><input type="checkbox"><p>b</p></li></ul>',
      doc(tl(ti(true, p('a')), ti(false, p('b')))),
    ],
    ['plain ul stays a bullet list', '<ul><li><p>a</p></li></ul>', doc(ul(li(p('a'))))],
    ['https link', '<p><a href="https://x.test/" title="T">a</a></p>', doc(p(link('https://x.test/', 'T')('a')))],
    ['relative link', '<p><a href="/notes/1">a</a></p>', doc(p(link('/notes/1')('a')))],
    ['mailto link', '<p><a href="mailto:a@b.test">a</a></p>', doc(p(link('mailto:a@b.test')('a')))],
    ['javascript link is plain text', '<p><a href="javascript:alert(1)">a</a></p>', doc(p('a'))],
    ['disguised javascript link is plain text', '<p><a href=" JaVa&#9;ScRipt:alert(1)">a</a></p>', doc(p('a'))],
    ['data link is plain text', '<p><a href="data:text/html,x">a</a></p>', doc(p('a'))],
  ];
  it.each(cases)('%s', (_name, html, expected) => {
    expect(fromHTML(html).toString()).toBe(expected.toString());
    expect(fromHTML(html).eq(expected)).toBe(true);
  });

  it('reads its own HTML back, so copy and paste inside the editor keeps task lists and their states', () => {
    const original = doc(tl(ti(true, p('a')), ti(false, p('b'))), pre('ts', 'x'), ol(2, li(p('c'))));
    expect(fromHTML(toHTML(original)).eq(original)).toBe(true);
  });
});

describe('noteSchema HTML forms', () => {
  it('writes the forms the editor styles rely on', () => {
    expect(toHTML(doc(table(tr(th('a')), tr(td('b')))))).toBe(
      '<div class="tableWrapper"><table><tbody><tr><th>a</th></tr><tr><td>b</td></tr></tbody></table></div>',
    );
    expect(toHTML(doc(p(link('https://x.test/')('a'))))).toBe(
      '<p><a href="https://x.test/" rel="noopener noreferrer">a</a></p>',
    );
    expect(toHTML(doc(pre('ts', 'x')))).toBe('<pre class="language-ts"><code class="language-ts">x</code></pre>');
    expect(toHTML(doc(tl(ti(true, p('a')), ti(false, p('b')))))).toBe(
      '<ul class="task-list"><li class="task-item task-checked"><p>a</p></li><li class="task-item"><p>b</p></li></ul>',
    );
    expect(toHTML(doc(ol(1, li(p('a'))), ol(4, li(p('b')))))).toBe('<ol><li><p>a</p></li></ol><ol start="4"><li><p>b</p></li></ol>');
  });
});

describe('createTable', () => {
  it('puts header cells in the first row and plain cells in the others', () => {
    const made = createTable(3, 2);
    expect(made.eq(table(tr(th(), th()), tr(td(), td()), tr(td(), td())))).toBe(true);
    made.check();
  });
});

describe('isAllowedLinkHref', () => {
  const cases: [string, boolean][] = [
    ['https://x.test/a', true],
    ['HTTP://x.test', true],
    ['mailto:a@b.test', true],
    ['/notes/1', true],
    ['a b.html', true],
    ['#part', true],
    ['?q=1', true],
    ['javascript:alert(1)', false],
    ['  javascript:alert(1)', false],
    ['java\tscript:alert(1)', false],
    ['vbscript:x', false],
    ['data:text/html,x', false],
    ['file:///etc/passwd', false],
    ['wexly://deep-link', false],
  ];
  it.each(cases)('%s → %s', (href, allowed) => expect(isAllowedLinkHref(href)).toBe(allowed));
});
