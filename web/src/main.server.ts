import { type BootstrapContext, bootstrapApplication } from '@angular/platform-browser';

import { serverConfig } from './app/app.config.server';
import { PrerenderedApp } from './app/app.server';

export default function bootstrap(context: BootstrapContext) {
  return bootstrapApplication(PrerenderedApp, serverConfig, context);
}
