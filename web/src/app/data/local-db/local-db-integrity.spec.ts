import { DesktopLocalDb } from './desktop-adapter';
import { LocalDb } from './local-db';

/** A desktop shell whose SQL service answers the quick check with the given lines and records every write. */
function shell(check: () => unknown[]) {
  const writes: string[] = [];
  const invoke = async (command: string, args: Record<string, unknown>) => {
    if (command === 'sql|load') return 'sqlite:wexly-local.db';
    if (command === 'sql|close') return null;
    const sql = String(args['query']);
    if (command === 'sql|select') return sql === 'PRAGMA quick_check' ? check() : sql.startsWith('PRAGMA user_version') ? [{ user_version: 0 }] : [];
    writes.push(sql);
    return [0, null];
  };
  return { invoke, writes };
}

describe('opening a damaged local database', () => {
  beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => undefined));

  it.each<[string, () => unknown[]]>([
    ['a failed quick check', () => [{ quick_check: '*** in database main *** Page 7 is never used' }]],
    ['a file that is not a database', () => { throw new Error('file is not a database'); }],
    ['no answer', () => []],
  ])('%s: the file is left untouched and the callers get no database', async (_n, check) => {
    const { invoke, writes } = shell(check);
    const facade = new LocalDb({ location: { protocol: 'desktop:' }, __DESKTOP_INTERNALS__: {} }, () => new DesktopLocalDb(invoke));
    expect(await facade.getDb()).toBeNull();
    expect(writes).toEqual([]);
    expect(console.error).toHaveBeenCalledWith('[LocalDb/desktop] quick check failed:', expect.anything());
  });

  it('a sound file is migrated and opened', async () => {
    const { invoke, writes } = shell(() => [{ quick_check: 'ok' }]);
    const adapter = new DesktopLocalDb(invoke);
    expect(await adapter.open()).toBe(true);
    expect(writes.length).toBeGreaterThan(0);
  });
});
