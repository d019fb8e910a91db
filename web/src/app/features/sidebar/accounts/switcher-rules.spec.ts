import { accountColor, accountInitials, accountKey, accountName, removeTransitionLayers, showTransitionLayer } from './switcher-rules';

describe('switcher accounts', () => {
  it.each([
    ['slot:2', 'hsl(298 55% 45%)'],
    ['user-1', 'hsl(225 55% 45%)'],
  ])('colour of %s is %s', (key, colour) => expect(accountColor(key)).toBe(colour));

  it.each([
    [{ sub: 's', userId: 'u', email: 'e', slot: 1 }, 's'],
    [{ userId: 'u', email: 'e', slot: 1 }, 'u'],
    [{ email: 'e', slot: 1 }, 'e'],
    [{ slot: 2 }, 'slot:2'],
  ])('key of %j is %s', (a, key) => expect(accountKey(a)).toBe(key));

  it.each([
    [{ name: 'Ada L', firstName: 'Ada', lastName: 'Lovelace' }, 'Ada L', 'AL'],
    [{ firstName: ' Ada', lastName: '' }, 'Ada', 'A'],
    [{ email: 'grace@x.test' }, 'grace@x.test', 'G'],
    [{ name: 'zed' }, 'zed', 'Z'],
    [{}, 'Account', '?'],
  ])('%j is named %s with initials %s', (a, name, initials) => {
    expect(accountName(a, 'Account')).toBe(name);
    expect(accountInitials(a)).toBe(initials);
  });

  it('writes names into the transition layer as text, never as markup', () => {
    const layer = showTransitionLayer(document, { name: '<b>&x', email: 'a@b', slot: 1, active: false, provisionedLocally: true }, 'Account');
    expect(layer.style.zIndex).toBe('99999');
    expect(layer.querySelector('b')).toBeNull();
    expect(layer.textContent).toContain('<b>&x');
    expect(layer.textContent).toContain('a@b');
    removeTransitionLayers(document);
    expect(document.querySelector('.auth-switch-transition')).toBeNull();
  });
});
