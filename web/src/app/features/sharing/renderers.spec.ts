import { renderMarkdown } from './markdown-renderer';
import { isSafeLinkTarget, renderReadMarkdown } from './read-renderer';

const dom = (html: string) => {
  const d = document.createElement('div');
  d.innerHTML = html;
  return d;
};

/** Markup that would run, submit or restyle the page if it got through. */
const HOSTILE: [string, string][] = [
  ['script', '<script>window.__x = 1</script>'],
  ['handler', '<img src="x" onerror="window.__x = 1">'],
  ['javascript link', '[a](javascript:alert(1))'],
  ['data link', '<a href="data:text/html,hi">d</a>'],
  ['form', '<form action="/steal"><input name="q"><button>go</button></form>'],
  ['text input', '<input type="text" value="v">'],
  ['enabled checkbox', '<input type="checkbox">'],
  ['style element', '<style>body{display:none}</style>'],
  ['style attribute', '<p style="position:fixed">cover</p>'],
  ['svg script', '<svg><script>alert(1)</script></svg>'],
  ['formula link', '$\\href{javascript:alert(1)}{x}$'],
];

describe('shared-note renderer', () => {
  it.each(HOSTILE)('leaves %s inert', (_name, source) => {
    const d = dom(renderMarkdown(`before\n\n${source}\n\nafter`));
    expect(d.querySelectorAll('script, form, button, style, textarea, select, iframe').length).toBe(0);
    expect(d.querySelectorAll('input:not([type="checkbox"][disabled])').length).toBe(0);
    expect([...d.querySelectorAll('[style]')].filter((e) => !e.closest('.katex')).length).toBe(0);
    expect([...d.querySelectorAll('*')].some((e) => [...e.attributes].some((a) => a.name.startsWith('on')))).toBe(false);
    expect([...d.querySelectorAll('[href]')].map((a) => a.getAttribute('href')).filter((h) => /^\s*(javascript|data):/i.test(h ?? ''))).toEqual([]);
  });

  it('typesets formulas outside code only, and keeps a TeX error from breaking the page', () => {
    const d = dom(renderMarkdown('Two prices $5 and $6 here.\n\n$$\\frac{1}{2}$$\n\n`$a$` and\n\n```\n$$b$$\n```\n\nBad $\\frac{$ end'));
    expect(d.querySelector('p')!.querySelectorAll('.katex')).toHaveLength(1);
    expect(d.querySelectorAll('.katex-block .katex-display')).toHaveLength(1);
    expect(d.querySelector('p code')!.textContent).toBe('$a$');
    expect(d.querySelector('pre code')!.textContent).toContain('$$b$$');
    expect(d.textContent).toContain('end');
  });

  it('renders task lists with checkboxes that survive, aligned tables, lazy images, highlighted code and diagram placeholders', () => {
    const d = dom(
      renderMarkdown(
        '- [x] done\n- [ ] open\n\n| a | b |\n|:--|--:|\n| 1 | 2 |\n\n![pic](https://x.test/p.png "t")\n\n```js\nconst a = 1;\n```\n\n```mermaid\ngraph TD; A<B\n```\n\n3. three\n4. four',
      ),
    );
    const boxes = d.querySelectorAll<HTMLInputElement>('ul.contains-task-list li.task-list-item input[data-task-checkbox]');
    expect([...boxes].map((b) => b.checked)).toEqual([true, false]);
    expect(d.querySelector('.overflow-x-auto table th')!.getAttribute('align')).toBe('left');
    expect(d.querySelector('td:last-child')!.getAttribute('align')).toBe('right');
    const img = d.querySelector('img')!;
    expect([img.getAttribute('loading'), img.className, img.getAttribute('title')]).toEqual(['lazy', 'cursor-zoom-in', 't']);
    expect(d.querySelector('pre code.hljs.language-js .hljs-keyword')).not.toBeNull();
    expect(d.querySelector('.mermaid-block .mermaid-source')!.textContent).toBe('graph TD; A<B');
    expect(d.querySelector('.mermaid-block .mermaid-loading')!.textContent).toBe('Loading diagram...');
    expect(d.querySelector('ol')!.getAttribute('start')).toBe('3');
    expect(renderMarkdown('')).toBe('');
  });
});

describe('published-note renderer', () => {
  it('shows HTML as text and links only relative, http and https targets', () => {
    const d = dom(renderReadMarkdown('<b onclick="x">hi</b> [ok](https://a.test/?q="1") [rel](/docs) [bad](javascript:alert(1)) [data](data:text/html,x)'));
    expect(d.querySelector('b')).toBeNull();
    expect(d.textContent).toContain('<b onclick="x">hi</b>');
    expect([...d.querySelectorAll('a')].map((a) => [a.getAttribute('href'), a.target, a.rel])).toEqual([
      ['https://a.test/?q="1"', '_blank', 'noopener noreferrer'],
      ['/docs', '_blank', 'noopener noreferrer'],
    ]);
    expect(d.textContent).toContain('[bad](javascript:alert(1))');
  });

  it('turns its Markdown subset into markup and leaves code as written', () => {
    const d = dom(renderReadMarkdown('# One\n## Two\n### Three\n\n***both*** **b** *i*\n\n> quote\n\n---\n\n- a\n- b\n\n```js\n**not bold** <x>\n```\n\n`*code*`'));
    expect([...d.querySelectorAll('h1, h2, h3')].map((h) => h.tagName + h.textContent)).toEqual(['H1One', 'H2Two', 'H3Three']);
    expect(d.querySelector('strong em')!.textContent).toBe('both');
    expect(d.querySelector('blockquote')!.textContent).toBe('quote');
    expect(d.querySelectorAll('hr')).toHaveLength(1);
    expect([...d.querySelectorAll('ul > li')].map((l) => l.textContent)).toEqual(['a', 'b']);
    expect(d.querySelector('pre code')!.textContent).toBe('**not bold** <x>');
    expect(d.querySelector('p > code, code:not(pre code)')!.textContent).toBe('*code*');
  });

  it.each([
    ['https://a.test', true], ['http://a.test', true], ['/x', true], ['x/y', true], ['#top', true],
    ['javascript:alert(1)', false], ['JaVaScRiPt:1', false], [' java\tscript:1', false], ['data:x', false], ['//evil.test', false], ['mailto:a@b', false],
  ])('link target %s: %s', (target, ok) => expect(isSafeLinkTarget(target)).toBe(ok));
});
