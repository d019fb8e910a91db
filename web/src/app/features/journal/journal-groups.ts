export interface JournalGroup<T> {
  readonly key: string;
  readonly label: string;
  readonly entries: T[];
}

/** Local midnight of the day `days` calendar days before `now` (a DST change leaves it at midnight). */
function midnight(now: Date, days = 0): number {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - days).getTime();
}

/**
 * Journal entries in their order, grouped: created since today's midnight, within the 6 calendar days before,
 * then one group per calendar month ("juin 2026" in the interface language, first letter upper case).
 */
export function journalGroups<T extends { createdAt: string }>(
  entries: readonly T[],
  now: Date,
  locale: string,
  labels: { today: string; week: string },
): JournalGroup<T>[] {
  const today = midnight(now);
  const weekStart = midnight(now, 6);
  const groups: JournalGroup<T>[] = [];
  const byKey = new Map<string, JournalGroup<T>>();
  for (const e of entries) {
    const t = Date.parse(e.createdAt);
    let key: string;
    let label: string;
    if (t >= today) [key, label] = ['today', labels.today];
    else if (t >= weekStart) [key, label] = ['week', labels.week];
    else {
      const d = new Date(t);
      key = `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}`;
      const month = d.toLocaleDateString(locale, { month: 'long', year: 'numeric' });
      label = month.charAt(0).toLocaleUpperCase(locale) + month.slice(1);
    }
    let g = byKey.get(key);
    if (!g) {
      g = { key, label, entries: [] };
      byKey.set(key, g);
      groups.push(g);
    }
    g.entries.push(e);
  }
  return groups;
}
