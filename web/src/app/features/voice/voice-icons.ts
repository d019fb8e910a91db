import { ChevronLeft, ChevronRight, Copy, History, Menu, Mic, Pause, Pencil, Play, Square, Users } from 'lucide';

import { outlineGlyph, provideChildIcons } from '../../ui/icons';

/** The glyphs of the voice notes pages, added under the page's map. */
export const VOICE_ICONS = Object.freeze({
  vnBack: outlineGlyph(ChevronLeft),
  vnChevron: outlineGlyph(ChevronRight),
  vnCopy: outlineGlyph(Copy),
  vnHistory: outlineGlyph(History),
  vnMenu: outlineGlyph(Menu),
  vnMic: outlineGlyph(Mic),
  vnPause: outlineGlyph(Pause),
  vnPencil: outlineGlyph(Pencil),
  vnPlay: outlineGlyph(Play),
  vnStop: outlineGlyph(Square),
  vnUsers: outlineGlyph(Users),
});

export const provideVoiceIcons = () => provideChildIcons(VOICE_ICONS);
