// A deterministic note of about `bytes` bytes of mixed Markdown: headings, paragraphs with marks and links,
// bullet and ordered lists, task lists, tables and fenced code, in a repeating but varied order.

/** Small seeded generator (mulberry32), so every run measures the same text. */
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = 'note idea plan launch review draft team sync cache table list task code page link focus write read share project folder'.split(' ');

export function noteText(bytes = 1 << 20, seed = 7) {
  const next = random(seed);
  const pick = (items) => items[Math.floor(next() * items.length)];
  const words = (n) => Array.from({ length: n }, () => pick(WORDS)).join(' ');
  const sentence = () => {
    const parts = [words(3 + Math.floor(next() * 6))];
    const kind = next();
    if (kind < 0.2) parts.push(`**${words(2)}**`);
    else if (kind < 0.35) parts.push(`*${words(2)}*`);
    else if (kind < 0.45) parts.push(`\`${pick(WORDS)}()\``);
    else if (kind < 0.55) parts.push(`[${words(2)}](https://wexly.to/${pick(WORDS)})`);
    parts.push(words(2 + Math.floor(next() * 5)));
    return `${parts.join(' ')}.`;
  };
  const blocks = [
    () => `${'#'.repeat(1 + Math.floor(next() * 3))} ${words(3)}`,
    () => `${sentence()} ${sentence()}`,
    () => Array.from({ length: 4 }, () => `- ${sentence()}`).join('\n'),
    () => Array.from({ length: 4 }, (_, i) => `${i + 1}. ${sentence()}`).join('\n'),
    () => Array.from({ length: 4 }, () => `- [${next() < 0.5 ? 'x' : ' '}] ${words(4)}`).join('\n'),
    () => ['| name | owner | state |', '| --- | --- | --- |', ...Array.from({ length: 4 }, () => `| ${words(2)} | ${pick(WORDS)} | ${pick(WORDS)} |`)].join('\n'),
    () => ['```ts', ...Array.from({ length: 4 }, () => `const ${pick(WORDS)} = ${pick(WORDS)}(${Math.floor(next() * 100)});`), '```'].join('\n'),
  ];
  const out = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const block = i % 9 === 0 ? blocks[0]() : pick(blocks)();
    out.push(block);
    size += block.length + 2;
  }
  return out.join('\n\n');
}
