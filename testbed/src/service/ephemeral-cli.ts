// Starts a throw-away testbed for another process's tests, signs in the first two seeded accounts and prints
// one JSON line: {origin, users:[{id, email, token, claims}]}. It stops when its standard input closes.
import { startEphemeral } from '../harness.ts';

const tb = await startEphemeral();
const users = [];
for (const u of tb.users.slice(0, 2)) {
  const token = (await tb.signIn(u.email)).access_token;
  const claims = JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8')) as Record<string, unknown>;
  users.push({ id: u.id, email: u.email, token, claims });
}
process.stdout.write(JSON.stringify({ origin: tb.origin, users }) + '\n');
const stop = async () => {
  await tb.stop();
  process.exit(0);
};
process.stdin.on('end', () => void stop());
process.stdin.on('close', () => void stop());
process.stdin.resume();
