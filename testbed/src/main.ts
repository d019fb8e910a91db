// Command line: npm start -- --port N --data DIR [--web DIR] [--quiet]
import { SEED_USERS } from './db.ts';
import { startTestbed } from './server.ts';
import { parseArgs, passwordVar, resolveSettings } from './settings.ts';
import { findWebRoot } from './static.ts';

let settings;
try {
  settings = resolveSettings(parseArgs(process.argv.slice(2)));
} catch (e) {
  console.error(`testbed: ${(e as Error).message}`);
  process.exit(2);
}

const tb = await startTestbed(settings);
if (!settings.quiet) {
  console.log(`testbed data: ${settings.dataDir}`);
  for (const u of SEED_USERS) {
    console.log(`testbed user: ${u.email} password ${settings.passwords[u.key]} (setting ${passwordVar(u.key)})`);
  }
  const web = findWebRoot(settings.webDir);
  console.log(web ? `testbed front end: ${web}` : 'testbed front end: none built (web/dist)');
}
console.log(`testbed listening on ${tb.origin}`);

const stop = () => {
  tb.close().then(() => process.exit(0));
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
