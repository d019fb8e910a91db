import { describe, expect, it } from 'vitest';

import { INITIAL_LAUNCHER, nextLauncherState, type LauncherInput, type LauncherState } from './launcher-state';

const D = 20_000;
const run = (inputs: LauncherInput[], from: LauncherState = INITIAL_LAUNCHER) => inputs.reduce((s, i) => nextLauncherState(s, i, D), from);
const cond = (panelOpen: boolean, unfinishedWork = false, unreadReplies = false): LauncherInput => ({
  kind: 'conditions',
  conditions: { panelOpen, unfinishedWork, unreadReplies },
});

describe('launcher visibility', () => {
  it('leaves the launcher for the delay after the panel closes, then hides it', () => {
    const closed = run([cond(true), cond(false)]);
    expect(closed).toMatchObject({ phase: 'reprieve', remaining: D });
    expect(run([{ kind: 'tick', elapsed: 19_999 }], closed).phase).toBe('reprieve');
    expect(run([{ kind: 'tick', elapsed: 20_000 }], closed).phase).toBe('hidden');
  });

  it('a hover holds the countdown and restarts it in full when the pointer leaves', () => {
    const s = run([cond(true), cond(false), { kind: 'tick', elapsed: 15_000 }, { kind: 'hold' }, { kind: 'tick', elapsed: 60_000 }]);
    expect(s).toMatchObject({ phase: 'reprieve', remaining: 5_000, held: true });
    const left = run([{ kind: 'release' }], s);
    expect(left).toMatchObject({ remaining: D, held: false });
    expect(run([{ kind: 'tick', elapsed: 19_000 }], left).phase).toBe('reprieve');
  });

  it.each([
    ['pending work after closing keeps it visible', [cond(true), cond(false, true)], 'visible'],
    ['unread replies show it from hidden', [cond(false, false, true)], 'visible'],
    ['visible without reasons starts the reprieve', [cond(false, true), cond(false)], 'reprieve'],
    ['hidden without reasons stays hidden', [cond(false)], 'hidden'],
  ] as const)('%s', (_n, inputs, phase) => {
    expect(run([...inputs]).phase).toBe(phase);
  });
});
