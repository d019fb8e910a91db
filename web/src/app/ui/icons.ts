import { inject, InjectionToken, type Provider } from '@angular/core';
import {
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  Ban,
  Building,
  Calendar,
  Check,
  ChevronDown,
  ChevronLeft,
  ChevronRight,
  ChevronsLeft,
  ChevronsRight,
  ChevronsUpDown,
  ChevronUp,
  CircleCheck,
  CircleDashed,
  CircleExclamationPoint,
  CircleX,
  Clock,
  Ellipsis,
  EllipsisVertical,
  ExternalLink,
  Eye,
  EyeOff,
  Funnel,
  FunnelX,
  Inbox,
  Info,
  LayoutGrid,
  List,
  LoaderCircle,
  Lock,
  LogOut,
  Minus,
  Plus,
  RotateCw,
  Search,
  Sparkle,
  TriangleExclamationPoint,
  Upload,
  User,
  UserPlus,
  X,
  type IconNode,
} from 'lucide';

/** Glyphs by name; each is the text of one `svg` element. */
export type IconRecord = Readonly<Record<string, string>>;

function escapeAttr(value: unknown): string {
  return String(value).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');
}

/** The SVG text of an outline glyph: strokes in the current colour on its own view box. */
export function outlineGlyph(node: IconNode, viewBox = '0 0 24 24'): string {
  const children = node
    .map(([tag, attrs]) => {
      const a = Object.entries(attrs)
        .map(([k, v]) => ` ${k}="${escapeAttr(v)}"`)
        .join('');
      return `<${tag}${a}/>`;
    })
    .join('');
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${viewBox}">` +
    `<g fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${children}</g>` +
    `</svg>`
  );
}

/** The base glyphs every page can use. They are constants and are not screened. */
export const BASE_ICONS: IconRecord = Object.freeze({
  arrowClockwise: outlineGlyph(RotateCw),
  arrowDown: outlineGlyph(ArrowDown),
  arrowUp: outlineGlyph(ArrowUp),
  arrowLeft: outlineGlyph(ArrowLeft),
  arrowRight: outlineGlyph(ArrowRight),
  arrowSquareOut: outlineGlyph(ExternalLink),
  calendarBlank: outlineGlyph(Calendar),
  caretDoubleLeft: outlineGlyph(ChevronsLeft),
  caretDoubleRight: outlineGlyph(ChevronsRight),
  caretDown: outlineGlyph(ChevronDown),
  caretUp: outlineGlyph(ChevronUp),
  caretLeft: outlineGlyph(ChevronLeft),
  caretRight: outlineGlyph(ChevronRight),
  caretUpDown: outlineGlyph(ChevronsUpDown),
  check: outlineGlyph(Check),
  checkCircle: outlineGlyph(CircleCheck),
  circleDashed: outlineGlyph(CircleDashed),
  clock: outlineGlyph(Clock),
  dotsThree: outlineGlyph(Ellipsis),
  dotsThreeVertical: outlineGlyph(EllipsisVertical),
  eye: outlineGlyph(Eye),
  eyeSlash: outlineGlyph(EyeOff),
  funnel: outlineGlyph(Funnel),
  funnelX: outlineGlyph(FunnelX),
  info: outlineGlyph(Info),
  list: outlineGlyph(List),
  lock: outlineGlyph(Lock),
  magnifyingGlass: outlineGlyph(Search),
  minus: outlineGlyph(Minus),
  plus: outlineGlyph(Plus),
  prohibit: outlineGlyph(Ban),
  sparkle: outlineGlyph(Sparkle),
  spinnerGap: outlineGlyph(LoaderCircle),
  tray: outlineGlyph(Inbox),
  upload: outlineGlyph(Upload),
  warning: outlineGlyph(TriangleExclamationPoint),
  warningCircle: outlineGlyph(CircleExclamationPoint),
  x: outlineGlyph(X),
  xCircle: outlineGlyph(CircleX),
});

const ACTIVE_CONTENT = /<script|<foreignObject|\son[a-z0-9_-]*\s*=|javascript:/i;

/** Refuses a glyph that could run script once inserted into the page. */
export function assertInertGlyph(name: string, svg: string): void {
  if (ACTIVE_CONTENT.test(svg)) {
    throw new Error(
      `Icône « ${name} » refusée : le SVG contient du contenu actif ; seules les constantes du jeu d'icônes sont admises.`,
    );
  }
}

/** Merges glyph records over a base map, a later record replacing an earlier glyph; added glyphs are screened. */
export function mergeIconRecords(base: IconRecord, records: readonly IconRecord[]): IconRecord {
  const map: Record<string, string> = { ...base };
  for (const record of records) {
    for (const [name, svg] of Object.entries(record)) {
      assertInertGlyph(name, svg);
      map[name] = svg;
    }
  }
  return Object.freeze(map);
}

/** Extra glyph records; provide with `multi: true`. */
export const UI_ICONS = new InjectionToken<readonly IconRecord[]>('UI_ICONS');

/** Every record given under `UI_ICONS`, in order. */
export const UI_ROOT_ICON_RECORDS = new InjectionToken<readonly IconRecord[]>('UI_ROOT_ICON_RECORDS', {
  providedIn: 'root',
  factory: () => (inject(UI_ICONS, { optional: true }) ?? []).flat() as readonly IconRecord[],
});

/** The page's glyph map: the base glyphs plus the records, built once. */
export const UI_ICON_MAP = new InjectionToken<IconRecord>('UI_ICON_MAP', {
  providedIn: 'root',
  factory: () => mergeIconRecords(BASE_ICONS, inject(UI_ROOT_ICON_RECORDS)),
});

const childMaps = new WeakMap<IconRecord, Map<IconRecord, IconRecord>>();

/**
 * A map that adds glyphs under a parent map: a parent glyph of the same name wins. One child map is built per
 * parent map and set of additions, and reused.
 */
export function childIconMap(parent: IconRecord, additions: IconRecord): IconRecord {
  let byAdditions = childMaps.get(parent);
  if (!byAdditions) childMaps.set(parent, (byAdditions = new Map()));
  let map = byAdditions.get(additions);
  if (!map) {
    for (const [name, svg] of Object.entries(additions)) assertInertGlyph(name, svg);
    map = Object.freeze({ ...additions, ...parent });
    byAdditions.set(additions, map);
  }
  return map;
}

/** The glyphs the account components add under the page's map. */
export const ACCOUNT_ICONS: IconRecord = Object.freeze({
  user: outlineGlyph(User),
  buildings: outlineGlyph(Building),
  signOut: outlineGlyph(LogOut),
  userPlus: outlineGlyph(UserPlus),
  squaresFour: outlineGlyph(LayoutGrid),
});

/** For a component's `providers`: its icons see the parent's map plus `additions` (the parent wins). */
export function provideChildIcons(additions: IconRecord): Provider {
  return { provide: UI_ICON_MAP, useFactory: () => childIconMap(inject(UI_ICON_MAP, { skipSelf: true }), additions) };
}
