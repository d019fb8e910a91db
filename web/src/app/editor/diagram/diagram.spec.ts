import { EditorState } from 'prosemirror-state';
import { EditorView } from 'prosemirror-view';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { noteSchema } from '../note-schema';
import { mermaidConfig, themeVariables } from './diagram-theme';
import { DiagramViewer, fitTransform, MAX_FIT_SCALE, MAX_SCALE, MIN_SCALE, zoomAbout } from './diagram-viewer';
import { diagramNodeView, type DiagramView } from './diagram-view';
import { fixDiagramSvg } from './svg-fixes';

const render = vi.fn<(id: string, text: string) => Promise<{ svg: string }>>();
const initialize = vi.fn();
vi.mock('mermaid', () => ({ default: { initialize: (c: unknown) => initialize(c), render: (id: string, t: string) => render(id, t) } }));

const SVG_NS = 'http://www.w3.org/2000/svg';
const svgOf = (inner: string) => {
  const holder = document.createElement('div');
  holder.innerHTML = `<svg xmlns="${SVG_NS}" viewBox="0 0 200 100">${inner}</svg>`;
  return holder.firstElementChild as SVGSVGElement;
};

describe('diagram picture fixes', () => {
  it.each([
    ['pie slices get the background outline', '<path class="pieCircle"/>', 'path', (el: SVGElement) => [el.style.stroke, el.style.strokeWidth], ['#18181b', '2px']],
    ['black lines get the border colour', '<line stroke="#000"/>', 'line', (el: SVGElement) => [el.getAttribute('stroke'), el.getAttribute('stroke-width')], ['#3f3f46', '1']],
    ['long thick unclassed dark paths get the muted colour', `<path stroke="#333" stroke-width="2" fill="none" d="${'M0 0 L'.repeat(6)}"/>`, 'path', (el: SVGElement) => [el.getAttribute('stroke'), el.getAttribute('stroke-width')], ['#a1a1aa', '1.5']],
    ['short unclassed dark paths get the border colour', '<path stroke="black" d="M0 0 L1 1"/>', 'path', (el: SVGElement) => [el.getAttribute('stroke')], ['#3f3f46']],
    ['classed paths are left alone', '<path class="flowchart-link" stroke="#000" d="M0 0 L1 1"/>', 'path', (el: SVGElement) => [el.getAttribute('stroke')], ['#000']],
  ])('%s (dark)', (_name, inner, selector, read, expected) => {
    const svg = svgOf(inner);
    fixDiagramSvg(svg, true);
    expect(read(svg.querySelector(selector) as SVGElement)).toEqual(expected);
  });

  it('colours the mind map root in the accent and the other nodes as surfaces', () => {
    const svg = svgOf('<g class="mindmap-node"><rect/><text>a</text></g><g class="mindmap-node section-root"><rect/><text>root</text></g><path class="edge x"/>');
    fixDiagramSvg(svg, false);
    const [child, root] = Array.from(svg.querySelectorAll('.mindmap-node'));
    expect((root.querySelector('rect') as SVGElement).style.fill).toBe('#c9735e');
    expect((root.querySelector('text') as SVGElement).style.fill).toBe('#ffffff');
    expect((child.querySelector('rect') as SVGElement).style.fill).toBe('#f4f4f5');
    expect((svg.querySelector('path.edge') as SVGElement).style.stroke).toBe('#71717a');
  });

  it('recolours bar charts only with three bars or more', () => {
    const bars = (n: number) => Array.from({ length: n }, () => '<rect width="30" height="40" fill="#123456"/>').join('');
    const two = svgOf(bars(2));
    fixDiagramSvg(two, false);
    expect(two.querySelector('rect')!.getAttribute('fill')).toBe('#123456');
    const three = svgOf(bars(3) + '<rect width="30" height="40" fill="#ffffff"/>');
    fixDiagramSvg(three, false);
    const fills = Array.from(three.querySelectorAll('rect')).map((r) => r.getAttribute('fill'));
    expect(fills).toEqual(['#c9735e', '#c9735e', '#c9735e', '#ffffff']);
  });
});

describe('diagram configuration', () => {
  it('is strict, on the base theme, and follows the palette', () => {
    const light = mermaidConfig(false, 'Inter');
    expect(light).toMatchObject({ startOnLoad: false, theme: 'base', securityLevel: 'strict', flowchart: { curve: 'basis' } });
    expect(themeVariables(true, 'Inter')).toMatchObject({ primaryColor: '#27272a', pie2: '#52525b', cScale1: '#3f3f46', fontFamily: 'Inter', taskTextColor: '#ffffff' });
    expect(themeVariables(false, 'Inter')).toMatchObject({ primaryColor: '#f4f4f5', noteBkgColor: '#f5e6e1' });
  });
});

describe('full-screen viewer', () => {
  it('never zooms past its limits, and fits without enlarging beyond 400 %', () => {
    let t = { k: 1, x: 0, y: 0 };
    for (let i = 0; i < 100; i++) t = zoomAbout(t, 1 / 1.25, 50, 50);
    expect(t.k).toBe(MIN_SCALE);
    for (let i = 0; i < 100; i++) t = zoomAbout(t, 1.25, 50, 50);
    expect(t.k).toBe(MAX_SCALE);
    expect(fitTransform({ width: 10, height: 10 }, { width: 1000, height: 800 }).k).toBe(MAX_FIT_SCALE);
    const fit = fitTransform({ width: 1000, height: 500 }, { width: 1000, height: 800 });
    expect(fit).toEqual({ k: 0.94, x: 30, y: 165 });
  });

  it('keeps the point under the cursor in place', () => {
    const t = zoomAbout({ k: 2, x: 10, y: 20 }, 1.5, 100, 100);
    expect((100 - t.x) / t.k).toBeCloseTo((100 - 10) / 2);
  });

  it('cycles Tab through its four buttons, closes on Escape and gives focus back', () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    DiagramViewer.open(svgOf('<rect width="10" height="10"/>'), opener);
    const names = () => document.activeElement?.getAttribute('aria-label');
    expect(names()).toBe('Close');
    expect(document.body.style.overflow).toBe('hidden');
    const order: (string | null | undefined)[] = [];
    for (let i = 0; i < 4; i++) {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', bubbles: true }));
      order.push(names());
    }
    expect(order).toEqual(['Zoom in', 'Zoom out', 'Fit to screen', 'Close']);
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', shiftKey: true, bubbles: true }));
    expect(names()).toBe('Fit to screen');
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(document.querySelector('.mermaid-fs-overlay')).toBeNull();
    expect(document.activeElement).toBe(opener);
    expect(document.body.style.overflow).toBe('');
    opener.remove();
  });
});

describe('diagram view', () => {
  let view: EditorView;
  const mount = (text: string) => {
    const block = noteSchema.nodes['code_block'].create({ language: 'mermaid' }, text ? noteSchema.text(text) : undefined);
    const place = document.createElement('div');
    document.body.append(place);
    view = new EditorView(place, {
      state: EditorState.create({ doc: noteSchema.node('doc', null, [block]) }),
      nodeViews: { code_block: diagramNodeView },
    });
    return view.dom.querySelector('.mermaid-nodeview') as HTMLElement;
  };
  const diagramView = () => (view as unknown as { docView: { children: { spec?: unknown; nodeView?: unknown }[] } }).docView.children[0] as unknown as { spec: DiagramView };

  beforeEach(() => {
    document.documentElement.lang = 'en';
    render.mockReset();
    initialize.mockReset();
  });
  afterEach(() => {
    view?.destroy();
    document.body.replaceChildren();
    vi.useRealTimers();
  });

  it('shows "Empty diagram" without a toolbar for a blank block', async () => {
    vi.useFakeTimers();
    const root = mount('   ');
    await vi.advanceTimersByTimeAsync(150);
    expect(root.querySelector('.mermaid-preview-loading')?.textContent).toBe('Empty diagram');
    expect((root.querySelector('.mermaid-toolbar') as HTMLElement).hidden).toBe(true);
    expect(render).not.toHaveBeenCalled();
  });

  it('shows a render error as text and leaves no scratch drawing in the page', async () => {
    vi.useFakeTimers();
    render.mockImplementation(async (id) => {
      const scratch = document.createElement('div');
      scratch.id = `d${id}`;
      document.body.append(scratch);
      throw new Error('Parse error on line 1: <b>x</b>');
    });
    const root = mount('graph TD; A-->');
    await vi.advanceTimersByTimeAsync(150);
    await vi.waitFor(() => expect(root.querySelector('.mermaid-preview-error')?.textContent).toBe('Parse error on line 1: <b>x</b>'));
    expect(root.querySelector('.mermaid-preview-error b')).toBeNull();
    expect(document.querySelector('[id^="dmermaid-nv-"]')).toBeNull();
    expect(initialize.mock.calls[0][0]).toMatchObject({ securityLevel: 'strict', theme: 'base' });
  });

  it('draws the picture, redraws on a theme switch, and drops the edit mark on Done', async () => {
    vi.useFakeTimers();
    render.mockResolvedValue({ svg: `<svg xmlns="${SVG_NS}" viewBox="0 0 10 10"><rect width="4" height="4"/></svg>` });
    const root = mount('graph TD; A-->B');
    await vi.advanceTimersByTimeAsync(150);
    await vi.waitFor(() => expect(root.querySelector('.mermaid-svg-container svg')).not.toBeNull());
    expect((root.querySelector('.mermaid-toolbar') as HTMLElement).hidden).toBe(false);

    document.documentElement.classList.add('dark');
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(150);
    expect(render).toHaveBeenCalledTimes(2);
    expect(initialize.mock.calls[1][0]).toMatchObject({ themeVariables: { primaryColor: '#27272a' } });
    document.documentElement.classList.remove('dark');

    const marks = () => (view.dom as unknown as { __mermaidEditing?: Record<string, true> }).__mermaidEditing ?? {};
    root.querySelector('.mermaid-edit-btn')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    expect(Object.keys(marks())).toEqual(['mermaid-editing-0']);
    await vi.advanceTimersByTimeAsync(20);
    expect((root.querySelector('.mermaid-code-container') as HTMLElement).hidden).toBe(false);
    root.querySelector('.mermaid-done-btn')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    await vi.advanceTimersByTimeAsync(0);
    expect(marks()).toEqual({});
    expect((root.querySelector('.mermaid-code-container') as HTMLElement).hidden).toBe(true);
    render.mockClear();
    await vi.advanceTimersByTimeAsync(149);
    expect(render).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(render).toHaveBeenCalledOnce();
    void diagramView;
  });

  it('a mark left by a removed view does not put a later view in edit mode', async () => {
    vi.useFakeTimers();
    render.mockResolvedValue({ svg: `<svg xmlns="${SVG_NS}"></svg>` });
    const root = mount('graph TD; A-->B');
    root.querySelector('.mermaid-edit-btn')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    view.destroy();
    await vi.advanceTimersByTimeAsync(10);
    const again = mount('graph TD; A-->B');
    expect((again.querySelector('.mermaid-code-container') as HTMLElement).hidden).toBe(true);
  });
});
