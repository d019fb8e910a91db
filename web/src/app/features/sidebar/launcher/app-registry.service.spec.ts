import { TestBed } from '@angular/core/testing';

import { AUTH_API_URL } from '../../../app.config';
import { AUTH_CHANNEL, AuthService } from '../../../auth/auth.service';
import { AppRegistry, REGISTRY_CHANNEL, REGISTRY_PERIOD_MS } from './app-registry.service';

const API = 'https://id.test/api/v1/app-registry/launcher';
const ANSWER = { apps: [{ appId: 'analytics', name: 'Analytics', baseUrl: 'https://analytics.test/' }], launcherHidden: false };

function json(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), { status, headers: { 'Content-Type': 'application/json' } });
}

describe('app registry', () => {
  let token: string | null;
  let clock: number;
  let answers: Response[];
  let calls: { url: string; init?: RequestInit }[];
  let registry: AppRegistry;

  const apiCalls = () => calls.filter((c) => c.url === API);

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    token = 'tok-1';
    clock = 1_000_000;
    answers = [];
    calls = [];
    TestBed.configureTestingModule({
      providers: [AppRegistry, { provide: AuthService, useValue: { getAccessToken: () => token } }, { provide: AUTH_API_URL, useValue: 'https://id.test/api/' }],
    });
    registry = TestBed.inject(AppRegistry);
    registry.now = () => clock;
    registry.fetch = async (input, init) => {
      const url = String(input);
      calls.push({ url, init });
      // The browser back end is not there: the desktop page's origin answers its start page.
      if (!url.startsWith('https://')) return new Response('<!doctype html>', { status: 200, headers: { 'Content-Type': 'text/html' } });
      return answers.shift() ?? json(200, ANSWER);
    };
  });

  afterEach(() => {
    TestBed.resetTestingModule();
    vi.useRealTimers();
  });

  it('asks the identity API with the bearer token, and at most once a minute', async () => {
    registry.start();
    await vi.waitFor(() => expect(registry.entries().map((e) => e.appId)).toEqual(['analytics']));
    expect(apiCalls()).toHaveLength(1);
    expect(apiCalls()[0].init?.headers).toMatchObject({ Authorization: 'Bearer tok-1' });
    expect(apiCalls()[0].init?.credentials).toBe('include');

    clock += 30_000;
    await registry.refresh();
    window.dispatchEvent(new Event('focus'));
    await registry.refresh();
    expect(apiCalls()).toHaveLength(1);

    clock += 31_000;
    window.dispatchEvent(new Event('focus'));
    await vi.waitFor(() => expect(apiCalls()).toHaveLength(2));

    clock += REGISTRY_PERIOD_MS;
    vi.advanceTimersByTime(REGISTRY_PERIOD_MS);
    await vi.waitFor(() => expect(apiCalls()).toHaveLength(3));
  });

  it('fetches at once on a new token or a registry change, not on the token already used', async () => {
    await registry.refresh();
    await registry.onAuthMessage({ type: 'TOKEN_REFRESHED', accessToken: 'tok-1' });
    await registry.onRegistryMessage({ type: 'SOMETHING_ELSE' });
    expect(apiCalls()).toHaveLength(1);
    token = 'tok-2';
    await registry.onAuthMessage({ type: 'TOKEN_REFRESHED', accessToken: 'tok-2' });
    expect(apiCalls()).toHaveLength(2);
    expect(apiCalls()[1].init?.headers).toMatchObject({ Authorization: 'Bearer tok-2' });
    await registry.onRegistryMessage({ type: 'APP_REGISTRY_UPDATED' });
    expect(apiCalls()).toHaveLength(3);
  });

  it('hears other tabs on the two channels once started', async () => {
    registry.start();
    await vi.waitFor(() => expect(apiCalls()).toHaveLength(1));
    const reg = new BroadcastChannel(REGISTRY_CHANNEL);
    const auth = new BroadcastChannel(AUTH_CHANNEL);
    try {
      reg.postMessage({ type: 'APP_REGISTRY_UPDATED' });
      await vi.waitFor(() => expect(apiCalls()).toHaveLength(2));
      token = 'tok-3';
      auth.postMessage({ type: 'TOKEN_REFRESHED', accessToken: 'tok-3' });
      await vi.waitFor(() => expect(apiCalls()).toHaveLength(3));
    } finally {
      reg.close();
      auth.close();
    }
  });

  it('empties the list on 401, keeps the last good list on other failures, hides when told', async () => {
    await registry.refresh();
    expect(registry.entries()).toHaveLength(1);

    answers.push(json(500, { error: 'boom' }));
    await registry.refresh(true);
    expect(registry.entries()).toHaveLength(1);

    answers.push(json(401, {}));
    await registry.refresh(true);
    expect(registry.entries()).toEqual([]);
    // The 401 counts as a fetch: nothing more before the minute is out.
    await registry.refresh();
    expect(apiCalls()).toHaveLength(3);

    answers.push(json(200, { ...ANSWER, launcherHidden: true }));
    await registry.refresh(true);
    expect(registry.launcherHidden()).toBe(true);
    expect(registry.entries()).toEqual([]);
  });

  it('shows nothing and asks nothing without a token, and asks as soon as there is one', async () => {
    token = null;
    await registry.refresh();
    expect(registry.loaded()).toBe(true);
    expect(apiCalls()).toHaveLength(0);
    token = 'tok-9';
    await registry.refresh();
    expect(apiCalls()).toHaveLength(1);
  });

  it('takes the browser back end\'s answer when it has one', async () => {
    registry.fetch = async (input) => {
      calls.push({ url: String(input) });
      return json(200, { apps: [{ appId: 'crm', name: 'CRM', baseUrl: 'https://crm.test/' }] });
    };
    await registry.refresh();
    expect(calls.map((c) => c.url)).toEqual(['/api/bff/app-registry/launcher']);
    expect(registry.entries()[0]).toMatchObject({ appId: 'crm', icon: { kind: 'letter', letter: 'C', color: '#E11D48' } });
  });
});
