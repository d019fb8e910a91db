import {
  Archive, ArrowLeft, Bookmark, CheckCheck, CloudUpload, Command, Copy, FilePlus, FileText, Folder, FolderInput, History,
  Inbox, Info, Keyboard, Mail, MailOpen, Menu, Moon, NotebookPen, PanelLeft, Pencil, Pin, PinOff, RefreshCw, Settings,
  Share2, Sparkles, Tag, Trash2, Undo2, Upload, Users, WifiOff,
} from 'lucide';

import { outlineGlyph, provideChildIcons } from '../../ui/icons';

/** The glyphs of the notes workspace, added under the page's map. */
export const WORKSPACE_ICONS = Object.freeze({
  archive: outlineGlyph(Archive),
  back: outlineGlyph(ArrowLeft),
  bookmark: outlineGlyph(Bookmark),
  checkAll: outlineGlyph(CheckCheck),
  cloudUpload: outlineGlyph(CloudUpload),
  command: outlineGlyph(Command),
  copy: outlineGlyph(Copy),
  filePlus: outlineGlyph(FilePlus),
  fileText: outlineGlyph(FileText),
  folder: outlineGlyph(Folder),
  folderMove: outlineGlyph(FolderInput),
  history: outlineGlyph(History),
  inbox: outlineGlyph(Inbox),
  infoCircle: outlineGlyph(Info),
  keyboard: outlineGlyph(Keyboard),
  mail: outlineGlyph(Mail),
  mailOpen: outlineGlyph(MailOpen),
  menu: outlineGlyph(Menu),
  moon: outlineGlyph(Moon),
  notebook: outlineGlyph(NotebookPen),
  panelLeft: outlineGlyph(PanelLeft),
  pencil: outlineGlyph(Pencil),
  pin: outlineGlyph(Pin),
  pinOff: outlineGlyph(PinOff),
  refresh: outlineGlyph(RefreshCw),
  settings: outlineGlyph(Settings),
  share: outlineGlyph(Share2),
  sparkles: outlineGlyph(Sparkles),
  tag: outlineGlyph(Tag),
  trash: outlineGlyph(Trash2),
  undo: outlineGlyph(Undo2),
  uploadFile: outlineGlyph(Upload),
  users: outlineGlyph(Users),
  wifiOff: outlineGlyph(WifiOff),
});

export const provideWorkspaceIcons = () => provideChildIcons(WORKSPACE_ICONS);
