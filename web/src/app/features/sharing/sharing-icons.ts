import { Copy, Folder, Globe, KeyRound, NotebookPen, Pencil, Share2, ShieldCheck, Trash2, TriangleAlert, UserPlus, Users } from 'lucide';

import { outlineGlyph, provideChildIcons } from '../../ui/icons';

/** The glyphs of the sharing dialogs and pages. */
const SHARING_ICONS = Object.freeze({
  copy: outlineGlyph(Copy),
  folder: outlineGlyph(Folder),
  globe: outlineGlyph(Globe),
  key: outlineGlyph(KeyRound),
  notebook: outlineGlyph(NotebookPen),
  pencil: outlineGlyph(Pencil),
  share: outlineGlyph(Share2),
  shield: outlineGlyph(ShieldCheck),
  trash: outlineGlyph(Trash2),
  alert: outlineGlyph(TriangleAlert),
  userPlus: outlineGlyph(UserPlus),
  users: outlineGlyph(Users),
});

export const provideSharingIcons = () => provideChildIcons(SHARING_ICONS);
