/** Keys never sent with an analytics event, compared lower-cased. */
export const BLOCKED_KEYS: ReadonlySet<string> = new Set([
  'address', 'api_key', 'body', 'comment', 'content', 'description', 'email', 'filename', 'file_name',
  'full_name', 'iban', 'label', 'mail', 'message', 'name', 'nir', 'note', 'password', 'path', 'phone', 'query',
  'search_term', 'secret', 'subject', 'text', 'title', 'token', 'url', 'username',
]);

const SAFE_TEXT = /^[A-Za-z0-9_.:-]{1,64}$/;

export type Properties = Record<string, unknown>;
export type SafeValue = string | number | boolean | null;

/**
 * Keeps only values that cannot carry user text: null, finite numbers, booleans and short identifiers, under
 * keys that do not name free text. Answers undefined when nothing is left.
 */
export function filterProperties(props: Properties | null | undefined): Record<string, SafeValue> | undefined {
  if (!props) return undefined;
  const out: Record<string, SafeValue> = {};
  for (const [key, value] of Object.entries(props)) {
    if (value === undefined || BLOCKED_KEYS.has(key.toLowerCase())) continue;
    if (
      value === null ||
      typeof value === 'boolean' ||
      (typeof value === 'number' && Number.isFinite(value)) ||
      (typeof value === 'string' && SAFE_TEXT.test(value))
    ) {
      out[key] = value;
    }
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

/** Analytics URL properties, cut at their query or fragment before sending. */
export const URL_PROPERTIES = ['$current_url', '$referrer', '$pathname', '$initial_current_url', '$initial_referrer'];

export function stripQueryAndFragment(value: string): string {
  const cut = value.search(/[?#]/);
  return cut === -1 ? value : value.slice(0, cut);
}

/** Applies `stripQueryAndFragment` to the URL properties of an outgoing event, in place. */
export function sanitizeUrlProperties(properties: Record<string, unknown> | undefined): void {
  if (!properties) return;
  for (const key of URL_PROPERTIES) {
    const value = properties[key];
    if (typeof value === 'string') properties[key] = stripQueryAndFragment(value);
  }
}
