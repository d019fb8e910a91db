import { renderDiagram } from '../../editor/diagram/diagram-render';
import { diagramText } from '../../editor/diagram/diagram-texts';

/**
 * Draws the diagram blocks of a rendered note in place, with the editor's drawing, and again whenever the page
 * switches theme or language. Returns the function that stops following the page.
 */
export function drawNoteDiagrams(root: HTMLElement): () => void {
  const doc = root.ownerDocument;
  let round = 0;
  const drawAll = () => {
    const mine = ++round;
    for (const block of Array.from(root.querySelectorAll<HTMLElement>('.mermaid-block'))) void drawBlock(block, () => mine !== round);
  };
  drawAll();
  const observer = new MutationObserver(drawAll);
  observer.observe(doc.documentElement, { attributes: true, attributeFilter: ['class', 'lang'] });
  return () => {
    round++;
    observer.disconnect();
  };
}

async function drawBlock(block: HTMLElement, stale: () => boolean): Promise<void> {
  const doc = block.ownerDocument;
  const source = block.querySelector<HTMLElement>('.mermaid-source');
  const status = block.querySelector<HTMLElement>('.mermaid-loading');
  let picture = block.querySelector<HTMLElement>('.mermaid-picture');
  if (!picture) {
    picture = doc.createElement('div');
    picture.className = 'mermaid-picture';
    block.append(picture);
  }
  const show = (text: string | null, failed = false) => {
    block.classList.toggle('is-failed', failed);
    if (source) source.hidden = !failed;
    if (!status) return;
    status.hidden = text === null;
    status.textContent = text ?? '';
  };
  const text = source?.textContent?.trim() ?? '';
  if (!text) return show(diagramText('empty', doc));
  if (!picture.firstChild) show(diagramText('loading', doc));
  try {
    if (await renderDiagram(text, picture, getComputedStyle(block).fontFamily || 'sans-serif', stale)) show(null);
  } catch {
    // Mermaid's own message names parser internals; the reader gets a plain line and the diagram's text.
    if (stale()) return;
    picture.replaceChildren();
    show(diagramText('failed', doc), true);
  }
}
