import { inject, Injectable } from '@angular/core';
import { DomSanitizer, type SafeHtml } from '@angular/platform-browser';
import DOMPurify, { type DOMPurify as Purifier } from 'dompurify';

/** Elements that could take input, submit, or restyle the page; never kept. */
const FORBIDDEN_TAGS = ['form', 'button', 'textarea', 'select', 'option', 'style', 'link', 'meta', 'base', 'iframe', 'object', 'embed'];
/** Formula output (KaTeX) positions its glyphs with inline styles; elsewhere a `style` attribute is dropped. */
const FORMULA_ROOT = '.katex';

let purifier: Purifier | null = null;

/**
 * A private DOMPurify instance, so that its hooks reach only the HTML given here and never another caller's
 * use of the library.
 */
function instance(): Purifier {
  if (purifier) return purifier;
  const p = DOMPurify(window);
  p.addHook('uponSanitizeElement', (node, data) => {
    if (data.tagName !== 'input' || !(node instanceof Element)) return;
    // Task lists show their state as disabled checkboxes; any other input is removed.
    const checkbox = node.getAttribute('type')?.toLowerCase() === 'checkbox' && node.hasAttribute('disabled');
    if (!checkbox) node.parentNode?.removeChild(node);
  });
  p.addHook('uponSanitizeAttribute', (node, data) => {
    if (data.attrName === 'style' && !(node instanceof Element && node.closest(FORMULA_ROOT))) data.keepAttr = false;
  });
  p.addHook('afterSanitizeAttributes', (node) => {
    if (node instanceof Element && node.tagName === 'A' && node.hasAttribute('href')) {
      node.setAttribute('target', '_blank');
      node.setAttribute('rel', 'noopener noreferrer');
    }
  });
  purifier = p;
  return p;
}

/** HTML from note text, made safe to put into the page: no script, no form controls, no page styling. */
export function sanitizeHtml(html: string): string {
  return instance().sanitize(html, {
    FORBID_TAGS: FORBIDDEN_TAGS,
    ADD_ATTR: ['target'],
    USE_PROFILES: { html: true, svg: true, mathMl: true },
  });
}

let diagramPurifier: Purifier | null = null;

/**
 * A diagram picture drawn by Mermaid, made safe to put into the page: its own style sheet (Mermaid scopes every
 * rule to the picture's id) and the HTML of its labels stay, form controls and scripts never do. A separate
 * instance, because the labels' layout lives in `style` attributes that note HTML may not carry.
 */
export function sanitizeDiagramSvg(svg: string): SVGSVGElement | null {
  diagramPurifier ??= DOMPurify(window);
  const fragment = diagramPurifier.sanitize(svg, {
    USE_PROFILES: { svg: true, svgFilters: true, html: true },
    ADD_TAGS: ['foreignObject', 'style'],
    FORBID_TAGS: [...FORBIDDEN_TAGS.filter((t) => t !== 'style'), 'input'],
    // Labels are HTML inside foreignObject.
    HTML_INTEGRATION_POINTS: { foreignobject: true },
    RETURN_DOM_FRAGMENT: true,
  });
  return fragment?.querySelector('svg') ?? null;
}

/**
 * The one way to give `[innerHTML]` rendered note HTML: it goes through `sanitizeHtml`, and only that output is
 * marked trusted (Angular's own pass would drop the formula styles and task checkboxes kept here).
 */
@Injectable({ providedIn: 'root' })
export class HtmlSanitizer {
  private readonly dom = inject(DomSanitizer);

  trusted(html: string): SafeHtml {
    return this.dom.bypassSecurityTrustHtml(sanitizeHtml(html));
  }
}
