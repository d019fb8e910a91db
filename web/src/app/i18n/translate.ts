const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

/** Parameters filled into a text's `{name}` placeholders. */
export type TranslationParams = Readonly<Record<string, string | number>>;

/** A dictionary: named groups whose leaves are texts. */
export interface DictionaryTree {
  readonly [name: string]: string | DictionaryTree;
}

/** The text at a dot-joined path (`app.noteList.confirmMoveToTrash`), or undefined when there is none. */
export function lookup(dictionary: DictionaryTree, key: string): string | undefined {
  let node: string | DictionaryTree | undefined = dictionary;
  for (const name of key.split('.')) {
    if (node === undefined || typeof node === 'string' || !Object.hasOwn(node, name)) return undefined;
    node = node[name];
  }
  return typeof node === 'string' ? node : undefined;
}

/**
 * Replaces the first `{name}` of each given parameter by its value, in one pass over the text, so a value that
 * itself looks like a placeholder is never filled again. Placeholders without a value stay as they are, braces
 * included. Values go in through a function so that "$&" and friends in them stay literal.
 */
export function fillPlaceholders(text: string, params?: TranslationParams): string {
  if (!params) return text;
  const filled = new Set<string>();
  return text.replace(PLACEHOLDER, (whole: string, name: string) => {
    if (filled.has(name) || !Object.hasOwn(params, name)) return whole;
    filled.add(name);
    return String(params[name]);
  });
}

/** The `{plural}` value for a count: "s" above one, nothing otherwise (in both languages). */
export function pluralSuffix(count: number): string {
  return count > 1 ? 's' : '';
}

/** Every leaf path of a dictionary, in dictionary order. */
export function leafKeys(dictionary: DictionaryTree, prefix = ''): string[] {
  const keys: string[] = [];
  for (const [name, node] of Object.entries(dictionary)) {
    const path = prefix ? `${prefix}.${name}` : name;
    if (typeof node === 'string') keys.push(path);
    else keys.push(...leafKeys(node, path));
  }
  return keys;
}

/** The placeholder names of a text, sorted, each once. */
export function placeholderNames(text: string): string[] {
  return [...new Set(Array.from(text.matchAll(PLACEHOLDER), (m) => m[1]))].sort();
}
