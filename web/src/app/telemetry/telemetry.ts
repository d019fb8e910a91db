import { ErrorHandler, type EnvironmentProviders, makeEnvironmentProviders, type Provider } from '@angular/core';

import { runtimeKind } from '../native/runtime';
import { filterProperties, sanitizeUrlProperties, stripQueryAndFragment, type Properties } from './property-filter';

export type ConsentMode = 'granted' | 'cookieless' | 'memory-only';

export interface TelemetryOptions {
  readonly app: string;
  readonly version: string;
  readonly buildId: string;
  readonly errorReportingDsn: string;
  readonly environment: string;
  readonly analyticsKey: string;
  readonly analyticsHost?: string;
  readonly consent?: ConsentMode;
}

/** The part of an analytics client that telemetry uses. */
export interface AnalyticsClient {
  capture(event: string, properties?: Record<string, unknown>): void;
  identify(id: string, properties?: Record<string, unknown>): void;
  reset(): void;
}

export type AnalyticsLoader = (options: TelemetryOptions) => Promise<AnalyticsClient>;

/** The part of an error-reporting client that telemetry uses. */
export interface ErrorClient {
  captureException(error: unknown): void;
}

export type ErrorClientLoader = (options: TelemetryOptions) => Promise<ErrorClient>;

export const DEFAULT_ANALYTICS_HOST = 'https://eu.i.posthog.com';

export const IGNORED_ERRORS: readonly (string | RegExp)[] = [
  'ResizeObserver loop limit exceeded',
  'ResizeObserver loop completed with undelivered notifications.',
  /^Non-Error promise rejection captured/,
  'AbortError',
];
export const DENIED_SOURCES: readonly RegExp[] = [/^chrome-extension:\/\//, /^moz-extension:\/\//];

/** The error reports' release name: app@version+build. */
export function releaseName(o: Pick<TelemetryOptions, 'app' | 'version' | 'buildId'>): string {
  return `${o.app}@${o.version}+${o.buildId}`;
}

/** Share tokens and sign-in codes never leave the page inside a path or an address. */
export function scrubAddress(value: string): string {
  return stripQueryAndFragment(value).replace(/\/share\/[^/]+/g, '/share/:token').replace(/\/read\/[^/]+/g, '/read/:slug');
}

const loadPosthog: AnalyticsLoader = async (o) => {
  const { default: posthog } = await import('posthog-js');
  const persistence = o.consent === 'granted' ? 'localStorage+cookie' : 'memory';
  posthog.init(o.analyticsKey, {
    api_host: o.analyticsHost || DEFAULT_ANALYTICS_HOST,
    autocapture: false,
    capture_pageview: 'history_change',
    disable_session_recording: true,
    person_profiles: 'identified_only',
    persistence,
    disable_persistence: false,
    disable_cookie: o.consent === 'cookieless',
    sanitize_properties: (properties: Record<string, unknown>) => {
      sanitizeUrlProperties(properties);
      for (const key of ['$current_url', '$pathname']) {
        const v = properties[key];
        if (typeof v === 'string') properties[key] = scrubAddress(v);
      }
      return properties;
    },
  });
  posthog.register({ app: o.app, app_version: o.version, env: o.environment });
  return posthog as unknown as AnalyticsClient;
};

const loadSentry: ErrorClientLoader = async (o) => {
  const Sentry = await import('@sentry/browser');
  Sentry.init({
    dsn: o.errorReportingDsn,
    release: releaseName(o),
    environment: o.environment,
    dataCollection: { userInfo: false, cookies: false, httpHeaders: false, httpBodies: [], urlQueryParams: false },
    tracesSampleRate: 0,
    replaysOnErrorSampleRate: 0,
    ignoreErrors: [...IGNORED_ERRORS],
    denyUrls: [...DENIED_SOURCES],
    initialScope: { tags: { app: o.app, build_id: o.buildId, runtime: runtimeKind() } },
    beforeBreadcrumb: (crumb) => {
      const data = crumb.data as Record<string, unknown> | undefined;
      for (const key of ['url', 'from', 'to']) {
        if (data && typeof data[key] === 'string') data[key] = scrubAddress(data[key] as string);
      }
      return crumb;
    },
    beforeSend: (event) => {
      if (event.request?.url) event.request.url = scrubAddress(event.request.url);
      return event;
    },
  });
  return Sentry;
};

type AnalyticsState = 'idle' | 'loading' | 'ready' | 'failed';

/** The product-analytics channel: nothing loads while the key is empty, and calls are then dropped. */
export class Analytics {
  private state: AnalyticsState = 'idle';
  private client: AnalyticsClient | null = null;
  private queue: ((c: AnalyticsClient) => void)[] = [];

  constructor(
    private readonly options: TelemetryOptions,
    private readonly loader: AnalyticsLoader = loadPosthog,
  ) {}

  get status(): AnalyticsState {
    return this.state;
  }

  get queued(): number {
    return this.queue.length;
  }

  trackEvent(name: string, props?: Properties): void {
    const safe = filterProperties(props);
    this.call((c) => (safe ? c.capture(name, safe) : c.capture(name)));
  }

  identifyUser(id: string, props?: Properties): void {
    const safe = filterProperties(props);
    this.call((c) => (safe ? c.identify(id, safe) : c.identify(id)));
  }

  resetIdentity(): void {
    this.call((c) => c.reset());
  }

  private call(fn: (c: AnalyticsClient) => void): void {
    if (!this.options.analyticsKey) return;
    if (this.state === 'failed') return;
    if (this.state === 'ready' && this.client) {
      this.safely(fn, this.client);
      return;
    }
    this.queue.push(fn);
    if (this.state === 'idle') this.load();
  }

  private load(): void {
    this.state = 'loading';
    this.loader(this.options).then(
      (client) => {
        this.client = client;
        this.state = 'ready';
        for (const fn of this.queue.splice(0)) this.safely(fn, client);
      },
      () => {
        this.state = 'failed';
        this.queue = [];
      },
    );
  }

  private safely(fn: (c: AnalyticsClient) => void, client: AnalyticsClient): void {
    try {
      fn(client);
    } catch {
      // A failing analytics call is skipped.
    }
  }
}

/** The page's telemetry: set up once by `provideTelemetry`, used through the three functions below. */
let analytics: Analytics | null = null;
let errorClient: Promise<ErrorClient | null> = Promise.resolve(null);
let errorReportingStarted = false;

export function trackEvent(name: string, props?: Properties): void {
  analytics?.trackEvent(name, props);
}

export function identifyUser(id: string, props?: Properties): void {
  analytics?.identifyUser(id, props);
}

export function resetIdentity(): void {
  analytics?.resetIdentity();
}

/** Whether an error client is running on this page. */
export function errorReportingActive(): boolean {
  return errorReportingStarted;
}

/** Reports what the framework caught while error reporting is active, then logs it as usual. */
export class TelemetryErrorHandler extends ErrorHandler {
  override handleError(error: unknown): void {
    if (errorReportingStarted) {
      const wrapped = error as { rejection?: unknown; ngOriginalError?: unknown } | null;
      const cause = wrapped?.rejection ?? wrapped?.ngOriginalError ?? error;
      void errorClient.then((c) => c?.captureException(cause)).catch(() => undefined);
    }
    super.handleError(error);
  }
}

export interface TelemetryLoaders {
  readonly analytics?: AnalyticsLoader;
  readonly errors?: ErrorClientLoader;
}

/** Sets up both channels from the build settings; the global error handler is always installed. */
export function provideTelemetry(options: TelemetryOptions, loaders: TelemetryLoaders = {}): EnvironmentProviders {
  analytics = new Analytics(options, loaders.analytics);
  if (options.errorReportingDsn && !errorReportingStarted) {
    errorReportingStarted = true;
    errorClient = (loaders.errors ?? loadSentry)(options).catch(() => null);
  }
  const providers: Provider[] = [{ provide: ErrorHandler, useClass: TelemetryErrorHandler }];
  return makeEnvironmentProviders(providers);
}
