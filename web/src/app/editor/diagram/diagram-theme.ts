// The diagrams' look: the palette for light and dark, the Mermaid configuration built from it, and the style sheet
// that overrides Mermaid's own.

export interface DiagramPalette {
  accent: string;
  accentLine: string;
  accentSoft: string;
  accentMuted: string;
  background: string;
  text: string;
  muted: string;
  surface: string;
  surface2: string;
  border: string;
  grid: string;
  secondary: string;
}

export const LIGHT: DiagramPalette = {
  accent: '#c9735e',
  accentLine: '#c9735e',
  accentSoft: '#f5e6e1',
  accentMuted: '#b5918a',
  background: '#ffffff',
  text: '#27272a',
  muted: '#71717a',
  surface: '#f4f4f5',
  surface2: '#fafafa',
  border: '#e4e4e7',
  grid: '#f0f0f2',
  secondary: '#ececef',
};

export const DARK: DiagramPalette = {
  accent: '#c9735e',
  accentLine: '#d4816b',
  accentSoft: '#3d2a24',
  accentMuted: '#a0796e',
  background: '#18181b',
  text: '#e4e4e7',
  muted: '#a1a1aa',
  surface: '#27272a',
  surface2: '#222225',
  border: '#3f3f46',
  grid: '#2e2e35',
  secondary: '#2a2a2f',
};

export const paletteFor = (dark: boolean): DiagramPalette => (dark ? DARK : LIGHT);

/** The page is dark while its root carries the "dark" class. */
export const pageIsDark = (doc: Document = document): boolean => doc.documentElement.classList.contains('dark');

const C_SCALE = {
  light: ['#c9735e', '#e4e4e7', '#d4d4d8', '#a1a1aa', '#f5e6e1', '#f4f4f5', '#c4c4cc', '#b4b4bc', '#b5918a', '#ececee', '#d8d8de', '#9a9aa4'],
  dark: ['#c9735e', '#3f3f46', '#52525b', '#71717a', '#3d2a24', '#27272a', '#4a4a52', '#5c5c66', '#a0796e', '#2e2e35', '#404048', '#636370'],
};

/** Colours that are the same role in every theme but differ between light and dark: [light, dark]. */
const FIXED: Record<string, [string, string]> = {
  pie2: ['#d4d4d8', '#52525b'],
  pie3: ['#e4e4e7', '#3f3f46'],
  pie5: ['#a1a1aa', '#71717a'],
  pie6: ['#f0f0f2', '#2e2e35'],
  pie7: ['#b4b4bc', '#5c5c66'],
  actorLineColor: ['#d4d4d8', '#3f3f46'],
  noteBorderColor: ['#dcccc5', '#4a3a32'],
  critBkgColor: ['#fecaca', '#7f1d1d'],
  critBorderColor: ['#f87171', '#991b1b'],
  quadrant1Fill: ['#faf5f3', '#2a2520'],
  quadrant2Fill: ['#f8f8fa', '#222228'],
  quadrant3Fill: ['#fafafa', '#1f1f23'],
  quadrant4Fill: ['#f6f6f8', '#222222'],
};

/** Theme variable names by the palette role they take. */
const ROLES: [keyof DiagramPalette, string[]][] = [
  ['surface', ['primaryColor', 'mainBkg', 'actorBkg', 'labelBoxBkgColor', 'sectionBkgColor', 'sectionBkgColor2']],
  ['surface2', ['tertiaryColor', 'clusterBkg', 'altSectionBkgColor']],
  ['background', ['edgeLabelBackground']],
  ['secondary', ['secondaryColor', 'activationBkgColor']],
  [
    'text',
    ['primaryTextColor', 'secondaryTextColor', 'textColor', 'titleColor', 'nodeTextColor', 'pieSectionTextColor', 'pieTitleTextColor',
      'actorTextColor', 'signalTextColor', 'noteTextColor', 'quadrantPointTextFill', 'quadrantTitleFill'],
  ],
  [
    'muted',
    ['lineColor', 'tertiaryTextColor', 'signalColor', 'loopTextColor', 'doneTaskBkgColor', 'todayLineColor', 'quadrant1TextFill',
      'quadrant2TextFill', 'quadrant3TextFill', 'quadrant4TextFill', 'quadrantXAxisTextFill', 'quadrantYAxisTextFill'],
  ],
  [
    'border',
    ['primaryBorderColor', 'secondaryBorderColor', 'nodeBorder', 'clusterBorder', 'actorBorder', 'activationBorderColor',
      'labelBoxBorderColor', 'quadrantExternalBorderStrokeFill'],
  ],
  ['grid', ['tertiaryBorderColor', 'gridColor', 'quadrantInternalBorderStrokeFill']],
  ['accent', ['pie1', 'taskBkgColor', 'activeTaskBkgColor', 'quadrantPointFill']],
  ['accentMuted', ['pie4']],
  ['accentSoft', ['noteBkgColor']],
];

export function themeVariables(dark: boolean, fontFamily: string): Record<string, string> {
  const p = paletteFor(dark);
  const vars: Record<string, string> = { background: 'transparent', fontFamily, fontSize: '14px' };
  for (const [role, names] of ROLES) for (const n of names) vars[n] = p[role];
  for (const [n, pair] of Object.entries(FIXED)) vars[n] = pair[dark ? 1 : 0];
  (dark ? C_SCALE.dark : C_SCALE.light).forEach((c, i) => (vars[`cScale${i}`] = c));
  vars['pieOuterStrokeWidth'] = '0px';
  vars['taskTextColor'] = '#ffffff';
  vars['taskBorderColor'] = 'transparent';
  vars['doneTaskBorderColor'] = 'transparent';
  vars['activeTaskBorderColor'] = 'transparent';
  return vars;
}

/** The xy chart's own theme block (Mermaid reads it under `themeVariables.xyChart`). */
export function xyChartTheme(dark: boolean): Record<string, string> {
  const p = paletteFor(dark);
  return {
    backgroundColor: 'transparent',
    titleColor: p.text,
    xAxisLabelColor: p.muted,
    xAxisTitleColor: p.muted,
    xAxisLineColor: p.border,
    xAxisTickColor: p.border,
    yAxisLabelColor: p.muted,
    yAxisTitleColor: p.muted,
    yAxisLineColor: p.border,
    yAxisTickColor: p.border,
    plotColorPalette: dark
      ? '#c9735e, #71717a, #52525b, #a0796e, #3f3f46, #5c5c66'
      : '#c9735e, #a1a1aa, #d4d4d8, #b5918a, #e4e4e7, #c4c4cc',
  };
}

export function themeCss(dark: boolean): string {
  const p = paletteFor(dark);
  return `
text, .label, .nodeLabel, .edgeLabel, tspan { font-weight: 400 !important; letter-spacing: -0.01em !important; }
.node rect, .node polygon, .node circle, .node path { rx: 6px; ry: 6px; stroke-width: 1px !important; }
.node .label, .nodeLabel { font-weight: 500 !important; }
.flowchart-link, .edgePath path { stroke-width: 1.5px !important; }
.edgeLabel, .edgeLabel span { font-size: 13px !important; }
.cluster rect { rx: 8px; ry: 8px; stroke-width: 1px !important; }
.pieCircle { stroke: ${p.background} !important; stroke-width: 2px !important; }
.actor { rx: 6px; ry: 6px; stroke-width: 1px !important; }
.loopLine { stroke-width: 1px !important; stroke-dasharray: 4 4 !important; }
.labelBox, .note { rx: 4px; ry: 4px; stroke-width: 1px !important; }
.messageText { font-size: 13px !important; }
.messageLine0, .messageLine1 { stroke-width: 1.5px !important; }
.task, .task0, .task1, .task2, .task3, .active0, .active1, .active2, .active3, .done0, .done1, .done2, .done3, .crit0, .crit1, .crit2, .crit3 { rx: 4px; ry: 4px; }
.taskText, .taskText0, .taskText1, .taskText2, .taskText3 { fill: #ffffff !important; font-weight: 500 !important; }
.taskTextOutsideRight, .taskTextOutsideLeft { fill: ${p.muted} !important; }
.sectionTitle, .sectionTitle0, .sectionTitle1, .sectionTitle2, .sectionTitle3 { fill: ${p.muted} !important; font-weight: 500 !important; }
.grid .tick line { stroke: ${p.grid} !important; }
.grid path, .domain { stroke: ${p.border} !important; }
.mindmap-edges path.edge-depth-1 { stroke-width: 4px !important; }
.mindmap-edges path.edge-depth-2 { stroke-width: 2.5px !important; }
.mindmap-edges path.edge-depth-3 { stroke-width: 1.5px !important; }
.mindmap-node rect, .mindmap-node path, .mindmap-node circle { rx: 8px; ry: 8px; stroke: ${p.border} !important; stroke-width: 1px !important; fill: ${p.surface} !important; }
.mindmap-node.section-root rect, .mindmap-node.section-root path, .mindmap-node.section-root circle { fill: ${p.accent} !important; stroke: ${p.accent} !important; }
.mindmap-node.section-root text, .mindmap-node.section-root .nodeLabel { fill: #ffffff !important; color: #ffffff !important; }
.mindmap-edges path { stroke: ${p.muted} !important; }
.commit { fill: ${p.accent} !important; stroke: ${p.accent} !important; }
.commit-label { font-size: 14px !important; fill: ${p.text} !important; }
.branch-label, .branchLabel text { font-size: 13px !important; font-weight: 500 !important; fill: ${p.text} !important; }
.arrow { stroke: ${p.muted} !important; stroke-width: 2px !important; fill: none !important; }
.sankey .node rect { stroke: ${p.border} !important; stroke-width: 1px !important; }
.sankey .node-labels text { font-size: 13px !important; fill: ${p.text} !important; }
.sankey .link path, .sankey .link { opacity: ${dark ? 0.6 : 0.35}; }
.packetBlock { fill: ${p.surface} !important; stroke: ${p.border} !important; stroke-width: 1px !important; }
.packetLabel { font-size: 13px !important; fill: ${p.text} !important; }
.packetByte { font-size: 11px !important; fill: ${p.muted} !important; }
.packetTitle { fill: ${p.text} !important; }
.bar-plot-0 rect, .bar-plot-1 rect, .bar-plot-2 rect { fill: ${p.accent} !important; fill-opacity: 0.85; stroke: none !important; rx: 3px; ry: 3px; }
.line-plot-0 path, .line-plot-1 path, .line-plot-2 path { stroke: ${p.accentLine} !important; stroke-width: 2px !important; }
.left-axis .tick line, .bottom-axis .tick line { stroke: ${p.grid} !important; stroke-width: 1px !important; }
.left-axis .label text, .bottom-axis .label text { font-size: 12px !important; fill: ${p.muted} !important; }
.left-axis path, .bottom-axis path, .left-axis .axis-line, .bottom-axis .axis-line { stroke: ${p.border} !important; stroke-width: 1px !important; }
.chart-title text { font-weight: 600 !important; }
.timeline-node rect, .section-0 rect, .section-1 rect, .section-2 rect { rx: 4px; ry: 4px; }
`;
}

/** The configuration handed to Mermaid before each render, so it follows the current theme. */
export function mermaidConfig(dark: boolean, fontFamily: string): Record<string, unknown> {
  return {
    startOnLoad: false,
    theme: 'base',
    securityLevel: 'strict',
    themeVariables: { ...themeVariables(dark, fontFamily), xyChart: xyChartTheme(dark) },
    themeCSS: themeCss(dark),
    flowchart: { curve: 'basis' },
    gitGraph: { mainBranchName: 'main', mainBranchOrder: 0, showCommitLabel: true, rotateCommitLabel: false },
    packet: { rowHeight: 32, bitWidth: 32, bitsPerRow: 32 },
  };
}
