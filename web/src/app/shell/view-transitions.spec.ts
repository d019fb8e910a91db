import { transitionKind } from './view-transitions';

describe('view-transition kind', () => {
  it.each([
    [['a'], ['a', 'b'], 'forward'],
    [[], ['dashboard'], 'forward'],
    [['a', 'b'], ['a'], 'back'],
    [['a', 'b', 'c'], [], 'back'],
    [['a'], ['c'], 'section'],
    [['a', 'b'], ['a', 'c'], 'section'],
    [['a', 'b'], ['x', 'b', 'c'], 'section'],
    [['a'], ['a'], 'section'],
  ])('%j → %j is %s', (from, to, kind) => {
    expect(transitionKind(from, to)).toBe(kind);
  });
});
