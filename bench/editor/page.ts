// The editor benchmark's page: our note editor (the plugins, node views and coalesced Markdown emission the
// editor component wires up) and, as the anchor, a bare ProseMirror editor with the example setup on the
// Markdown schema of prosemirror-markdown. Driven from run.mjs through `window.__editorBench`.
import { exampleSetup } from 'prosemirror-example-setup';
import { defaultMarkdownParser, schema as markdownSchema } from 'prosemirror-markdown';
import { EditorState, Selection, type Transaction } from 'prosemirror-state';
import { EditorView } from 'prosemirror-view';

import { CoalescedEmission } from '../../web/src/app/editor/coalesced-emission';
import { noteEditorPlugins, noteNodeViews } from '../../web/src/app/editor/note-editor-setup';
import { parseNoteMarkdown } from '../../web/src/app/editor/note-markdown-parser';
import { serializeNoteMarkdown } from '../../web/src/app/editor/note-markdown-serializer';

type Which = 'ours' | 'anchor';

let view: EditorView | null = null;
let emission: CoalescedEmission | null = null;
let serialisations = 0;
let framesWithTwo = 0;
let serialisedThisFrame = 0;
const keystrokes: number[] = [];
let measuring: Promise<void> = Promise.resolve();

/** The next animation frame's callback time. */
const frame = () => new Promise<number>((resolve) => requestAnimationFrame(() => resolve(performance.now())));
/** After the frame has been painted: a task queued from the frame callback. */
const painted = () =>
  new Promise<void>((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(null);
    }),
  );

function countFrames(): void {
  requestAnimationFrame(() => {
    if (serialisedThisFrame > 1) framesWithTwo++;
    serialisedThisFrame = 0;
    if (view) countFrames();
  });
}

function place(): HTMLElement {
  view?.destroy();
  emission?.cancel();
  document.body.replaceChildren();
  const host = document.createElement('div');
  host.className = 'prosemirror-host';
  document.body.appendChild(host);
  return host;
}

function openOurs(markdown: string): EditorView {
  const host = place();
  const editor: EditorView = new EditorView(host, {
    state: EditorState.create({ doc: parseNoteMarkdown(markdown), plugins: noteEditorPlugins() }),
    nodeViews: noteNodeViews(),
    attributes: { class: 'ProseMirror' },
    dispatchTransaction: (tr: Transaction) => {
      editor.updateState(editor.state.apply(tr));
      if (tr.docChanged) emission?.schedule();
    },
  });
  emission = new CoalescedEmission(
    () => {
      serialisations++;
      serialisedThisFrame++;
      serializeNoteMarkdown(editor.state.doc);
    },
    () => editor.state.doc.content.size > 200_000,
  );
  return editor;
}

function openAnchor(markdown: string): EditorView {
  const host = place();
  const doc = defaultMarkdownParser.parse(markdown);
  return new EditorView(host, { state: EditorState.create({ doc, plugins: exampleSetup({ schema: markdownSchema, menuBar: false }) }) });
}

window.addEventListener(
  'keydown',
  (event) => {
    const start = event.timeStamp;
    measuring = frame().then(() => {
      keystrokes.push(performance.now() - start);
    });
  },
  true,
);

declare global {
  interface Window {
    __editorBench: typeof bench;
  }
}

let looks: Record<Which, string> = { ours: '', anchor: '' };

const bench = {
  /** The style sheet of each editor; only the open editor's applies. */
  styles(sheets: Record<Which, string>): void {
    looks = sheets;
  },
  /** Opens `markdown` in one of the editors; the time from parsing to the first painted frame. */
  async open(which: Which, markdown: string): Promise<number> {
    const look = document.getElementById('look');
    if (look) look.textContent = looks[which];
    await painted();
    const start = performance.now();
    view = which === 'ours' ? openOurs(markdown) : openAnchor(markdown);
    await painted();
    const ms = performance.now() - start;
    countFrames();
    return ms;
  },
  /** Puts the cursor at the end of the note, or in its middle, and focuses the editor. */
  async cursor(where: 'end' | 'middle'): Promise<void> {
    if (!view) return;
    const { doc } = view.state;
    const selection = where === 'end' ? Selection.atEnd(doc) : Selection.near(doc.resolve(Math.floor(doc.content.size / 2)));
    view.dispatch(view.state.tr.setSelection(selection).scrollIntoView());
    view.focus();
    await frame();
    keystrokes.length = 0;
  },
  /** Waits until the last keystroke's frame was painted. */
  settled: () => measuring,
  results() {
    emission?.flush();
    return { keystrokes: [...keystrokes], serialisations, framesWithTwo, size: view?.state.doc.content.size ?? 0 };
  },
};

window.__editorBench = bench;
