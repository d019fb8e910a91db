/** The fields of a roster account that the switcher reads. */
export interface SwitcherAccount {
  sub?: string;
  userId?: string;
  email?: string | null;
  name?: string | null;
  firstName?: string | null;
  lastName?: string | null;
  imageUrl?: string | null;
  avatarUrl?: string | null;
  companyName?: string | null;
  slot: number;
  active: boolean;
  provisionedLocally: boolean;
}

export type SwitcherLang = 'fr' | 'en';

export type SwitcherTexts = Readonly<Record<'otherApp' | 'signOutOne' | 'add' | 'max' | 'signOutAll' | 'account', string>>;

export const SWITCHER_TEXTS: Readonly<Record<SwitcherLang, SwitcherTexts>> = {
  fr: {
    otherApp: 'Autre app',
    signOutOne: 'Déconnecter',
    add: 'Ajouter un compte',
    max: 'Maximum de {n} comptes atteint',
    signOutAll: 'Déconnexion de tous les comptes',
    account: 'Compte',
  },
  en: {
    otherApp: 'Other app',
    signOutOne: 'Sign out',
    add: 'Add account',
    max: 'Maximum of {n} accounts reached',
    signOutAll: 'Sign out of all accounts',
    account: 'Account',
  },
};

export function switcherLang(lang: string | null | undefined): SwitcherLang {
  return lang === 'en' ? 'en' : 'fr';
}

/** An account's stable key: its subject, user id, e-mail, else its slot. */
export function accountKey(a: Pick<SwitcherAccount, 'sub' | 'userId' | 'email' | 'slot'>): string {
  return a.sub || a.userId || a.email || `slot:${a.slot}`;
}

/** The account's colour, the same for the same key on every page. */
export function accountColor(key: string): string {
  let h = 0;
  for (let i = 0; i < key.length; i++) h = (h * 32 - h + key.charCodeAt(i)) | 0;
  return `hsl(${Math.abs(h) % 360} 55% 45%)`;
}

export function accountName(a: Pick<SwitcherAccount, 'name' | 'firstName' | 'lastName' | 'email'>, fallback: string): string {
  const joined = `${a.firstName ?? ''} ${a.lastName ?? ''}`.trim();
  return a.name || joined || a.email || fallback;
}

export function accountInitials(a: Pick<SwitcherAccount, 'name' | 'firstName' | 'lastName' | 'email'>): string {
  const both = ([...(a.firstName ?? '').trim()][0] ?? '') + ([...(a.lastName ?? '').trim()][0] ?? '');
  if (both) return both.toUpperCase();
  return ([...(a.name || a.email || '?')][0] ?? '?').toUpperCase();
}

/** The account's picture when it has an http(s) one. */
export function accountImage(a: Pick<SwitcherAccount, 'imageUrl' | 'avatarUrl'>): string | null {
  for (const candidate of [a.imageUrl, a.avatarUrl]) {
    if (!candidate) continue;
    try {
      const url = new URL(candidate);
      if (url.protocol === 'http:' || url.protocol === 'https:') return url.href;
    } catch {
      // Not an address: try the next one.
    }
  }
  return null;
}

export const TRANSITION_LAYER_CLASS = 'auth-switch-transition';

/**
 * Covers the window while the page changes account. Built from elements and text nodes, so names and company
 * names from the roster are never read as markup.
 */
export function showTransitionLayer(doc: Document, a: SwitcherAccount, fallbackName: string): HTMLElement {
  const layer = doc.createElement('div');
  layer.className = TRANSITION_LAYER_CLASS;
  layer.setAttribute('role', 'status');
  Object.assign(layer.style, {
    position: 'fixed',
    inset: '0',
    zIndex: '99999',
    display: 'flex',
    flexDirection: 'column',
    alignItems: 'center',
    justifyContent: 'center',
    gap: '12px',
    background: 'hsl(var(--background))',
    color: 'hsl(var(--foreground))',
    opacity: '0',
    transition: 'opacity 180ms ease',
  });
  const circle = doc.createElement('div');
  Object.assign(circle.style, {
    width: '64px',
    height: '64px',
    borderRadius: '9999px',
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    color: '#fff',
    fontSize: '24px',
    fontWeight: '600',
    background: accountColor(accountKey(a)),
  });
  circle.textContent = accountInitials(a);
  const name = doc.createElement('div');
  name.style.fontWeight = '600';
  name.style.fontSize = '16px';
  name.textContent = accountName(a, fallbackName);
  const sub = doc.createElement('div');
  sub.style.fontSize = '13px';
  sub.style.opacity = '0.7';
  sub.textContent = a.companyName || a.email || '';
  const dots = doc.createElement('div');
  dots.style.display = 'flex';
  dots.style.gap = '6px';
  for (let i = 0; i < 3; i++) {
    const dot = doc.createElement('span');
    Object.assign(dot.style, {
      width: '8px',
      height: '8px',
      borderRadius: '9999px',
      background: 'currentColor',
      animation: `auth-switch-pulse 1s ease-in-out ${i * 150}ms infinite`,
    });
    dots.append(dot);
  }
  const keyframes = doc.createElement('style');
  keyframes.textContent = '@keyframes auth-switch-pulse { 0%, 100% { opacity: .25 } 50% { opacity: 1 } }';
  layer.append(keyframes, circle, name, sub, dots);
  doc.body.append(layer);
  // The next frame starts the fade from the transparent state just painted.
  (doc.defaultView?.requestAnimationFrame ?? ((f: () => void) => setTimeout(f, 0)))(() => (layer.style.opacity = '1'));
  return layer;
}

export function removeTransitionLayers(doc: Document): void {
  for (const el of Array.from(doc.querySelectorAll(`.${TRANSITION_LAYER_CLASS}`))) el.remove();
}
