import { ChangeDetectionStrategy, Component, computed, inject, input } from '@angular/core';
import { DomSanitizer, type SafeHtml } from '@angular/platform-browser';

import { UI_ICON_MAP } from './icons';

export const DEFAULT_VIEW_BOX = '0 0 256 256';

export interface ParsedGlyph {
  readonly viewBox: string;
  readonly inner: string;
}

const EMPTY: ParsedGlyph = { viewBox: DEFAULT_VIEW_BOX, inner: '' };

/** The view box and inner markup of a glyph that is exactly one `svg` element; anything else is empty. */
export function parseGlyph(svg: string | undefined): ParsedGlyph {
  if (!svg || typeof DOMParser === 'undefined') return EMPTY;
  const doc = new DOMParser().parseFromString(svg, 'image/svg+xml');
  const root = doc.documentElement;
  if (!root || root.localName !== 'svg' || doc.getElementsByTagName('parsererror').length > 0) return EMPTY;
  const serializer = new XMLSerializer();
  const inner = Array.from(root.childNodes, (n) => serializer.serializeToString(n)).join('');
  return { viewBox: root.getAttribute('viewBox') ?? DEFAULT_VIEW_BOX, inner };
}

/** An inline glyph in the current text colour, chosen by name from the page's icon map. */
@Component({
  selector: 'ui-icon',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: {
    class: 'ui-icon',
    '[attr.data-size]': 'size()',
    '[attr.data-icon]': 'name()',
    '[attr.role]': "label() ? 'img' : null",
    '[attr.aria-label]': 'label() || null',
    '[attr.aria-hidden]': "label() ? null : 'true'",
  },
  template: `<svg
    xmlns="http://www.w3.org/2000/svg"
    [attr.viewBox]="glyph().viewBox"
    [attr.width]="size()"
    [attr.height]="size()"
    fill="currentColor"
    focusable="false"
    aria-hidden="true"
    [innerHTML]="markup()"
  ></svg>`,
})
export class UiIcon {
  private readonly icons = inject(UI_ICON_MAP);
  private readonly sanitizer = inject(DomSanitizer);

  readonly name = input.required<string>();
  readonly label = input<string>();
  readonly size = input<number>(16);

  protected readonly glyph = computed(() => parseGlyph(this.icons[this.name()]));
  // The map's glyphs are build-time constants screened for active content when the map is built.
  protected readonly markup = computed<SafeHtml>(() => this.sanitizer.bypassSecurityTrustHtml(this.glyph().inner));
}
