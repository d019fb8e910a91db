/**
 * The seed of the property tests: `WEXLY_PROPERTY_SEED` when set (to replay a failure), else one taken from
 * the commit under test, so a commit always gives the same answer and each commit tries new inputs.
 * fast-check prints the seed of a failing run.
 */
export async function commitSeed(): Promise<number> {
  const env = (globalThis as { process?: { env: Record<string, string | undefined> } }).process?.env ?? {};
  const given = Number(env['WEXLY_PROPERTY_SEED']);
  if (env['WEXLY_PROPERTY_SEED'] && Number.isSafeInteger(given)) return given;
  try {
    const load = (name: string) => import(/* @vite-ignore */ name);
    const { execFileSync } = await load('node:child_process');
    const head = String(execFileSync('git', ['rev-parse', 'HEAD'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })).trim();
    if (/^[0-9a-f]{8,}$/.test(head)) return parseInt(head.slice(0, 8), 16) | 0;
  } catch {
    // No git here (an exported tree): a fixed seed keeps the answer stable.
  }
  return 20_261_226;
}
