import {
  ArrowLeft,
  Bug,
  ChartPie,
  CircleArrowUp,
  Clock,
  Folder,
  Keyboard,
  Menu,
  MessageCircle,
  Mic,
  Palette,
  PenLine,
  Plug,
  RefreshCw,
  Rocket,
  Shield,
  Smartphone,
  Sparkles,
  Users,
  WifiOff,
  Wrench,
  X,
} from 'lucide';

import { type IconRecord, outlineGlyph } from '../../ui/icons';

/** The glyphs of the reading pages (documentation, agent guide, changelog). */
export const PUBLIC_ICONS: IconRecord = Object.freeze({
  rocket: outlineGlyph(Rocket),
  pen: outlineGlyph(PenLine),
  mic: outlineGlyph(Mic),
  folder: outlineGlyph(Folder),
  clock: outlineGlyph(Clock),
  users: outlineGlyph(Users),
  palette: outlineGlyph(Palette),
  wifi: outlineGlyph(WifiOff),
  refresh: outlineGlyph(RefreshCw),
  phone: outlineGlyph(Smartphone),
  chat: outlineGlyph(MessageCircle),
  plug: outlineGlyph(Plug),
  chart: outlineGlyph(ChartPie),
  keyboard: outlineGlyph(Keyboard),
  menu: outlineGlyph(Menu),
  close: outlineGlyph(X),
  back: outlineGlyph(ArrowLeft),
  feature: outlineGlyph(Sparkles),
  improvement: outlineGlyph(CircleArrowUp),
  fix: outlineGlyph(Bug),
  security: outlineGlyph(Shield),
  internal: outlineGlyph(Wrench),
});

/** The Apple logo as one filled path on a 24 × 24 grid, for the macOS badges of the marketing pages. */
export const APPLE_GLYPH =
  'M16.4 12.6c0-2.6 2.1-3.8 2.2-3.9-1.2-1.8-3.1-2-3.8-2-1.6-.2-3.1.9-3.9.9-.8 0-2-.9-3.4-.9-1.7 0-3.3 1-4.2 2.6-1.8 3.1-.5 7.7 1.3 10.2.9 1.2 1.9 2.6 3.2 2.6 1.3-.1 1.8-.8 3.3-.8 1.6 0 2 .8 3.4.8 1.4 0 2.3-1.3 3.1-2.5 1-1.4 1.4-2.8 1.4-2.9 0 0-2.6-1-2.6-4.1zM13.9 5c.7-.9 1.2-2 1.1-3.2-1 0-2.3.7-3 1.6-.7.8-1.3 2-1.1 3.1 1.1.1 2.3-.6 3-1.5z';
