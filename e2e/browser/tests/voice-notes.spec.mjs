import { mkdirSync } from 'node:fs';

import { expect, fillIdentitySignIn, presetStorage, test } from './fixtures.mjs';

const SHOTS = process.env.WEXLY_SCREENSHOTS ?? '../artifacts/browser';
mkdirSync(SHOTS, { recursive: true });

const ADA = 'ada@wexly.test';

// Chromium's fake microphone (a beeping tone), granted without a prompt.
test.use({
  launchOptions: {
    executablePath: process.env.WEXLY_CHROMIUM ?? '/usr/bin/chromium',
    args: [
      ...(typeof process.getuid === 'function' && process.getuid() === 0 ? ['--no-sandbox'] : []),
      '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream',
    ],
  },
});
// The testbed keeps one transcription state for the whole run, so these tests take turns.
test.describe.configure({ mode: 'serial' });

const hook = (page, method, body) =>
  page.request.fetch('/__testbed/transcription', { method, data: body, headers: body ? { 'Content-Type': 'application/json' } : {} });
const uploads = async (page) => (await (await hook(page, 'GET')).json()).uploads;

async function signIn(page, returnTo = '/voice-notes') {
  await page.goto(`/api/bff/auth/login?returnTo=${encodeURIComponent(returnTo)}`);
  await fillIdentitySignIn(page, ADA);
  await page.waitForURL(`**${returnTo}`);
  const base = await page.evaluate(() => window.__wexlyApiBase);
  test.skip(base !== '/api', `the front end under test calls ${base}, not this testbed's /api`);
  await expect(page.getByTestId('voice-record')).toBeVisible();
}

/** Records until the elapsed time shows `seconds`, then stops. */
async function record(page, seconds = 3) {
  await page.getByTestId('voice-record').click();
  await expect(page.getByTestId('voice-status')).toHaveText(/Recording…|Enregistrement…/);
  await expect(page.getByTestId('voice-elapsed')).toHaveText(`00:0${seconds}`, { timeout: (seconds + 3) * 1000 });
  await page.getByTestId('voice-record').click();
}

test.beforeEach(async ({ page }) => {
  await hook(page, 'DELETE');
});

test('a dictated note: upload, stages, result and the note it makes', async ({ page }) => {
  await signIn(page);
  const posts = [];
  page.on('request', (r) => r.method() === 'POST' && r.url().includes('/api/transcribe') && posts.push(new URL(r.url()).pathname));
  const usage = [];
  page.on('request', (r) => r.url().endsWith('/api/transcription/usage') && usage.push(r.url()));
  await record(page);
  await expect(page.getByTestId('voice-stage')).toHaveText('Transcribing audio…');
  await expect(page.getByTestId('voice-stage')).toHaveText('Structuring the content…');
  await expect(page.getByTestId('voice-result')).toBeVisible();
  await expect(page.getByTestId('result-title')).toHaveValue('Launch plan');
  await expect(page.getByTestId('result-title')).toHaveAttribute('readonly', '');
  await expect(page.getByTestId('result-save-state')).toHaveText('Saved');
  const [seen] = await uploads(page);
  expect(seen).toMatchObject({ fields: ['audio', 'mode', 'language'], fileName: 'voice-note.webm', mode: 'note', language: 'fr' });
  expect(seen.size).toBeGreaterThan(2048);
  expect(posts.filter((p) => p.endsWith('/note'))).toHaveLength(1);
  await expect.poll(() => usage.length).toBeGreaterThanOrEqual(1);
  await page.getByTestId('result-open-note').click();
  await page.waitForURL(/\/dashboard\?noteId=/);
  await expect(page.getByText('Note created from the dictation.')).toBeVisible();
});

test('meeting minutes with expected participants, renaming and merging speakers', async ({ page }) => {
  await signIn(page);
  await page.getByTestId('mode-meeting').click();
  const input = page.getByTestId('expected-input');
  await input.fill('  Alice ');
  await input.press('Enter');
  await input.fill('alice');
  await input.press(',');
  await input.fill('Bob');
  await input.press('Enter');
  await expect(page.getByTestId('expected-chip')).toHaveText(['Alice', 'Bob']);
  await page.getByTestId('voice-record').click();
  await expect(page.getByTestId('voice-consent')).toBeVisible();
  await expect(page.getByTestId('voice-elapsed')).toHaveText('00:02', { timeout: 6000 });
  await page.getByTestId('voice-record').click();
  await expect(page.getByTestId('voice-result')).toBeVisible();
  expect((await uploads(page))[0]).toMatchObject({ fields: ['audio', 'mode', 'language', 'expectedParticipants'], expectedParticipants: '["Alice","Bob"]' });

  const chips = page.getByTestId('speaker-chip-label');
  await expect(chips).toHaveText(['Speaker 1', 'Speaker 2 (Alice?)', 'Speaker 3']);
  await expect(page.getByTestId('summary-paragraph').first()).toHaveText('Speaker 1 opened the launch review. Speaker 2 reported that the build is ready.');
  await expect(page.getByTestId('speaker-declared')).toHaveText('Declared participants: Alice, Bob');
  await expect(page.getByTestId('result-title')).toHaveValue('Speaker 1 opened the launch review.');

  const renames = [];
  page.on('request', (r) => r.method() === 'PATCH' && renames.push(r.postDataJSON()));
  await page.getByTestId('speaker-chip').first().getByTestId('speaker-rename').click();
  await page.locator('#speaker-rename-input').fill('Chloé');
  await page.locator('#speaker-rename-input').press('Enter');
  await expect(page.getByText('Note updated')).toBeVisible();
  await expect(chips.first()).toHaveText('Chloé');
  await expect(page.getByTestId('result-title')).toHaveValue('Chloé opened the launch review.');
  expect(renames).toEqual([{ renames: { speaker_0: 'Chloé' } }]);

  await page.getByTestId('speaker-chip').nth(1).getByTestId('speaker-confirm').click();
  await expect(chips.nth(1)).toHaveText('Alice');
  await shots(page, 'voice-result-meeting', { narrow: false });

  const merges = [];
  page.on('request', (r) => r.url().endsWith('/participants/merge') && merges.push(r.postDataJSON()));
  await chips.nth(1).click();
  await chips.nth(2).click();
  await page.getByTestId('speaker-merge').click();
  await page.getByTestId('speaker-merge-confirm').click();
  await expect(chips).toHaveText(['Chloé', 'Alice']);
  expect(merges).toEqual([{ into: 'speaker_1', from: ['speaker_2'] }]);
  await page.getByTestId('tab-transcript').click();
  await expect(page.getByTestId('segment-speaker')).toHaveText(['Chloé', 'Alice', 'Chloé', 'Alice']);
});

test('a refused microphone shows the blocked text', async ({ page }) => {
  await page.addInitScript(() => {
    navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
  });
  await signIn(page);
  await page.getByTestId('voice-record').click();
  await expect(page.getByTestId('voice-mic-error')).toContainText('Microphone blocked');
  await expect(page.getByTestId('voice-mic-error')).toContainText('Allow microphone access');
});

test('a recording stopped offline is kept and sent once back online', async ({ page, context }) => {
  await signIn(page);
  await page.getByTestId('voice-record').click();
  await expect(page.getByTestId('voice-elapsed')).toHaveText('00:02', { timeout: 6000 });
  await context.setOffline(true);
  await page.getByTestId('voice-record').click();
  await expect(page.getByTestId('voice-error')).toHaveAttribute('data-kind', 'offline');
  await expect(page.getByTestId('voice-error')).toContainText('Your recording is kept on this device.');
  expect(await uploads(page)).toHaveLength(0);
  await shots(page, 'voice-offline-kept', { narrow: false });
  await context.setOffline(false);
  await expect(page.getByTestId('voice-result')).toBeVisible();
  expect((await uploads(page))[0].size).toBeGreaterThan(2048);
});

test('a parked job, its retry and the history', async ({ page }) => {
  await signIn(page);
  await hook(page, 'POST', { email: ADA, usage: { secondsUsed: 3600, secondsLimit: 3600 } });
  await record(page, 2);
  await expect(page.getByTestId('voice-parked')).toContainText('Recording saved — awaiting credit');
  await expect(page.getByTestId('voice-parked-retention')).toContainText('Kept encrypted until');
  await page.goto('/voice-notes/history');
  const rows = page.getByTestId('history-row');
  await expect(rows).toHaveCount(1);
  await expect(rows.first()).toContainText('Awaiting credit');
  await shots(page, 'voice-history');
  await hook(page, 'POST', { email: ADA, usage: { secondsUsed: 0 } });
  await rows.first().click();
  await expect(page.getByText('Transcription completed.')).toBeVisible();
  await expect(rows.first()).not.toContainText('Awaiting credit');
  await rows.first().click();
  await expect(page.getByTestId('voice-result')).toBeVisible();
  await expect(page.getByTestId('result-open-note')).toHaveCount(0);
  await page.getByTestId('result-record-another').click();
  await expect(rows).toHaveCount(1);
});

for (const locale of ['en', 'fr']) {
  test(`the capture form, recording and result in ${locale}, both themes, wide and narrow`, async ({ page }) => {
    await presetStorage(page, { 'wexly:locale': locale });
    await signIn(page);
    await expect(page.getByTestId('sidebar-ai-gauge')).toBeVisible();
    await expect(page.getByTestId('sidebar-ai-cost')).toHaveText('1,85\u00a0€');
    await page.getByTestId('mode-meeting').click();
    await page.getByTestId('expected-input').fill('Alice');
    await page.getByTestId('expected-input').press('Enter');
    await shots(page, `voice-capture-${locale}`);
    await page.getByTestId('voice-record').click();
    await expect(page.getByTestId('voice-elapsed')).toHaveText('00:02', { timeout: 6000 });
    await shots(page, `voice-recording-${locale}`, { narrow: false });
    await page.getByTestId('voice-record').click();
    await expect(page.getByTestId('voice-result')).toBeVisible();
    await expect(page.getByTestId('result-save-state')).not.toHaveText(/Saving|Enregistrement/);
    await shots(page, `voice-result-${locale}`);
    await page.getByTestId('tab-transcript').click();
    await shots(page, `voice-transcript-${locale}`, { narrow: false });
  });
}

/** Light and dark, at a wide and a narrow size. */
async function shots(page, name, { wide = true, narrow = true } = {}) {
  const sizes = [...(wide ? [['wide', 1280, 800]] : []), ...(narrow ? [['narrow', 390, 844]] : [])];
  for (const [size, width, height] of sizes) {
    await page.setViewportSize({ width, height });
    for (const scheme of ['light', 'dark']) {
      await page.evaluate((dark) => document.documentElement.classList.toggle('dark', dark), scheme === 'dark');
      await page.screenshot({ path: `${SHOTS}/${name}-${size}-${scheme}.png`, animations: 'disabled' });
    }
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.evaluate(() => document.documentElement.classList.remove('dark'));
}
