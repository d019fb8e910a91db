import { ChangeDetectionStrategy, Component } from '@angular/core';

/** The grab bar at the top of a bottom sheet; the sheet itself does the dragging. */
@Component({
  selector: 'ui-sheet-handle',
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { class: 'block shrink-0 cursor-grab touch-none py-1', 'aria-hidden': 'true' },
  template: `<span class="wexly-sheet-handle block"></span>`,
})
export class UiSheetHandle {}
