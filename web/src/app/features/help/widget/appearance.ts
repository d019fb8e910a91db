// How the feedback panel looks: its configuration merged with the feedback service's settings.

export type LauncherStyle = 'fab' | 'tab' | 'bar' | 'pill' | 'inline' | 'none';
export type LauncherVisibility = 'always' | 'auto' | 'never';
export type PanelStyle = 'auto' | 'panel' | 'modal';
export type WidgetLocale = 'fr' | 'en';

export interface WidgetIdentity {
  name?: string;
  email?: string;
  company?: string;
  avatarUrl?: string;
}

export interface Offset {
  x?: number;
  y?: number;
}

/** Appearance fields that both the configuration and the service settings may carry. */
export interface AppearanceFields {
  accentColor?: string;
  launcherStyle?: string;
  widgetPosition?: string;
  widgetOffset?: Offset;
  mobileWidgetPosition?: string;
  mobileWidgetOffset?: Offset;
  mobileEnabled?: boolean;
  mobileLauncherStyle?: string;
  launcherVisibility?: string;
  launcherAutoHideDelay?: number;
  diagnosticsEnabled?: boolean;
  attachmentsEnabled?: boolean;
  panelStyle?: string;
  fontFamily?: string;
  logoUrl?: string;
  darkMode?: string;
  widgetButtonText?: string;
  launcherIconOnly?: boolean;
  launcherIcon?: string;
  requireAuth?: boolean;
  locale?: string;
}

export interface WidgetConfig extends AppearanceFields {
  projectSlug: string;
  baseUrl: string;
  boardUrl?: string;
  appVersion?: string;
  authenticated?: boolean;
  identity?: WidgetIdentity;
  getCsrfToken?: () => string | null | undefined;
  poweredByUrl?: string;
  hideBranding?: boolean;
  position?: string;
  /** Fields whose configured value is only a default that the service's settings override. */
  seededDefaults?: readonly ('launcherStyle' | 'widgetPosition')[];
}

export interface WidgetSettings extends AppearanceFields {
  name?: string;
  welcomeText?: string;
  primaryColor?: string;
  latestChangelogAt?: string;
  attachmentsMax?: number;
}

export interface WidgetAppearance {
  /** HSL triplet, e.g. "199 89% 48%". */
  accent: string;
  accentDark: string;
  launcherStyle: LauncherStyle;
  position: string;
  offset: Required<Offset>;
  mobilePosition: string;
  mobileOffset: Required<Offset>;
  mobileEnabled: boolean;
  mobileLauncherStyle: LauncherStyle;
  launcherVisibility: LauncherVisibility;
  autoHideDelay: number;
  diagnosticsEnabled: boolean;
  attachmentsEnabled: boolean;
  attachmentsMax: number;
  panelStyle: PanelStyle;
  fontFamily: string | null;
  buttonText: string | null;
  launcherIcon: string;
  iconOnly: boolean;
  logoUrl: string | null;
  darkMode: string;
  requireAuth: boolean;
  locale: WidgetLocale;
}

export const DEFAULT_ACCENT = '#0ea5e9';
export const DEFAULT_ACCENT_HSL = '199 89% 48%';
const LAUNCHER_STYLES: readonly LauncherStyle[] = ['fab', 'tab', 'bar', 'pill', 'inline', 'none'];
const VISIBILITIES: readonly LauncherVisibility[] = ['always', 'auto', 'never'];
const PANEL_STYLES: readonly PanelStyle[] = ['auto', 'panel', 'modal'];
export const LAUNCHER_ICONS = ['chat-circle', 'lightbulb', 'megaphone', 'question', 'star', 'heart', 'bug', 'sparkle', 'map'] as const;

const oneOf = <T extends string>(list: readonly T[]) => (v: unknown): v is T => typeof v === 'string' && (list as readonly string[]).includes(v);
const isBool = (v: unknown): v is boolean => typeof v === 'boolean';
const isText = (v: unknown): v is string => typeof v === 'string' && v.trim() !== '' && v !== 'null' && v !== 'undefined';
const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** The first value that passes the test, else the default. */
function first<T>(test: (v: unknown) => v is T, values: unknown[], fallback: T): T {
  for (const v of values) if (test(v)) return v;
  return fallback;
}

/** "#0ea5e9", "0ea5e9" or "#0af" as an HSL triplet; anything else gives the default accent's triplet. */
export function hexToHsl(hex: unknown): string {
  if (typeof hex !== 'string') return DEFAULT_ACCENT_HSL;
  let h = hex.trim().replace(/^#/, '');
  if (/^[0-9a-f]{3}$/i.test(h)) h = [...h].map((c) => c + c).join('');
  if (!/^[0-9a-f]{6}$/i.test(h)) return DEFAULT_ACCENT_HSL;
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16) / 255);
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  let hue = 0;
  let sat = 0;
  if (d > 0) {
    sat = d / (1 - Math.abs(2 * l - 1));
    if (max === r) hue = ((g - b) / d) % 6;
    else if (max === g) hue = (b - r) / d + 2;
    else hue = (r - g) / d + 4;
    hue *= 60;
    if (hue < 0) hue += 360;
  }
  return `${Math.round(hue)} ${Math.round(sat * 100)}% ${Math.round(l * 100)}%`;
}

/** The triplet with its lightness 7 points lower (kept within 0–100). */
export function darkerHsl(triplet: string): string {
  const m = /^(\d+) (\d+)% (\d+)%$/.exec(triplet);
  if (!m) return triplet;
  return `${m[1]} ${m[2]}% ${Math.min(100, Math.max(0, Number(m[3]) - 7))}%`;
}

const offsetOf = (axis: 'x' | 'y', ...sources: (Offset | undefined)[]) => first(isNum, sources.map((o) => o?.[axis]), 20);

export function resolveAppearance(c: WidgetConfig, s: WidgetSettings | null): WidgetAppearance {
  const set: WidgetSettings = s ?? {};
  const seeded = new Set(c.seededDefaults ?? []);
  const launcherStyle = first(
    oneOf(LAUNCHER_STYLES),
    seeded.has('launcherStyle') ? [set.launcherStyle, c.launcherStyle] : [c.launcherStyle, set.launcherStyle],
    'fab',
  );
  const position = first(
    isText,
    seeded.has('widgetPosition')
      ? [set.widgetPosition, c.widgetPosition, c.position]
      : [c.widgetPosition, c.position, set.widgetPosition],
    'bottom-right',
  );
  const offset = { x: offsetOf('x', c.widgetOffset, set.widgetOffset), y: offsetOf('y', c.widgetOffset, set.widgetOffset) };
  const mobileOffset = {
    x: first(isNum, [c.mobileWidgetOffset?.x, set.mobileWidgetOffset?.x], offset.x),
    y: first(isNum, [c.mobileWidgetOffset?.y, set.mobileWidgetOffset?.y], offset.y),
  };
  const mobileStyle = first(oneOf([...LAUNCHER_STYLES, 'inherit'] as const), [c.mobileLauncherStyle, set.mobileLauncherStyle], 'inherit');
  const launcherVisibility = first(oneOf(VISIBILITIES), [c.launcherVisibility, set.launcherVisibility], 'always');
  const max = set.attachmentsMax;
  let panelStyle = first(oneOf(PANEL_STYLES), [c.panelStyle, set.panelStyle], 'auto');
  if (panelStyle === 'auto' && launcherVisibility !== 'always') panelStyle = 'modal';
  const buttonText = first(isText, [c.widgetButtonText, set.widgetButtonText], null as string | null);
  const accent = hexToHsl(first(isText, [c.accentColor, set.accentColor, set.primaryColor], DEFAULT_ACCENT));
  return {
    accent,
    accentDark: darkerHsl(accent),
    launcherStyle,
    position,
    offset,
    mobilePosition: first(isText, [c.mobileWidgetPosition, set.mobileWidgetPosition], position),
    mobileOffset,
    mobileEnabled: first(isBool, [c.mobileEnabled, set.mobileEnabled], true),
    mobileLauncherStyle: mobileStyle === 'inherit' ? launcherStyle : mobileStyle,
    launcherVisibility,
    autoHideDelay: first((v): v is number => isNum(v) && v >= 0, [c.launcherAutoHideDelay, set.launcherAutoHideDelay], 20_000),
    diagnosticsEnabled: first(isBool, [c.diagnosticsEnabled, set.diagnosticsEnabled], true),
    attachmentsEnabled: first(isBool, [c.attachmentsEnabled, set.attachmentsEnabled], true),
    attachmentsMax: isNum(max) && max >= 1 ? Math.min(5, Math.floor(max)) : 5,
    panelStyle,
    fontFamily: first(isText, [c.fontFamily, set.fontFamily], null as string | null),
    buttonText,
    launcherIcon: first(isText, [c.launcherIcon, set.launcherIcon], 'chat-circle'),
    iconOnly: c.launcherIconOnly === true || set.launcherIconOnly === true || buttonText === null,
    logoUrl: first(isText, [c.logoUrl, set.logoUrl], null as string | null),
    darkMode: first(isText, [c.darkMode, set.darkMode], 'auto'),
    requireAuth: first(isBool, [c.requireAuth, set.requireAuth], false),
    locale: first(oneOf(['fr', 'en'] as const), [c.locale, set.locale], 'fr'),
  };
}
