// 14-pixel line icons of the diagram toolbar and viewer, built with the DOM.
const NS = 'http://www.w3.org/2000/svg';

const PATHS = {
  expand: ['M3 9V4h5', 'M21 9V4h-5', 'M3 15v5h5', 'M21 15v5h-5', 'M3 12h18'],
  collapse: ['M8 4v5H3', 'M16 4v5h5', 'M8 20v-5H3', 'M16 20v-5h5'],
  fullscreen: ['M4 9V4h5', 'M15 4h5v5', 'M20 15v5h-5', 'M9 20H4v-5'],
  plus: ['M12 5v14', 'M5 12h14'],
  minus: ['M5 12h14'],
  fit: ['M4 8V4h4', 'M16 4h4v4', 'M20 16v4h-4', 'M8 20H4v-4', 'M9 9h6v6H9z'],
  close: ['M6 6l12 12', 'M18 6L6 18'],
} as const;

export type DiagramIcon = keyof typeof PATHS;

export function diagramIcon(name: DiagramIcon, doc: Document = document): SVGSVGElement {
  const svg = doc.createElementNS(NS, 'svg');
  for (const [k, v] of Object.entries({ width: '14', height: '14', viewBox: '0 0 24 24', fill: 'none', stroke: 'currentColor', 'stroke-width': '2', 'stroke-linecap': 'round', 'stroke-linejoin': 'round', 'aria-hidden': 'true' })) {
    svg.setAttribute(k, v);
  }
  for (const d of PATHS[name]) {
    const path = doc.createElementNS(NS, 'path');
    path.setAttribute('d', d);
    svg.append(path);
  }
  return svg;
}
