/** Escapes text for use inside a double-quoted attribute (the text is already free of "<", ">" and "&" markup). */
const attr = (s: string) => s.replace(/"/g, '&quot;').replace(/'/g, '&#39;');

/** A relative address, or one with the http or https scheme, is a link target; anything else is not. */
export function isSafeLinkTarget(target: string): boolean {
  const t = target.replace(/&amp;/g, '&').trim();
  // eslint-disable-next-line no-control-regex
  const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(t.replace(/[\u0000-\u0020]/g, ''));
  if (!scheme) return !t.startsWith('//') && !/^[\\]/.test(t);
  return /^https?$/i.test(scheme[1]);
}

/**
 * The published-note renderer: every character of the note is escaped first, then a small set of Markdown forms
 * is turned into markup. No HTML of the note ever reaches the page as markup.
 */
export function renderReadMarkdown(text: string | null | undefined): string {
  let h = (text ?? '').replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  const code: string[] = [];
  const keep = (html: string) => `\u0000${code.push(html) - 1}\u0000`;
  h = h.replace(/```[a-zA-Z0-9_+-]*\n([\s\S]*?)```/g, (_w, body: string) => keep(`<pre><code>${body.replace(/\n$/, '')}</code></pre>`));
  h = h.replace(/`([^`\n]+)`/g, (_w, body: string) => keep(`<code>${body}</code>`));
  h = h
    .replace(/^### (.*)$/gm, '<h3>$1</h3>')
    .replace(/^## (.*)$/gm, '<h2>$1</h2>')
    .replace(/^# (.*)$/gm, '<h1>$1</h1>')
    .replace(/\*\*\*([^\n]+?)\*\*\*/g, '<strong><em>$1</em></strong>')
    .replace(/\*\*([^\n]+?)\*\*/g, '<strong>$1</strong>')
    .replace(/(^|[^*])\*(?!\s)([^*\n]+?)\*/g, '$1<em>$2</em>')
    .replace(/\[([^\]\n]+)\]\(([^)\s]+)\)/g, (whole, label: string, target: string) =>
      isSafeLinkTarget(target) ? `<a href="${attr(target)}" target="_blank" rel="noopener noreferrer">${label}</a>` : whole,
    )
    .replace(/^&gt; (.*)$/gm, '<blockquote>$1</blockquote>')
    .replace(/^---$/gm, '<hr>')
    .replace(/^[*-] (.*)$/gm, '<li>$1</li>')
    .replace(/\n\n/g, '</p><p>')
    .replace(/\n/g, '<br>')
    .replace(/<\/li>\s*<br>/g, '</li>')
    .replace(/(?:<li>[\s\S]*?<\/li>)+/g, (run) => `<ul>${run}</ul>`);
  h = h.replace(/\u0000(\d+)\u0000/g, (_w, n: string) => code[Number(n)] ?? '');
  return `<p>${h}</p>`;
}
