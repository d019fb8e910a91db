// One diagram source drawn as a picture: Mermaid loaded on first use, the app's palette for the page's theme, the
// result through the page's sanitiser, then the picture fixes. The editor's diagram blocks and the shared-note
// page both draw through here.
import { sanitizeDiagramSvg } from '../../ui/sanitize-html';
import { mermaidConfig, pageIsDark } from './diagram-theme';
import { diagramText } from './diagram-texts';
import { fixDiagramSvg } from './svg-fixes';

type MermaidApi = {
  initialize(config: Record<string, unknown>): void;
  render(id: string, text: string): Promise<{ svg: string }>;
};

let mermaidLoad: Promise<MermaidApi> | null = null;

/** Mermaid, fetched from the bundle on first use. */
export function loadMermaid(): Promise<MermaidApi> {
  mermaidLoad ??= import('mermaid').then((m) => m.default as unknown as MermaidApi).catch((e) => {
    mermaidLoad = null;
    throw e;
  });
  return mermaidLoad;
}

function renderId(): string {
  let rand = '';
  while (rand.length < 6) rand += Math.floor(Math.random() * 36).toString(36);
  return `mermaid-nv-${Date.now()}-${rand}`;
}

/**
 * Draws a diagram's text into `into` (replacing what it holds) in the page's current theme and returns the picture;
 * null when `stale` says the drawing is no longer wanted once Mermaid answers. Rejects with Mermaid's message when
 * the text does not parse.
 */
export async function renderDiagram(text: string, into: HTMLElement, fontFamily: string, stale: () => boolean = () => false): Promise<SVGSVGElement | null> {
  const doc = into.ownerDocument;
  const id = renderId();
  try {
    const mermaid = await loadMermaid();
    mermaid.initialize({ ...mermaidConfig(pageIsDark(doc), fontFamily), suppressErrorRendering: true });
    const { svg } = await mermaid.render(id, text);
    if (stale()) return null;
    const picture = sanitizeDiagramSvg(svg);
    if (!picture) throw new Error(diagramText('failed', doc));
    // The fixes measure the picture, so it is placed first.
    into.replaceChildren(picture);
    fixDiagramSvg(picture, pageIsDark(doc));
    return picture;
  } finally {
    // A failed render can leave its scratch drawing in the page.
    for (const stray of [doc.getElementById(id), doc.getElementById(`d${id}`)]) if (stray && !into.contains(stray)) stray.remove();
  }
}
