// When the launcher shows, in the "auto" visibility: it stays while the panel is open or something is pending, and
// after that for a reprieve that a hover or keyboard focus holds.

export type LauncherPhase = 'hidden' | 'visible' | 'panel-open' | 'reprieve';

export interface LauncherState {
  phase: LauncherPhase;
  /** Ms left of the reprieve, or null. */
  remaining: number | null;
  held: boolean;
}

export const INITIAL_LAUNCHER: LauncherState = { phase: 'hidden', remaining: null, held: false };

export interface LauncherConditions {
  panelOpen: boolean;
  unfinishedWork: boolean;
  unreadReplies: boolean;
}

export type LauncherInput =
  | { kind: 'conditions'; conditions: LauncherConditions }
  | { kind: 'tick'; elapsed: number }
  | { kind: 'hold' }
  | { kind: 'release' };

export function nextLauncherState(s: LauncherState, input: LauncherInput, delay: number): LauncherState {
  switch (input.kind) {
    case 'conditions': {
      const { panelOpen, unfinishedWork, unreadReplies } = input.conditions;
      const pending = unfinishedWork || unreadReplies;
      if (panelOpen) return { ...s, phase: 'panel-open', remaining: null };
      if (s.phase === 'panel-open') return pending ? { ...s, phase: 'visible', remaining: null } : { ...s, phase: 'reprieve', remaining: delay };
      if (pending) return { ...s, phase: 'visible', remaining: null };
      if (s.phase === 'visible') return { ...s, phase: 'reprieve', remaining: delay };
      return s;
    }
    case 'tick': {
      if (s.phase !== 'reprieve' || s.held) return s;
      const remaining = (s.remaining ?? delay) - input.elapsed;
      return remaining <= 0 ? { ...s, phase: 'hidden', remaining: null } : { ...s, remaining };
    }
    case 'hold':
      return { ...s, held: true };
    case 'release':
      return { ...s, held: false, remaining: s.phase === 'reprieve' ? delay : s.remaining };
  }
}
