import { CHANGELOG_INTERNAL_ENTRIES, CHANGELOG_INTERNAL_RELEASES, CHANGELOG_VERSIONS } from './changelog-data';
import { type ChangelogVersion, formatReleaseDate, mergeForAdmin, visibleVersions } from './changelog-model';

const admin = () => mergeForAdmin(CHANGELOG_VERSIONS, CHANGELOG_INTERNAL_ENTRIES, CHANGELOG_INTERNAL_RELEASES);
const count = (versions: readonly ChangelogVersion[], type: string) => versions.flatMap((v) => v.entries).filter((e) => e.type === type).length;

describe('changelog data and rules', () => {
  it('holds 66 public versions from 1.0.0 to 1.25.9, newest first, with the agreed entry counts', () => {
    expect(CHANGELOG_VERSIONS).toHaveLength(66);
    expect([CHANGELOG_VERSIONS[0].version, CHANGELOG_VERSIONS[0].date]).toEqual(['1.25.9', '2026-11-19']);
    expect([CHANGELOG_VERSIONS.at(-1)!.version, CHANGELOG_VERSIONS.at(-1)!.date]).toEqual(['1.0.0', '2026-03-15']);
    const dates = CHANGELOG_VERSIONS.map((v) => v.date);
    expect(dates).toEqual([...dates].sort().reverse());
    expect(['feature', 'improvement', 'fix', 'security', 'internal'].map((t) => count(CHANGELOG_VERSIONS, t))).toEqual([80, 40, 73, 1, 0]);
    expect(CHANGELOG_VERSIONS.filter((v) => v.image)).toHaveLength(1);
    expect(Object.keys(CHANGELOG_INTERNAL_ENTRIES)).toHaveLength(15);
    expect(Object.values(CHANGELOG_INTERNAL_ENTRIES).flat()).toHaveLength(44);
    const versions = new Set(CHANGELOG_VERSIONS.map((v) => v.version));
    expect(Object.keys(CHANGELOG_INTERNAL_ENTRIES).filter((v) => !versions.has(v))).toEqual([]);
    expect(CHANGELOG_INTERNAL_RELEASES.map((r) => [r.version, r.date, r.adminOnly, r.entries.length])).toEqual([['1.5.0', '2026-04-14', true, 10]]);
    for (const v of CHANGELOG_VERSIONS) {
      for (const text of [v.titleEn, v.titleFr, v.summaryEn, v.summaryFr, ...v.entries.flatMap((e) => [e.titleEn, e.titleFr, e.descEn, e.descFr])]) {
        expect(text.trim()).not.toBe('');
      }
    }
  });

  it('gives an administrator the internal entries and puts the internal release between its date neighbours', () => {
    const merged = admin();
    expect(merged).toHaveLength(67);
    expect(count(merged, 'internal')).toBe(54);
    const at = merged.findIndex((v) => v.version === '1.5.0');
    expect([merged[at - 1].version, merged[at + 1].version]).toEqual(['1.6.0', '1.4.0']);
    expect(merged.find((v) => v.version === '1.0.0')!.entries.map((e) => e.type).slice(-3)).toEqual(['internal', 'internal', 'internal']);
    expect(CHANGELOG_VERSIONS.find((v) => v.version === '1.0.0')!.entries.every((e) => e.type !== 'internal')).toBe(true);
  });

  it('appends an internal release dated before every version at the end', () => {
    const early = { ...CHANGELOG_INTERNAL_RELEASES[0], version: '0.0.1', date: '2026-01-01' };
    expect(mergeForAdmin(CHANGELOG_VERSIONS, {}, [early]).at(-1)!.version).toBe('0.0.1');
  });

  it.each([
    ['non-admin, all', 'all', false, 66, 0],
    ['non-admin asking for internal falls back to all', 'internal', false, 66, 0],
    ['admin, all', 'all', true, 67, 54],
    ['admin, internal', 'internal', true, 16, 54],
  ] as const)('%s', (_name, filter, isAdmin, versions, internal) => {
    const shown = visibleVersions(admin(), filter, isAdmin);
    expect([shown.length, count(shown, 'internal')]).toEqual([versions, internal]);
  });

  it('filters on security down to the one version and its one entry', () => {
    const shown = visibleVersions(admin(), 'security', false);
    expect(shown.map((v) => [v.version, v.entries.length])).toEqual([['1.16.2', 1]]);
  });

  it('drops a version left without entries for a non-administrator', () => {
    const onlyInternal: ChangelogVersion = { ...CHANGELOG_VERSIONS[0], version: '9.9.9', entries: CHANGELOG_INTERNAL_RELEASES[0].entries };
    expect(visibleVersions([onlyInternal], 'all', false)).toEqual([]);
    expect(visibleVersions([onlyInternal], 'all', true)).toHaveLength(1);
  });

  it('reads a release date as local midnight, in French and American order, west of Greenwich too', () => {
    vi.stubEnv('TZ', 'America/Los_Angeles');
    try {
      expect(new Date(2026, 10, 19).getTimezoneOffset()).toBe(480);
      expect([formatReleaseDate('2026-11-19', 'fr'), formatReleaseDate('2026-11-19', 'en')]).toEqual(['19 novembre 2026', 'November 19, 2026']);
      expect(formatReleaseDate('2026-03-01', 'en')).toBe('March 1, 2026');
    } finally {
      vi.unstubAllEnvs();
    }
  });
});
