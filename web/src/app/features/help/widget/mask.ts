// Masking of secrets and personal data in what the technical log records and what a report sends.

export const MASKED_MAX = 2_000;
const CUT_MARK = '…[tronqué]';

/** Keys whose value is a secret whatever comes before them (refreshToken, client_secret, code_verifier…). */
const SUFFIX_KEYS = '[\\w-]*(?:token|secret|verifier|password)';
const EXACT_KEYS = 'api[-_]?key|access[-_]?token|authorization|passwd|auth|key|pwd';
const KEY = `(?<![\\w-])(["']?)(${SUFFIX_KEYS}|${EXACT_KEYS})\\1`;

/** [pattern, replacement], applied in this order. */
const RULES: readonly [RegExp, string][] = [
  [/[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}/g, '[email]'],
  [/\bbearer\s+[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+/gi, '[token]'],
  // Opaque bearer values too, not only three-part ones.
  [/\bbearer\s+[A-Za-z0-9._~+/=-]{8,}/gi, '[token]'],
  [/\bBasic\s+(?=[A-Za-z0-9+/]*[A-Z0-9+/])[A-Za-z0-9+/]{16,}={0,2}/g, '[token]'],
  [/\beyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*/g, '[token]'],
  // Payment-service secret and restricted keys.
  [/\b[sr]k_(?:live|test)_[A-Za-z0-9]{8,}/g, '[token]'],
  // Cloud access-key identifiers.
  [/\bAKIA[A-Z0-9]{16}\b/g, '[token]'],
  // Code-hosting personal and application tokens.
  [/\bgh[pousr]_[A-Za-z0-9]{36}\b/g, '[token]'],
  // Chat-service bot and user tokens.
  [/\bxox[abposr]-[A-Za-z0-9-]{10,}/g, '[token]'],
  // This service's own personal API tokens.
  [/\bwxly_[A-Za-z0-9_-]{6,}/g, '[token]'],
  // Quoted values of secret keys, whatever their length ({"password": "…"}).
  [new RegExp(`${KEY}(\\s*[:=]\\s*)"(?:[^"\\\\]|\\\\.)*"`, 'gi'), '$1$2$1$3"[redacted]"'],
  [new RegExp(`${KEY}(\\s*[:=]\\s*)'(?:[^'\\\\]|\\\\.)*'`, 'gi'), "$1$2$1$3'[redacted]'"],
  [new RegExp(`${KEY}(\\s*[:=]\\s*)[\\w.+/=-]{12,}`, 'gi'), '$1$2$1$3[redacted]'],
  // Share links carry their access token in the path; callback addresses carry sign-in codes.
  [/(\/share\/)[^/?#\s"'<>]+/g, '$1[token]'],
  [/([?&](?:code|state)=)[^&#\s"'<>]+/g, '$1[redacted]'],
  [/[0-9a-fA-F]{32,}/g, '[hex]'],
];

function applyRules(text: string): string {
  let out = text;
  for (const [pattern, replacement] of RULES) out = out.replace(pattern, replacement);
  return out;
}

/**
 * The text with secrets and personal data replaced. Percent-encoded text is masked in its decoded form too, which
 * wins when masking changed it. Never throws.
 */
export function maskText(text: string): string {
  let out: string;
  try {
    out = applyRules(text);
    if (text.includes('%')) {
      let decoded: string | null = null;
      try {
        decoded = decodeURIComponent(text);
      } catch {
        decoded = null;
      }
      if (decoded !== null && decoded !== text) {
        const masked = applyRules(decoded);
        if (masked !== decoded) out = masked;
      }
    }
  } catch {
    out = '[unmaskable]';
  }
  return out.length > MASKED_MAX ? out.slice(0, MASKED_MAX) + CUT_MARK : out;
}

/** A page path as a report may send it: no query or fragment, share tokens masked. */
export function reportPath(pathname: string | null | undefined): string {
  const path = (pathname || '/').split(/[?#]/)[0] || '/';
  return path.replace(/(\/share\/)[^/]+/g, '$1[token]');
}
