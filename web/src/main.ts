import { bootstrapApplication } from '@angular/platform-browser';

import { App } from './app/app';
import { appConfig } from './app/app.config';
import { publishApiBase, SERVICE_CONFIG_VALUE } from './app/config/service-config';
import { hasDesktopBridgeObject, isDesktopRuntime, isIosRuntime, isMacPlatform } from './app/native/runtime';

publishApiBase(window, SERVICE_CONFIG_VALUE.apiBaseUrl);
if (hasDesktopBridgeObject() && isMacPlatform(navigator)) {
  document.documentElement.setAttribute('data-platform', 'desktop-macos');
}

bootstrapApplication(App, appConfig).catch((err) => console.error(err));

// The browser edition keeps its files for offline use; the desktop and iOS programs carry their own.
if (!isDesktopRuntime() && !isIosRuntime() && 'serviceWorker' in navigator) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('/sw.js', { updateViaCache: 'none' }).catch(() => undefined);
  });
}
