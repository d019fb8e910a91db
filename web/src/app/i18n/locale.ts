/** The languages that have a dictionary. */
export type Locale = 'fr' | 'en';

export const LOCALES: readonly Locale[] = ['fr', 'en'];

/** The locale in force until start-up has decided, and the last resort of the decision. */
export const DEFAULT_LOCALE: Locale = 'fr';

/** Local storage key of the user's choice. */
export const LOCALE_STORAGE_KEY = 'wexly:locale';

/** Path and query of the IP-geolocation request, appended to the configured service address. */
export const GEOLOCATION_PATH = '/json/?fields=countryCode';

/** How long start-up waits for the geolocation answer. */
export const GEOLOCATION_TIMEOUT_MS = 3000;

/** Countries (ISO 3166 alpha-2) whose visitors get French when nothing else decides. */
export const FRENCH_SPEAKING_COUNTRIES: ReadonlySet<string> = new Set([
  'FR', 'BE', 'CH', 'LU', 'MC', 'CA', 'SN', 'CI', 'CM', 'MG', 'ML', 'BF', 'NE', 'GN', 'TG', 'BJ', 'GA',
  'CG', 'CD', 'RW', 'BI', 'DJ', 'MR', 'KM', 'SC', 'HT', 'GF', 'GP', 'MQ', 'RE', 'PM', 'MF', 'BL',
]);

export function isLocale(value: unknown): value is Locale {
  return value === 'fr' || value === 'en';
}

/**
 * The first system language that is French or English, or null. Each tag is lower-cased and cut at its
 * first "-" or "_", so "fr-CA" and "en_GB" count.
 */
export function localeFromLanguages(languages: readonly string[]): Locale | null {
  for (const tag of languages) {
    const base = tag.toLowerCase().split(/[-_]/, 1)[0];
    if (isLocale(base)) return base;
  }
  return null;
}

/** French for the French-speaking countries, English for any other country code. */
export function localeFromCountry(countryCode: string): Locale {
  return FRENCH_SPEAKING_COUNTRIES.has(countryCode.toUpperCase()) ? 'fr' : 'en';
}

/** What the locale decision may consult, each step supplied by the caller. */
export interface LocaleSources {
  /** The stored choice, or null when there is none or storage is unavailable. */
  stored(): string | null;
  /** The browser's preferred languages, most preferred first. */
  languages(): readonly string[];
  /** The country code of the user's network address, or null when the service gives no answer. */
  country(): Promise<string | null>;
}

/**
 * Decides the locale at start-up; the first step that answers wins: the stored choice, the system languages,
 * the country of the network address, else French. The country is asked only when the earlier steps fail.
 */
export async function resolveLocale(sources: LocaleSources): Promise<Locale> {
  const stored = sources.stored();
  if (isLocale(stored)) return stored;

  const fromLanguages = localeFromLanguages(sources.languages());
  if (fromLanguages) return fromLanguages;

  const country = await sources.country();
  if (country) return localeFromCountry(country);

  return DEFAULT_LOCALE;
}

/**
 * Asks the IP-geolocation service for the country once, giving up after `timeoutMs`. A failure, a status that is
 * not a success, an unreadable body, or a missing or non-text `countryCode` all give null.
 */
export async function fetchCountryCode(
  serviceUrl: string,
  fetchFn: typeof fetch,
  timeoutMs = GEOLOCATION_TIMEOUT_MS,
): Promise<string | null> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timedOut = new Promise<null>((resolve) => {
    timer = setTimeout(() => {
      controller.abort();
      resolve(null);
    }, timeoutMs);
  });
  const request = (async (): Promise<string | null> => {
    const response = await fetchFn(serviceUrl.replace(/\/+$/, '') + GEOLOCATION_PATH, {
      signal: controller.signal,
    });
    if (!response.ok) return null;
    const body: unknown = await response.json();
    const code = body && typeof body === 'object' ? (body as Record<string, unknown>)['countryCode'] : undefined;
    return typeof code === 'string' && code.trim() !== '' ? code.trim().toUpperCase() : null;
  })().catch(() => null);
  try {
    return await Promise.race([request, timedOut]);
  } finally {
    clearTimeout(timer);
  }
}
