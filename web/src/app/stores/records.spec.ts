import { wordCount } from './records';

describe('wordCount', () => {
  // Every code unit a regular expression's \s takes, and some that only look like space.
  const spaces = Array.from({ length: 0x10000 }, (_, c) => String.fromCharCode(c)).filter((ch) => /\s/.test(ch));
  const others = ['a', 'é', '日', '\u200b', '\u180e', '\u0085', '-', '🙂', '\ud800'];

  it.each([
    ['', 0],
    ['   \n\t ', 0],
    ['one', 1],
    ['  two  words  ', 2],
    ['a\u00a0b\u3000c\ufeffd', 4],
    ['zero\u200bwidth', 1],
  ])('%j has %i words', (text, words) => {
    expect(wordCount(text)).toBe(words);
  });

  it('counts as splitting at white space does, on mixed text of every kind of space', () => {
    let seed = 19;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31);
    for (let round = 0; round < 300; round++) {
      let text = '';
      for (let i = next() % 60; i > 0; i--) text += next() % 2 ? spaces[next() % spaces.length] : others[next() % others.length];
      expect(wordCount(text)).toBe(text.split(/\s+/).filter((w) => w !== '').length);
    }
  });
});
