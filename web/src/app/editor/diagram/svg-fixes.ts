// Colour and shape fixes applied to every rendered diagram, after Mermaid drew it: one table of fixes, run in order
// by one function over the picture. The first six set style properties (they win over the style sheet); the last
// three set attributes.
import { paletteFor, type DiagramPalette } from './diagram-theme';

interface FixContext {
  svg: SVGSVGElement;
  p: DiagramPalette;
  dark: boolean;
}

interface DiagramFix {
  name: string;
  apply(ctx: FixContext): void;
}

const all = <T extends Element = SVGElement>(root: Element, selector: string): T[] => Array.from(root.querySelectorAll<T>(selector));
const style = (el: Element, props: Record<string, string>) => {
  const s = (el as SVGElement).style;
  for (const [k, v] of Object.entries(props)) s.setProperty(k, v);
};
const BLACK = new Set(['#000', '#000000', 'black', 'rgb(0, 0, 0)']);
const DARK_STROKES = new Set(['#000', '#000000', 'black', '#27272a', '#1c1c1f', '#334155', '#333', '#333333']);
const SHAPES = 'rect, circle, ellipse, polygon, path';
const hasMindmap = (svg: Element) => svg.querySelector('.mindmap-node') !== null;
const hasPacket = (svg: Element) => svg.querySelector('.packetBlock') !== null;
const isNoFill = (fill: string | null) => !fill || fill === 'none' || fill === 'transparent';
const num = (v: string | null) => {
  const n = parseFloat(v ?? '');
  return Number.isFinite(n) ? n : 0;
};

export const DIAGRAM_FIXES: readonly DiagramFix[] = [
  {
    name: 'pie slice outlines',
    apply: ({ svg, p }) => all(svg, '.pieCircle').forEach((el) => style(el, { stroke: p.background, 'stroke-width': '2px' })),
  },
  {
    name: 'mind map nodes and edges',
    apply: ({ svg, p }) => {
      const nodes = all(svg, '.mindmap-node');
      if (!nodes.length) return;
      const root = nodes.find((n) => n.classList.contains('section-root')) ?? nodes[0];
      for (const n of nodes) {
        const isRoot = n === root;
        all(n, SHAPES).forEach((s) =>
          style(s, isRoot ? { fill: p.accent, stroke: p.accent, 'stroke-width': '1px' } : { fill: p.surface, stroke: p.border, 'stroke-width': '1px' }),
        );
        all(n, 'text, tspan').forEach((t) => style(t, { fill: isRoot ? '#ffffff' : p.text }));
        all<HTMLElement>(n, '.nodeLabel, foreignObject div, foreignObject span').forEach((t) => style(t, { color: isRoot ? '#ffffff' : p.text }));
      }
      all(svg, 'path').filter((e) => (e.getAttribute('class') ?? '').includes('edge')).forEach((e) => style(e, { stroke: p.muted, 'stroke-width': '1.5px' }));
    },
  },
  {
    name: 'git commits and arrows',
    apply: ({ svg, p }) => {
      if (!svg.querySelector('.commit, .arrow')) return;
      all(svg, '.commit').forEach((c) => style(c, { fill: p.accent, stroke: p.accent }));
      all(svg, '.arrow').forEach((a) => style(a, { stroke: p.muted, 'stroke-width': '2px', fill: 'none' }));
      all(svg, '.commit-label, .branch-label, .branch-label text, .commit-label text').forEach((t) => style(t, { fill: p.text, 'font-size': '13px' }));
    },
  },
  {
    name: 'timeline bounds',
    apply: ({ svg }) => {
      if (!svg.querySelector('.section-type-0, .section-type-1, .section-type-2')) return;
      try {
        const box = (svg as SVGGraphicsElement).getBBox();
        if (!(box.width > 0 && box.height > 0)) return;
        svg.setAttribute('viewBox', `${box.x - 20} ${box.y - 20} ${box.width + 40} ${box.height + 40}`);
        svg.removeAttribute('width');
        svg.removeAttribute('height');
        style(svg, { width: '100%', height: 'auto', 'max-height': `${box.height + 60}px` });
      } catch {
        // A picture that cannot be measured keeps its own size.
      }
    },
  },
  {
    name: 'sankey links and nodes',
    apply: ({ svg, p, dark }) => {
      if (!svg.querySelector('.link, .node-group, .sankey .node, g.nodes')) return;
      const opacity = dark ? '0.65' : '0.35';
      all(svg, '.link path, path.link').forEach((l) => {
        style(l, { 'fill-opacity': opacity, 'stroke-opacity': opacity });
        const fill = l.getAttribute('fill');
        if (dark && !isNoFill(fill)) style(l, { stroke: fill as string, 'stroke-width': '0.5px' });
      });
      all(svg, '.node rect, .node-group rect').forEach((r) => style(r, { stroke: p.border, 'stroke-width': '1px' }));
      all(svg, 'text').forEach((t) => style(t, { fill: p.text }));
    },
  },
  {
    name: 'packet blocks',
    apply: ({ svg, p }) => {
      if (!hasPacket(svg)) return;
      all(svg, '.packetBlock').forEach((b) => style(b, { fill: p.surface, stroke: p.border, 'stroke-width': '1px' }));
      all(svg, '.packetLabel, .packetTitle').forEach((t) => style(t, { fill: p.text }));
      all(svg, '.packetByte').forEach((t) => style(t, { fill: p.muted }));
    },
  },
  {
    name: 'bar charts',
    apply: ({ svg, p }) => {
      if (hasMindmap(svg) || hasPacket(svg)) return;
      const references = new Set([p.surface, p.surface2, p.background, '#ffffff', '#fff'].map((c) => c.toLowerCase()));
      const sized = (r: Element) => {
        const w = num(r.getAttribute('width'));
        const h = num(r.getAttribute('height'));
        return w > 5 && w < 200 && h > 10;
      };
      const fillOf = (r: Element) => (r.getAttribute('fill') ?? '').toLowerCase();
      const bars = all(svg, 'rect').filter((r) => sized(r) && !isNoFill(fillOf(r)) && !references.has(fillOf(r)));
      if (bars.length < 3) return;
      bars.forEach((r) => {
        r.setAttribute('fill', p.accent);
        r.setAttribute('fill-opacity', '0.85');
        r.setAttribute('rx', '3');
        r.setAttribute('stroke', 'none');
      });
      const isAxis = (el: Element) => !!el.closest('.domain, .axis, .left-axis, .bottom-axis, .tick, [class*="axis"]');
      all(svg, 'path').forEach((path) => {
        const stroke = (path.getAttribute('stroke') ?? '').toLowerCase();
        if (isAxis(path)) {
          if (stroke) {
            path.setAttribute('stroke', p.border);
            path.setAttribute('stroke-width', '1');
          }
          return;
        }
        if (!stroke || stroke === 'none' || references.has(stroke)) return;
        if ((path.getAttribute('d') ?? '').length > 50) {
          path.setAttribute('stroke', p.accent);
          path.setAttribute('stroke-width', '2');
        }
      });
      all(svg, '.tick line, line.tick').forEach((l) => {
        l.setAttribute('stroke', p.border);
        l.setAttribute('stroke-width', '1');
      });
      all(svg, 'text').filter((t) => num(t.getAttribute('font-size') ?? (t as SVGElement).style.fontSize) <= 14).forEach((t) => t.setAttribute('fill', p.muted));
    },
  },
  {
    name: 'black lines',
    apply: ({ svg, p }) =>
      all(svg, 'line').filter((l) => BLACK.has((l.getAttribute('stroke') ?? '').toLowerCase())).forEach((l) => {
        l.setAttribute('stroke', p.border);
        l.setAttribute('stroke-width', '1');
      }),
  },
  {
    name: 'unclassed dark paths',
    apply: ({ svg, p }) =>
      all(svg, 'path').forEach((path) => {
        const cls = path.getAttribute('class');
        if (cls && cls !== 'undefined') return;
        if (!isNoFill(path.getAttribute('fill'))) return;
        if (!DARK_STROKES.has((path.getAttribute('stroke') ?? '').toLowerCase())) return;
        const d = (path.getAttribute('d') ?? '').length;
        const width = num(path.getAttribute('stroke-width') ?? '1') || 1;
        if (d > 20 && width >= 1.5) {
          path.setAttribute('stroke', p.muted);
          path.setAttribute('stroke-width', '1.5');
        } else if (d <= 20 || width <= 1) {
          path.setAttribute('stroke', p.border);
        }
      }),
  },
];

/** Runs every fix, in order, over a rendered diagram. */
export function fixDiagramSvg(svg: SVGSVGElement, dark: boolean): void {
  const ctx: FixContext = { svg, p: paletteFor(dark), dark };
  for (const fix of DIAGRAM_FIXES) fix.apply(ctx);
}
