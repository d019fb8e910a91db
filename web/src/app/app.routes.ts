import type { Route, Routes } from '@angular/router';

import { authGuard, guestGuard, homeGuard } from './auth/guards';

/** A route whose page is still to come; the placeholder says what the page will hold. */
function pending(path: string, title: string, holds: string, extra: Partial<Route> = {}): Route {
  return {
    path,
    loadComponent: () => import('./pages/pending.page').then((m) => m.PendingPage),
    data: { title, holds },
    ...extra,
  };
}

/**
 * The page table. Pages under pages/(app) need a signed-in user, pages/(auth) are the sign-in pages and
 * pages/(public) are open to anyone; the groups do not appear in the addresses.
 */
export const routes: Routes = [
  {
    path: '',
    pathMatch: 'full',
    loadComponent: () => import('./features/public/landing/landing-page').then((m) => m.LandingPage),
    canActivate: [homeGuard],
  },

  // (app)
  { path: 'dashboard', loadComponent: () => import('./pages/(app)/dashboard.page').then((m) => m.DashboardPage), canActivate: [authGuard] },
  { path: 'inbox', loadComponent: () => import('./pages/(app)/inbox.page').then((m) => m.InboxPage), canActivate: [authGuard] },
  {
    path: 'analytics',
    loadComponent: () => import('./features/analytics/analytics-page').then((m) => m.AnalyticsPage),
    canActivate: [authGuard],
  },
  {
    path: 'voice-notes',
    loadComponent: () => import('./features/voice/voice-notes-page.component').then((m) => m.VoiceNotesPage),
    canActivate: [authGuard],
  },
  {
    path: 'voice-notes/history',
    loadComponent: () => import('./features/voice/voice-history-page.component').then((m) => m.VoiceHistoryPage),
    canActivate: [authGuard],
  },
  { path: 'shared', loadComponent: () => import('./pages/(app)/shared.page').then((m) => m.SharedPage), canActivate: [authGuard] },
  { path: 'sync', loadComponent: () => import('./pages/(app)/sync.page').then((m) => m.SyncPage), canActivate: [authGuard] },
  { path: 'oauth-consent', loadComponent: () => import('./pages/(app)/oauth-consent.page').then((m) => m.OauthConsentPage), canActivate: [authGuard] },

  // (auth)
  { path: 'callback', loadComponent: () => import('./pages/(auth)/sso-callback.page').then((m) => m.SsoCallbackPage) },
  { path: 'auth/callback', loadComponent: () => import('./pages/(auth)/sso-callback.page').then((m) => m.SsoCallbackPage) },
  {
    path: 'login',
    loadComponent: () => import('./pages/(auth)/login.page').then((m) => m.LoginPage),
    canActivate: [guestGuard({ homeRoute: '/dashboard' })],
  },
  { path: 'signup', loadComponent: () => import('./pages/(auth)/bff-redirect.page').then((m) => m.SignupPage) },
  { path: 'forgot-password', loadComponent: () => import('./pages/(auth)/bff-redirect.page').then((m) => m.ForgotPasswordPage) },
  { path: 'reset-password', loadComponent: () => import('./pages/(auth)/bff-redirect.page').then((m) => m.ResetPasswordPage) },
  { path: 'verify', loadComponent: () => import('./pages/(auth)/bff-redirect.page').then((m) => m.VerifyPage) },

  // (public)
  { path: 'docs', loadComponent: () => import('./features/public/docs/docs-page').then((m) => m.DocsPage) },
  { path: 'brain', loadComponent: () => import('./features/public/brain/brain-page').then((m) => m.BrainPage) },
  { path: 'changelog', loadComponent: () => import('./features/public/changelog/changelog-page').then((m) => m.ChangelogPage) },
  { path: 'download', loadComponent: () => import('./features/public/download/download-page').then((m) => m.DownloadPage) },
  { path: 'proto-curation', loadComponent: () => import('./features/public/curation/curation-page').then((m) => m.CurationPage) },
  {
    path: 'proto-curation-discret',
    loadComponent: () => import('./features/public/curation/curation-discreet-page').then((m) => m.CurationDiscreetPage),
  },
  { path: 'read/:slug', loadComponent: () => import('./pages/(public)/read.page').then((m) => m.PublicReadPage) },
  { path: 'share/:token', loadComponent: () => import('./pages/(public)/share-link.page').then((m) => m.ShareLinkPage) },
  { path: 'access-required', loadComponent: () => import('./pages/(auth)/access-required.page').then((m) => m.AccessRequiredPage) },

  {
    path: '**',
    loadComponent: () => import('./pages/not-found/not-found.page').then((m) => m.NotFoundPage),
  },
];
