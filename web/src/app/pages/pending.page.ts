import { ChangeDetectionStrategy, Component, input } from '@angular/core';

/** Stands in for a page whose own component is not in this build yet; the route data names what it will hold. */
@Component({
  selector: 'app-pending-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <main class="flex min-h-screen flex-col items-center justify-center gap-2 p-8 text-center">
      <h1 class="text-2xl font-semibold">{{ title() }}</h1>
      <p class="max-w-md text-sm text-muted-foreground">{{ holds() }}</p>
    </main>
  `,
})
export class PendingPage {
  readonly title = input('Wexly');
  readonly holds = input('');
}
