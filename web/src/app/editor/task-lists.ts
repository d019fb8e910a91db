import type { MarkdownIt, StateCore, Token } from 'markdown-it';

// "[ ]", "[x]" or "[X]" followed by a white-space character or by nothing: an empty item is written
// "- [ ] " and loses its trailing space on the way back in, so the end of the text counts too.
const TASK_MARKER = /^\[([ xX])\](?=\s|$)/;

function closeIndex(tokens: Token[], open: number): number {
  const { level } = tokens[open];
  for (let i = open + 1; i < tokens.length; i++) {
    if (tokens[i].type === 'bullet_list_close' && tokens[i].level === level) return i;
  }
  return tokens.length - 1;
}

function holdsMarker(tokens: Token[], from: number, to: number): boolean {
  for (let i = from; i < to; i++) {
    if (tokens[i].type === 'inline' && TASK_MARKER.test(tokens[i].content)) return true;
  }
  return false;
}

/** Reads the marker at the start of the item's first line, cuts it off and records the state on the item. */
function takeMarker(tokens: Token[], item: number): void {
  const paragraph = tokens[item + 1];
  const inline = tokens[item + 2];
  if (paragraph?.type !== 'paragraph_open' || inline?.type !== 'inline') return;
  const match = /^\[([ xX])\]\s?/.exec(inline.content);
  if (!match || !TASK_MARKER.test(inline.content)) return;
  tokens[item].attrSet('checked', match[1] === ' ' ? 'false' : 'true');
  inline.content = inline.content.slice(match[0].length);
  const children = inline.children ?? [];
  const first = children[0];
  if (first?.type !== 'text') return;
  first.content = first.content.slice(match[0].length);
  if (first.content !== '') return;
  children.shift();
  // "[ ]" alone on its line: the line break after it belongs to the marker.
  if (match[0].endsWith('\n') && children[0]?.type === 'softbreak') children.shift();
}

function toTaskList(tokens: Token[], open: number): void {
  const close = closeIndex(tokens, open);
  if (!holdsMarker(tokens, open + 1, close)) return;
  for (const [token, type] of [
    [tokens[open], 'task_list_open'],
    [tokens[close], 'task_list_close'],
  ] as const) {
    token.type = type;
    token.tag = 'ul';
  }
  const itemLevel = tokens[open].level + 1;
  for (let i = open + 1; i < close; i++) {
    const token = tokens[i];
    if (token.level !== itemLevel) continue;
    if (token.type === 'list_item_open') {
      token.type = 'task_item_open';
      token.tag = 'li';
      takeMarker(tokens, i);
    } else if (token.type === 'list_item_close') {
      token.type = 'task_item_close';
      token.tag = 'li';
    }
  }
}

function taskListsRule(state: StateCore): void {
  const { tokens } = state;
  for (let i = 0; i < tokens.length; i++) {
    if (tokens[i].type === 'bullet_list_open') toTaskList(tokens, i);
  }
}

/** Adds the core rule that turns bullet lists holding "[ ]"/"[x]" markers into task lists. */
export function taskListsPlugin(md: MarkdownIt): void {
  md.core.ruler.after('inline', 'task_lists', taskListsRule);
}
