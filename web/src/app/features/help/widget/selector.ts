// A short, readable CSS selector for a picked element, sent with an element screenshot.

const MAX = 200;
const TEST_ATTRIBUTES = ['data-testid', 'data-test-id', 'data-test', 'data-cy', 'data-qa'];
const PLAIN_ID = /^[A-Za-z_][\w-]*$/;
const ATTR_VALUE = /^[\w .:/-]{1,60}$/;
const ATTR_NAME = /^data-[a-z][\w-]*$/i;

function attributeStep(el: Element): string | null {
  const names = [...TEST_ATTRIBUTES.filter((n) => el.hasAttribute(n))];
  for (const a of Array.from(el.attributes)) if (!names.includes(a.name) && ATTR_NAME.test(a.name)) names.push(a.name);
  for (const name of names) {
    const value = el.getAttribute(name) ?? '';
    if (value === '') return `${el.tagName.toLowerCase()}[${name}]`;
    if (ATTR_VALUE.test(value)) return `${el.tagName.toLowerCase()}[${name}="${value}"]`;
  }
  return null;
}

function pathStep(el: Element): string {
  const tag = el.tagName.toLowerCase();
  const classes = Array.from(el.classList).filter((c) => PLAIN_ID.test(c));
  return classes.length >= 1 && classes.length <= 4 ? `${tag}.${classes.join('.')}` : tag;
}

export function elementSelector(el: Element): string {
  if (el.id && PLAIN_ID.test(el.id)) return `#${el.id}`.slice(0, MAX);
  const byAttribute = attributeStep(el);
  if (byAttribute) return byAttribute.slice(0, MAX);
  const steps: string[] = [];
  for (let cur: Element | null = el; cur && steps.length < 3 && cur.tagName.toLowerCase() !== 'body'; cur = cur.parentElement) {
    steps.unshift(pathStep(cur));
  }
  while (steps.length > 1 && steps.join(' > ').length > MAX) steps.shift();
  return steps.join(' > ').slice(0, MAX);
}
