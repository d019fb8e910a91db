import { filterProperties, stripQueryAndFragment } from './property-filter';
import { Analytics, type AnalyticsClient, releaseName, scrubAddress, type TelemetryOptions } from './telemetry';

const options = (analyticsKey: string): TelemetryOptions => ({
  app: 'wexly',
  version: '1.25.9',
  buildId: 'd68eeae-202611190854',
  errorReportingDsn: '',
  environment: 'production',
  analyticsKey,
});

function recorder() {
  const sent: unknown[][] = [];
  const client: AnalyticsClient = {
    capture: (...a) => void sent.push(['capture', ...a]),
    identify: (...a) => void sent.push(['identify', ...a]),
    reset: () => void sent.push(['reset']),
  };
  return { sent, client };
}

describe('analytics properties', () => {
  it.each([
    [{ Title: 'x' }, undefined],
    [{ id: 'a'.repeat(65) }, undefined],
    [{ id: '' }, undefined],
    [{ id: 'abc.DEF:1-2_3' }, { id: 'abc.DEF:1-2_3' }],
    [{ count: 0, ok: false, none: null }, { count: 0, ok: false, none: null }],
    [{ a: NaN, b: Infinity, c: undefined, d: { x: 1 }, e: [1] }, undefined],
    [{ scope: 'deep', query: 'secret words', EMAIL: 'a@b.c', result_count: 3 }, { scope: 'deep', result_count: 3 }],
    [{ label: 'ok', note: 'ok', words: 'two words' }, undefined],
  ])('%j → %j', (props, kept) => {
    expect(filterProperties(props)).toEqual(kept);
  });

  it.each([
    ['https://h/p?q=1#f', 'https://h/p'],
    ['https://h/p#f?q', 'https://h/p'],
    ['/plain', '/plain'],
  ])('cuts %j to %j', (url, cut) => {
    expect(stripQueryAndFragment(url)).toBe(cut);
  });

  it('keeps share tokens and sign-in codes out of reported addresses', () => {
    expect(scrubAddress('https://h/share/abc123?x=1')).toBe('https://h/share/:token');
    expect(scrubAddress('/callback?code=c&state=s')).toBe('/callback');
  });

  it('names the release app@version+build', () => {
    expect(releaseName(options(''))).toBe('wexly@1.25.9+d68eeae-202611190854');
  });
});

describe('analytics loading', () => {
  it('with an empty key loads and queues nothing', () => {
    const loader = vi.fn();
    const analytics = new Analytics(options(''), loader);
    analytics.trackEvent('note_created', { source: 'ui' });
    analytics.identifyUser('u1');
    expect([loader.mock.calls.length, analytics.queued, analytics.status]).toEqual([0, 0, 'idle']);
  });

  it('replays calls made while loading, in order, once ready', async () => {
    const { sent, client } = recorder();
    let ready!: (c: AnalyticsClient) => void;
    const loader = vi.fn(() => new Promise<AnalyticsClient>((r) => (ready = r)));
    const analytics = new Analytics(options('key'), loader);
    analytics.trackEvent('note_created', { source: 'ui', title: 'Secret' });
    analytics.identifyUser('u1', { name: 'Ada' });
    analytics.trackEvent('note_updated');
    expect(analytics.status).toBe('loading');
    ready(client);
    await Promise.resolve();
    await Promise.resolve();
    analytics.resetIdentity();
    expect(loader).toHaveBeenCalledTimes(1);
    expect(sent).toEqual([
      ['capture', 'note_created', { source: 'ui' }],
      ['identify', 'u1'],
      ['capture', 'note_updated'],
      ['reset'],
    ]);
  });

  it('drops calls after a failed load and never throws', async () => {
    const analytics = new Analytics(options('key'), () => Promise.reject(new Error('blocked')));
    analytics.trackEvent('a');
    await Promise.resolve();
    await Promise.resolve();
    expect(() => analytics.trackEvent('b')).not.toThrow();
    expect([analytics.status, analytics.queued]).toEqual(['failed', 0]);
  });

  it('skips a failing call and goes on', async () => {
    const { sent, client } = recorder();
    client.identify = () => {
      throw new Error('bad');
    };
    const analytics = new Analytics(options('key'), async () => client);
    analytics.identifyUser('u');
    analytics.trackEvent('after');
    await Promise.resolve();
    await Promise.resolve();
    expect(sent).toEqual([['capture', 'after']]);
  });
});
