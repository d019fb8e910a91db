import { ChangeDetectionStrategy, Component, inject, type OnInit } from '@angular/core';
import { Router } from '@angular/router';

/** Any unknown address: says so and moves on to the dashboard at once. */
@Component({
  selector: 'app-not-found-page',
  changeDetection: ChangeDetectionStrategy.OnPush,
  template: `
    <main class="flex min-h-screen flex-col items-center justify-center gap-2 text-center">
      <h1 class="text-5xl font-semibold text-primary">404</h1>
      <p class="text-lg">Page not found</p>
      <p class="text-sm text-muted-foreground">Redirecting...</p>
    </main>
  `,
})
export class NotFoundPage implements OnInit {
  private readonly router = inject(Router);

  ngOnInit(): void {
    void this.router.navigateByUrl('/dashboard', { replaceUrl: true });
  }
}
