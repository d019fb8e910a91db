import { defineConfig } from '@playwright/test';

const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;

export default defineConfig({
  testDir: './tests',
  globalSetup: './global-setup.mjs',
  outputDir: '../artifacts/browser',
  fullyParallel: true,
  workers: 4,
  retries: 0,
  timeout: 30_000,
  reporter: [['list']],
  use: {
    browserName: 'chromium',
    headless: true,
    locale: 'en-US',
    viewport: { width: 1280, height: 800 },
    launchOptions: {
      executablePath: process.env.WEXLY_CHROMIUM ?? '/usr/bin/chromium',
      args: asRoot ? ['--no-sandbox'] : [],
    },
    screenshot: 'only-on-failure',
    // The offline worker would answer requests that page.route() means to intercept; its own tests allow it.
    serviceWorkers: 'block',
  },
});
