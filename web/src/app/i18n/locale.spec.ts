import { fetchCountryCode, type Locale, localeFromCountry, localeFromLanguages, resolveLocale } from './locale';

function jsonResponse(body: unknown, status = 200): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

describe('locale decision', () => {
  interface Case {
    name: string;
    stored: string | null;
    languages: string[];
    /** The geolocation answer, or null for none; undefined means the test fails if it is asked. */
    country?: string | null;
    expected: Locale;
  }
  const cases: Case[] = [
    { name: 'a stored English choice wins without asking anything else', stored: 'en', languages: ['fr-FR'], expected: 'en' },
    { name: 'a stored French choice wins', stored: 'fr', languages: ['en-US'], expected: 'fr' },
    { name: 'a stored "de" is ignored and the languages decide', stored: 'de', languages: ['de-CH', 'fr-CA'], expected: 'fr' },
    { name: 'an underscore tag counts', stored: null, languages: ['en_GB'], expected: 'en' },
    { name: 'the first French or English language wins', stored: null, languages: ['es', 'EN-us', 'fr'], expected: 'en' },
    { name: 'geolocation FR gives French', stored: null, languages: ['de-DE'], country: 'FR', expected: 'fr' },
    { name: 'geolocation CA gives French', stored: null, languages: ['de-DE'], country: 'CA', expected: 'fr' },
    { name: 'geolocation US gives English', stored: null, languages: ['de-DE'], country: 'US', expected: 'en' },
    { name: 'no geolocation answer gives French', stored: null, languages: ['de-DE'], country: null, expected: 'fr' },
    { name: 'no languages at all reach geolocation', stored: null, languages: [], country: 'GB', expected: 'en' },
  ];

  it.each(cases)('$name', async ({ stored, languages, country, expected }) => {
    const asked = vi.fn(async () => {
      if (country === undefined) throw new Error('geolocation must not be asked');
      return country;
    });
    const locale = await resolveLocale({ stored: () => stored, languages: () => languages, country: asked });
    expect(locale).toBe(expected);
    expect(asked).toHaveBeenCalledTimes(country === undefined ? 0 : 1);
  });

  it('reads system language tags case-insensitively and cuts them at "-" or "_"', () => {
    expect(localeFromLanguages(['FR_be'])).toBe('fr');
    expect(localeFromLanguages(['frr', 'english', 'de'])).toBeNull();
  });

  it('maps country codes in any case', () => {
    expect(localeFromCountry('be')).toBe('fr');
    expect(localeFromCountry('BL')).toBe('fr');
    expect(localeFromCountry('DE')).toBe('en');
  });
});

describe('geolocation request', () => {
  afterEach(() => vi.useRealTimers());

  it('asks "/json/?fields=countryCode" on the configured address once and upper-cases the answer', async () => {
    const fetchFn = vi.fn(async () => jsonResponse({ countryCode: 'be' }));
    await expect(fetchCountryCode('http://127.0.0.1:4290/', fetchFn)).resolves.toBe('BE');
    expect(fetchFn).toHaveBeenCalledTimes(1);
    expect(fetchFn.mock.calls[0]).toEqual(['http://127.0.0.1:4290/json/?fields=countryCode', expect.anything()]);
  });

  const noAnswer: [string, () => Promise<Response>][] = [
    ['a network error', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['a 500 status', async () => jsonResponse({ countryCode: 'US' }, 500)],
    ['an empty object', async () => jsonResponse({})],
    ['a code that is not text', async () => jsonResponse({ countryCode: 33 })],
    ['a body that is not JSON', async () => new Response('<html>', { status: 200 })],
    ['JSON null', async () => jsonResponse(null)],
  ];
  it.each(noAnswer)('gives no answer for %s', async (_name, answer) => {
    await expect(fetchCountryCode('http://geo.test', answer)).resolves.toBeNull();
  });

  it('gives up after 3 s and aborts the request', async () => {
    vi.useFakeTimers();
    let signal: AbortSignal | undefined;
    const fetchFn = vi.fn((_url: string | URL | Request, init?: RequestInit) => {
      signal = init?.signal ?? undefined;
      return new Promise<Response>(() => {});
    });
    const result = fetchCountryCode('http://geo.test', fetchFn as typeof fetch);
    await vi.advanceTimersByTimeAsync(2999);
    expect(signal?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(result).resolves.toBeNull();
    expect(signal?.aborted).toBe(true);
  });

  it('takes an answer that arrives just before the time-out', async () => {
    vi.useFakeTimers();
    const fetchFn = () => new Promise<Response>((resolve) => setTimeout(() => resolve(jsonResponse({ countryCode: 'US' })), 2900));
    const result = fetchCountryCode('http://geo.test', fetchFn);
    await vi.advanceTimersByTimeAsync(2900);
    await expect(result).resolves.toBe('US');
  });
});
