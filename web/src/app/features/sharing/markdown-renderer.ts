import hljs from 'highlight.js/lib/common';
import katex from 'katex';
import { Marked, type Tokens } from 'marked';

import { sanitizeHtml } from '../../ui/sanitize-html';

const escapeHtml = (s: string) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const escapeAttr = (s: string) => escapeHtml(s).replace(/"/g, '&quot;');

/** Code in the Markdown text: fenced blocks and inline spans. Formulas are never looked for inside them. */
const CODE = /(^|\n)(```|~~~)[^\n]*\n[\s\S]*?\n\2[^\n]*(?=\n|$)|`[^`\n]+`/g;
const MERMAID = /^(\n?)```mermaid[ \t]*\n([\s\S]*?)\n```[ \t]*$/;
const DISPLAY_MATH = /\$\$([\s\S]+?)\$\$/g;
const INLINE_MATH = /(?<![$\\])\$(?!\$)((?:\\.|[^$\\\n])+?)\$(?!\$)/g;

/** Placeholders stand in for the pieces built outside marked, so that marked neither escapes nor splits them. */
const mark = (kind: 'B' | 'I', n: number) => `@@WXMD${kind}${n}@@`;

function typeset(tex: string, displayMode: boolean): string | null {
  try {
    // trust stays off: \href, \url and \htmlClass with outside targets are refused.
    return katex.renderToString(tex, { displayMode, throwOnError: false, trust: false, strict: 'ignore', output: 'htmlAndMathml' });
  } catch {
    return null;
  }
}

function highlight(code: string, lang: string | undefined): string {
  const wanted = (lang ?? '').trim().split(/\s+/)[0]?.toLowerCase() ?? '';
  try {
    if (wanted && hljs.getLanguage(wanted)) return hljs.highlight(code, { language: wanted, ignoreIllegals: true }).value;
  } catch {
    /* fall through to detection */
  }
  try {
    return hljs.highlightAuto(code).value;
  } catch {
    return escapeHtml(code);
  }
}

const marked = new Marked({
  gfm: true,
  breaks: false,
  renderer: {
    code({ text, lang }: Tokens.Code) {
      const language = (lang ?? '').trim().split(/\s+/)[0] ?? '';
      const cls = language && hljs.getLanguage(language) ? ` ${escapeAttr(language)}` : '';
      return `<pre><code class="hljs language-${cls.trim()}">${highlight(text, lang)}</code></pre>\n`;
    },
    table(this: { parser: { parseInline(t: unknown[]): string } }, token: Tokens.Table) {
      const cell = (c: Tokens.TableCell, tag: 'th' | 'td') =>
        `<${tag}${c.align ? ` align="${c.align}"` : ''}>${this.parser.parseInline(c.tokens)}</${tag}>`;
      const head = `<tr>${token.header.map((c) => cell(c, 'th')).join('')}</tr>`;
      const body = token.rows.map((r) => `<tr>${r.map((c) => cell(c, 'td')).join('')}</tr>`).join('');
      return `<div class="overflow-x-auto"><table><thead>${head}</thead>${body ? `<tbody>${body}</tbody>` : ''}</table></div>\n`;
    },
    image({ href, title, text }: Tokens.Image) {
      const t = title ? ` title="${escapeAttr(title)}"` : '';
      return `<img src="${escapeAttr(href)}" alt="${escapeAttr(text)}"${t} loading="lazy" class="cursor-zoom-in">`;
    },
    list(this: { listitem(i: Tokens.ListItem): string }, token: Tokens.List) {
      const tag = token.ordered ? 'ol' : 'ul';
      const start = token.ordered && token.start !== 1 && token.start !== '' ? ` start="${Number(token.start)}"` : '';
      const cls = token.items.some((i) => i.task) ? ' class="contains-task-list"' : '';
      return `<${tag}${start}${cls}>\n${token.items.map((i) => this.listitem(i)).join('')}</${tag}>\n`;
    },
    listitem(this: { parser: { parse(t: unknown[]): string } }, item: Tokens.ListItem) {
      const inner = this.parser.parse(item.tokens);
      return item.task ? `<li class="task-list-item">${inner}</li>\n` : `<li>${inner}</li>\n`;
    },
    checkbox({ checked }: Tokens.Checkbox) {
      return `<input type="checkbox" data-task-checkbox disabled${checked ? ' checked' : ''}> `;
    },
  },
});

/**
 * A shared note's Markdown as safe HTML: GitHub-flavoured Markdown, diagram blocks left as hidden sources with a
 * placeholder, KaTeX formulas outside code, highlighted code, and the result through the page's sanitiser.
 */
export function renderMarkdown(text: string | null | undefined): string {
  if (!text) return '';
  const blocks: string[] = [];
  const inline: string[] = [];
  const block = (html: string) => `\n\n${mark('B', blocks.push(html) - 1)}\n\n`;

  const math = (part: string) =>
    part
      .replace(DISPLAY_MATH, (whole, tex: string) => {
        const html = typeset(tex, true);
        return block(html === null ? `<pre class="katex-fallback">${escapeHtml(whole)}</pre>` : `<div class="katex-block">${html}</div>`);
      })
      .replace(INLINE_MATH, (_whole, tex: string) => {
        const html = typeset(tex, false);
        return mark('I', inline.push(html ?? `<code>${escapeHtml(tex)}</code>`) - 1);
      });

  let out = '';
  let last = 0;
  for (const m of text.matchAll(CODE)) {
    out += math(text.slice(last, m.index));
    const mermaid = MERMAID.exec(m[0]);
    out += mermaid
      ? mermaid[1] +
        block(
          `<div class="mermaid-block"><code class="mermaid-source" hidden>${escapeHtml(mermaid[2].trim())}</code>` +
            `<pre class="mermaid-loading">Loading diagram...</pre></div>`,
        )
      : m[0];
    last = m.index + m[0].length;
  }
  out += math(text.slice(last));

  let html = marked.parse(out, { async: false });
  html = html
    .replace(/<p>@@WXMDB(\d+)@@<\/p>\n?/g, (_w, n: string) => blocks[Number(n)] ?? '')
    .replace(/@@WXMDB(\d+)@@/g, (_w, n: string) => blocks[Number(n)] ?? '')
    .replace(/@@WXMDI(\d+)@@/g, (_w, n: string) => inline[Number(n)] ?? '');
  return sanitizeHtml(html);
}
