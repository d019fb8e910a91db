import { InputRule, inputRules, textblockTypeInputRule, wrappingInputRule } from 'prosemirror-inputrules';
import { Fragment, type MarkType, type Node } from 'prosemirror-model';
import { type EditorState, type Plugin, TextSelection } from 'prosemirror-state';

import { noteSchema } from './note-schema';

const { nodes, marks } = noteSchema;

/** Replaces everything before the cursor with a rule and a paragraph that keeps the text after the cursor. */
function horizontalRuleRule(): InputRule {
  return new InputRule(/^(?:---|___|\*\*\*)\s$/, (state, _match, start, end) => {
    const $start = state.doc.resolve(start);
    const block = $start.parent;
    if (!block.isTextblock) return null;
    const rest = block.content.cut(end - $start.start());
    const replacement = Fragment.from([nodes['horizontal_rule'].create(), nodes['paragraph'].create(null, rest)]);
    const container = $start.node(-1);
    const index = $start.index(-1);
    if (!container.canReplace(index, index + 1, replacement)) return null;
    const before = $start.before();
    const tr = state.tr.replaceWith(before, $start.after(), replacement);
    // The paragraph opens right after the one-position rule.
    return tr.setSelection(TextSelection.create(tr.doc, before + 2)).scrollIntoView();
  });
}

/** "[ ] " or "[x] " in the only item of a bullet list turns that list into a one-item task list. */
function taskListRule(): InputRule {
  return new InputRule(/^\[([ xX])\]\s$/, (state, match, start, end) => {
    const $start = state.doc.resolve(start);
    if ($start.depth < 3) return null;
    const item = $start.node(-1);
    const list = $start.node(-2);
    if (item.type !== nodes['list_item'] || list.type !== nodes['bullet_list'] || list.childCount !== 1) return null;
    if ($start.index(-1) !== 0) return null;
    // Text after the typed marker and the item's other blocks move into the task item.
    const rest = nodes['paragraph'].create(null, $start.parent.content.cut(end - $start.start()));
    const others: Node[] = [];
    item.forEach((child, _offset, index) => index > 0 && others.push(child));
    const task = nodes['task_item'].create({ checked: match[1] !== ' ' }, [rest, ...others]);
    const taskList = nodes['task_list'].create(null, task);
    const listPos = $start.before(-2);
    const tr = state.tr.replaceWith(listPos, $start.after(-2), taskList);
    // list, item, paragraph: three openings before the paragraph's text.
    return tr.setSelection(TextSelection.create(tr.doc, listPos + 3)).scrollIntoView();
  });
}

/**
 * A mark rule over `(?<lead>…)(?<open>…)(?<text>…)(?<close>…)$`: both delimiters go, the text gets the mark, and
 * the mark is not carried on to the next typed character. The lead is looked at, never removed.
 */
function markRule(pattern: RegExp, type: MarkType): InputRule {
  return new InputRule(pattern, (state: EditorState, match, start, end) => {
    const { lead = '', open = '', text = '' } = match.groups ?? {};
    const openStart = start + lead.length;
    const textStart = openStart + open.length;
    const textEnd = textStart + text.length;
    if (!text || textEnd > end) return null;
    const tr = state.tr.delete(textEnd, end).delete(openStart, textStart);
    tr.addMark(openStart, openStart + text.length, type.create());
    return tr.removeStoredMark(type);
  });
}

/** The editor's Markdown shortcuts, tried in this order. None fires inside a code block. */
export function noteInputRules(): Plugin {
  return inputRules({
    rules: [
      textblockTypeInputRule(/^(#{1,6})\s$/, nodes['heading'], (match) => ({ level: match[1].length })),
      wrappingInputRule(/^\s*>\s$/, nodes['blockquote']),
      wrappingInputRule(/^\s*([-*])\s$/, nodes['bullet_list']),
      wrappingInputRule(
        /^(\d+)\.\s$/,
        nodes['ordered_list'],
        (match) => ({ order: Number(match[1]) }),
        (match, list) => list.childCount + (list.attrs['order'] as number) === Number(match[1]),
      ),
      textblockTypeInputRule(/^```([a-zA-Z]*)\s$/, nodes['code_block'], (match) => ({ language: match[1] })),
      horizontalRuleRule(),
      taskListRule(),
      markRule(/(?<open>\*\*|__)(?<text>[^*_]+)(?<close>\*\*|__)$/, marks['strong']),
      markRule(/(?<lead>^|[^*_])(?<open>[*_])(?<text>[^*_]+)(?<close>[*_])$/, marks['em']),
      markRule(/(?<open>`)(?<text>[^`]+)(?<close>`)$/, marks['code']),
      markRule(/(?<open>~~)(?<text>[^~]+)(?<close>~~)$/, marks['strikethrough']),
    ],
  });
}
