import {
  Bell, BookOpen, Brain, ChartColumn, ChevronDown, ChevronRight, Clock, Download, Ellipsis, ExternalLink, FileText,
  Folder, Inbox, Pencil, Keyboard, KeyRound, LifeBuoy, LogOut, Menu, Mic, Monitor, Moon, NotebookPen, Plus, ScrollText, Settings,
  Share2, Shield, Sun, Trash2, TrendingDown, TrendingUp, UserMinus, Users, X,
} from 'lucide';

import { outlineGlyph, provideChildIcons } from '../../ui/icons';

/** The glyphs of the sidebar, its menus and the analytics page, added under the page's map. */
export const SIDEBAR_ICONS = Object.freeze({
  sbAnalytics: outlineGlyph(ChartColumn),
  sbBell: outlineGlyph(Bell),
  sbBrain: outlineGlyph(Brain),
  sbChangelog: outlineGlyph(ScrollText),
  sbChevronDown: outlineGlyph(ChevronDown),
  sbChevronRight: outlineGlyph(ChevronRight),
  sbClock: outlineGlyph(Clock),
  sbClose: outlineGlyph(X),
  sbDocs: outlineGlyph(BookOpen),
  sbDownload: outlineGlyph(Download),
  sbExternal: outlineGlyph(ExternalLink),
  sbFile: outlineGlyph(FileText),
  sbFolder: outlineGlyph(Folder),
  sbHelp: outlineGlyph(LifeBuoy),
  sbInbox: outlineGlyph(Inbox),
  sbJournal: outlineGlyph(NotebookPen),
  sbKey: outlineGlyph(KeyRound),
  sbKeyboard: outlineGlyph(Keyboard),
  sbMenu: outlineGlyph(Menu),
  sbMic: outlineGlyph(Mic),
  sbMonitor: outlineGlyph(Monitor),
  sbMoon: outlineGlyph(Moon),
  sbMore: outlineGlyph(Ellipsis),
  sbPlus: outlineGlyph(Plus),
  sbRename: outlineGlyph(Pencil),
  sbSettings: outlineGlyph(Settings),
  sbShare: outlineGlyph(Share2),
  sbShield: outlineGlyph(Shield),
  sbSignOut: outlineGlyph(LogOut),
  sbSun: outlineGlyph(Sun),
  sbTrash: outlineGlyph(Trash2),
  sbTrendDown: outlineGlyph(TrendingDown),
  sbTrendUp: outlineGlyph(TrendingUp),
  sbUserMinus: outlineGlyph(UserMinus),
  sbUsers: outlineGlyph(Users),
});

export const provideSidebarIcons = () => provideChildIcons(SIDEBAR_ICONS);
