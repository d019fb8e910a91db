import { fillPlaceholders, lookup, pluralSuffix } from './translate';

describe('placeholder filling', () => {
  const cases: [string, string, Record<string, string | number> | undefined, string][] = [
    ['one note', 'Move {count} note{plural} to trash?', { count: 1, plural: pluralSuffix(1) }, 'Move 1 note to trash?'],
    ['three notes', 'Move {count} note{plural} to trash?', { count: 3, plural: pluralSuffix(3) }, 'Move 3 notes to trash?'],
    ['French', 'Déplacer {count} note{plural} vers la corbeille ?', { count: 3, plural: 's' }, 'Déplacer 3 notes vers la corbeille ?'],
    ['an unfilled placeholder stays visible', '{n} changes synced', { count: 2 }, '{n} changes synced'],
    ['no parameters', 'Saved {time}', undefined, 'Saved {time}'],
    ['"$&" stays literal', 'Shared by {name}', { name: 'A$&B' }, 'Shared by A$&B'],
    ['"$\'", "$`" and "$$" stay literal', '[{name}]', { name: "$'$`$$" }, "[$'$`$$]"],
    ['only the first occurrence is filled', '{n} of {n}', { n: 4 }, '4 of {n}'],
    ['a value holding another placeholder is not filled again', '{a} {b}', { a: '{b}', b: 'x' }, '{b} x'],
    ['several placeholders', '{read} of {total} read', { read: 2, total: 5 }, '2 of 5 read'],
  ];
  it.each(cases)('%s', (_name, text, params, expected) => {
    expect(fillPlaceholders(text, params)).toBe(expected);
  });

  it('makes the plural suffix "s" only above one', () => {
    expect([0, 1, 2, 10].map(pluralSuffix)).toEqual(['', '', 's', 's']);
  });
});

describe('lookup', () => {
  const dictionary = { loading: 'Loading...', app: { noteList: { 'tech-spec': 'Spec', search: { x: 'X' } } } };
  it.each([
    ['loading', 'Loading...'],
    ['app.noteList.tech-spec', 'Spec'],
    ['app.noteList.search.x', 'X'],
    ['app.noteList', undefined],
    ['app.noteList.search.x.y', undefined],
    ['app.missing', undefined],
    ['toString', undefined],
    ['', undefined],
  ])('%s', (key, expected) => {
    expect(lookup(dictionary, key)).toBe(expected);
  });
});
