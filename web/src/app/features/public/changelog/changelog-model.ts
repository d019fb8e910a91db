export type ChangeType = 'feature' | 'improvement' | 'fix' | 'security' | 'internal';
export type ChangelogFilter = 'all' | ChangeType;
export type ChangelogLocale = 'en' | 'fr';

export interface ChangelogItem {
  type: ChangeType;
  titleEn: string;
  titleFr: string;
  descEn: string;
  descFr: string;
}

export interface ChangelogVersion {
  version: string;
  /** Calendar date, "YYYY-MM-DD". */
  date: string;
  titleEn: string;
  titleFr: string;
  summaryEn: string;
  summaryFr: string;
  image?: string;
  product?: string;
  adminOnly?: boolean;
  entries: ChangelogItem[];
}

export interface ChangelogTexts {
  navTitle: string;
  backToApp: string;
  heroTitle: string;
  heroSubtitle: string;
  filterAll: string;
  filterFeatures: string;
  filterImprovements: string;
  filterFixes: string;
  filterSecurity: string;
  filterInternal: string;
  platformPillLabel: string;
  footerCopyright: string;
  docsLink: string;
  privacyLink: string;
  termsLink: string;
}

export interface ChangelogBranding {
  name: string;
  /** The name in two parts for a two-tone wordmark. */
  nameParts?: [string, string];
  gradientFrom: string;
  gradientTo: string;
  initial: string;
  primary: string;
  logoUrl?: string;
}

export interface FooterLink {
  label: string;
  route?: string;
  href?: string;
}

/**
 * The versions an administrator sees: each public version with the internal entries of its number appended,
 * then each internal release placed before the first version dated earlier than it (at the end when none is).
 */
export function mergeForAdmin(
  publicVersions: readonly ChangelogVersion[],
  internalEntries: Readonly<Record<string, readonly ChangelogItem[]>>,
  internalReleases: readonly ChangelogVersion[],
): ChangelogVersion[] {
  const merged = publicVersions.map((v) => {
    const extra = Object.hasOwn(internalEntries, v.version) ? internalEntries[v.version] : [];
    return extra.length ? { ...v, entries: [...v.entries, ...extra] } : v;
  });
  for (const release of internalReleases) {
    const at = merged.findIndex((v) => v.date < release.date);
    if (at < 0) merged.push(release);
    else merged.splice(at, 0, release);
  }
  return merged;
}

/** The filter in force: `internal` is for administrators only and otherwise falls back to `all`. */
export function effectiveFilter(filter: ChangelogFilter, isAdmin: boolean): ChangelogFilter {
  return filter === 'internal' && !isAdmin ? 'all' : filter;
}

/**
 * The versions a viewer sees under a filter. A non-administrator never sees internal entries, nor a version
 * left without entries; a filter other than `all` keeps the versions with an entry of that type, each showing
 * only those entries.
 */
export function visibleVersions(versions: readonly ChangelogVersion[], filter: ChangelogFilter, isAdmin: boolean): ChangelogVersion[] {
  const active = effectiveFilter(filter, isAdmin);
  let list = versions.map((v) => v);
  if (!isAdmin) {
    list = list
      .filter((v) => !v.adminOnly)
      .map((v) => (v.entries.some((e) => e.type === 'internal') ? { ...v, entries: v.entries.filter((e) => e.type !== 'internal') } : v))
      .filter((v) => v.entries.length > 0);
  }
  if (active === 'all') return list;
  return list.filter((v) => v.entries.some((e) => e.type === active)).map((v) => ({ ...v, entries: v.entries.filter((e) => e.type === active) }));
}

/** "2026-11-19" as 19 novembre 2026 / November 19, 2026: the day read as local midnight, the month written out. */
export function formatReleaseDate(date: string, locale: ChangelogLocale): string {
  const [y, m, d] = date.split('-').map(Number);
  const local = new Date(y, (m || 1) - 1, d || 1);
  return local.toLocaleDateString(locale === 'fr' ? 'fr-FR' : 'en-US', { year: 'numeric', month: 'long', day: 'numeric' });
}
