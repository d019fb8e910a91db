import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { renderMarkdown } from './markdown-renderer';
import { drawNoteDiagrams } from './shared-diagrams';

const render = vi.fn<(id: string, text: string) => Promise<{ svg: string }>>();
const initialize = vi.fn();
vi.mock('mermaid', () => ({ default: { initialize: (c: unknown) => initialize(c), render: (id: string, t: string) => render(id, t) } }));

const SVG_NS = 'http://www.w3.org/2000/svg';
const NOTE = 'Before\n\n```mermaid\ngraph TD; A-->B\n```\n\nAfter';

describe('diagrams of a shared note', () => {
  let stop: (() => void) | null = null;

  function mount(markdown: string): HTMLElement {
    const root = document.createElement('div');
    root.className = 'note-prose';
    root.innerHTML = renderMarkdown(markdown);
    document.body.append(root);
    stop = drawNoteDiagrams(root);
    return root;
  }

  beforeEach(() => {
    document.documentElement.lang = 'fr';
    render.mockReset();
    initialize.mockReset();
  });
  afterEach(() => {
    stop?.();
    document.body.replaceChildren();
    document.documentElement.classList.remove('dark');
    document.documentElement.lang = 'en';
  });

  it('says it is loading in the page language, then shows the picture in place of the text, redrawn on a theme switch', async () => {
    let answer!: (v: { svg: string }) => void;
    render.mockImplementationOnce(() => new Promise((r) => (answer = r)));
    const root = mount(NOTE);
    const status = root.querySelector<HTMLElement>('.mermaid-loading')!;
    expect(status.textContent).toBe('Chargement du diagramme...');
    await vi.waitFor(() => expect(render).toHaveBeenCalledWith(expect.any(String), 'graph TD; A-->B'));
    answer({ svg: `<svg xmlns="${SVG_NS}" viewBox="0 0 10 10"><style>#x{fill:red}</style><rect width="4" height="4"/></svg>` });
    await vi.waitFor(() => expect(root.querySelector('.mermaid-picture svg rect')).not.toBeNull());
    expect(status.hidden).toBe(true);
    expect(root.querySelector<HTMLElement>('.mermaid-source')!.hidden).toBe(true);
    expect(root.querySelector('.mermaid-picture svg style')).not.toBeNull();
    expect(initialize.mock.calls[0][0]).toMatchObject({ securityLevel: 'strict', themeVariables: { primaryColor: '#f4f4f5' } });

    render.mockResolvedValueOnce({ svg: `<svg xmlns="${SVG_NS}"><circle r="2"/></svg>` });
    document.documentElement.classList.add('dark');
    await vi.waitFor(() => expect(root.querySelector('.mermaid-picture svg circle')).not.toBeNull());
    expect(initialize.mock.calls[1][0]).toMatchObject({ themeVariables: { primaryColor: '#27272a' } });
    expect(root.querySelectorAll('.mermaid-picture svg')).toHaveLength(1);
  });

  it('a diagram that does not parse shows a plain line and its text, never the parser message', async () => {
    render.mockRejectedValue(new Error('Parse error on line 1: Expecting NODE_STRING'));
    const root = mount(NOTE);
    await vi.waitFor(() => expect(root.querySelector('.mermaid-block')!.classList.contains('is-failed')).toBe(true));
    expect(root.querySelector('.mermaid-loading')!.textContent).toBe('Impossible de dessiner le diagramme');
    expect(root.querySelector<HTMLElement>('.mermaid-source')!.hidden).toBe(false);
    expect(root.textContent).not.toContain('Parse error');
  });

  it('a picture keeps nothing that runs or takes input', async () => {
    (window as unknown as { hostileRan?: boolean }).hostileRan = false;
    render.mockResolvedValue({
      svg:
        `<svg xmlns="${SVG_NS}" onload="window.hostileRan=true"><script>window.hostileRan=true</script>` +
        `<a href="javascript:window.hostileRan=true"><rect width="1" height="1"/></a>` +
        `<foreignObject><div xmlns="http://www.w3.org/1999/xhtml"><img src="x" onerror="window.hostileRan=true"/><input/><button>b</button><span class="nodeLabel">A</span></div></foreignObject></svg>`,
    });
    const root = mount(NOTE);
    await vi.waitFor(() => expect(root.querySelector('.mermaid-picture .nodeLabel')).not.toBeNull());
    const picture = root.querySelector('.mermaid-picture')!;
    expect(picture.querySelector('script, input, button, [onload], [onerror]')).toBeNull();
    expect(picture.querySelector('a')?.getAttribute('href') ?? '').not.toMatch(/^javascript:/);
    expect((window as unknown as { hostileRan?: boolean }).hostileRan).toBe(false);
  });

  it('stops following the page once stopped', async () => {
    render.mockResolvedValue({ svg: `<svg xmlns="${SVG_NS}"></svg>` });
    mount(NOTE);
    await vi.waitFor(() => expect(render).toHaveBeenCalledOnce());
    stop!();
    stop = null;
    document.documentElement.classList.add('dark');
    await Promise.resolve();
    expect(render).toHaveBeenCalledOnce();
  });
});
