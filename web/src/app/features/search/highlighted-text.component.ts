import { ChangeDetectionStrategy, Component, computed, input } from '@angular/core';

import { highlightByTerms, highlightMarked, type SearchTerm } from './search-text';

/** A text with its search matches drawn as marks: by terms, or by the « » markers of a service excerpt. */
@Component({
  selector: 'app-highlighted-text',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `@for (s of segments(); track $index) {@if (s.match) {<mark class="rounded-sm bg-primary/15 px-px text-inherit">{{ s.text }}</mark>} @else {{{ s.text }}}}`,
})
export class HighlightedText {
  readonly text = input('');
  readonly tokens = input<readonly SearchTerm[]>([]);
  readonly marked = input(false);

  protected readonly segments = computed(() => (this.marked() ? highlightMarked(this.text() ?? '') : highlightByTerms(this.text() ?? '', this.tokens())));
}
