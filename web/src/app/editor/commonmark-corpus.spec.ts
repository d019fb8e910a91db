import { tests } from 'commonmark-spec';

import { parseNoteMarkdown } from './note-markdown-parser';
import { serializeNoteMarkdown } from './note-markdown-serializer';

// Every example of the CommonMark specification, a corpus written elsewhere. The examples mark tabs with "→".
const examples = tests.map((example) => ({ number: example.number, markdown: example.markdown.replace(/→/g, '\t') }));

describe('CommonMark examples', () => {
  it('parse to valid documents and reach a fixed point after one round trip', () => {
    const unstable: { number: number; once: string; twice: string }[] = [];
    let identical = 0;
    let identicalButFinalLineBreak = 0;
    for (const { number, markdown } of examples) {
      const document = parseNoteMarkdown(markdown);
      document.check();
      const once = serializeNoteMarkdown(document);
      const twice = serializeNoteMarkdown(parseNoteMarkdown(once));
      if (once !== twice) unstable.push({ number, once, twice });
      if (once === markdown) identical++;
      else if (once + '\n' === markdown) identicalButFinalLineBreak++;
    }
    console.log(
      `[CommonMark corpus] ${examples.length} examples: ${identical} come back byte-identical, ` +
        `${identicalButFinalLineBreak} more only lose their final line break`,
    );
    expect(unstable).toEqual([]);
  }, 60_000);
});
