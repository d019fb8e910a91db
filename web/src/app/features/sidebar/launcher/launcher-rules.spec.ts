import { isPlainClick, launcherEntries, launcherSections, letterColor } from './launcher-rules';

describe('launcher entries', () => {
  it.each([
    ['wexly', '#DC2626'],
    ['analytics', '#E8654A'],
    ['crm', '#E11D48'],
    ['a', '#EA580C'],
  ])('letter colour of %s is %s', (id, colour) => expect(letterColor(id)).toBe(colour));

  const answer = [
    { appId: 'wexly', name: 'Wexly', baseUrl: 'https://wexly.to/' },
    { appId: 'crm', name: 'CRM', baseUrl: 'https://crm.example/', hasAccess: false },
    { appId: 'docs', name: 'Docs' },
    { appId: 'analytics', name: 'analytics', baseUrl: 'https://analytics.example/', iconUrl: 'javascript:alert(1)' },
    { appId: 'evil', name: 'Evil', baseUrl: 'javascript:alert(1)' },
    { appId: 'console', name: 'Console', baseUrl: 'https://console.example/', iconUrl: 'https://console.example/i.png' },
  ];

  it('keeps reachable applications with a web address, with letter icons for those without a picture', () => {
    const entries = launcherEntries(answer, false, false);
    expect(entries.map((e) => e.appId)).toEqual(['wexly', 'analytics', 'console']);
    expect(entries[0].icon).toEqual({ kind: 'builtin', id: 'wexly' });
    expect(entries[1]).toMatchObject({ icon: { kind: 'letter', letter: 'A', color: '#E8654A' }, iconUrl: undefined, ssoUrl: null, hasAccess: true });
    expect(entries[2].iconUrl).toBe('https://console.example/i.png');
  });

  it('shows nothing while hidden, and the local development address on a local page', () => {
    expect(launcherEntries(answer, true, false)).toEqual([]);
    expect(launcherEntries(answer, false, true)[0].baseUrl).toBe('http://localhost:4208/');
    expect(launcherEntries(answer, false, true)[1].baseUrl).toBe('https://analytics.example/');
  });

  it('leaves out the current application and puts the console last', () => {
    const { apps, console } = launcherSections(launcherEntries(answer, false, false), 'wexly', 'console');
    expect(apps.map((e) => e.appId)).toEqual(['analytics']);
    expect(console?.appId).toBe('console');
  });

  it.each([
    [{ button: 0 }, true],
    [{ button: 0, metaKey: true }, false],
    [{ button: 0, ctrlKey: true }, false],
    [{ button: 0, shiftKey: true }, false],
    [{ button: 1 }, false],
  ])('click %j is plain: %s', (e, plain) =>
    expect(isPlainClick({ metaKey: false, ctrlKey: false, shiftKey: false, altKey: false, ...e })).toBe(plain),
  );
});
