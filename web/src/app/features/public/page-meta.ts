import { inject } from '@angular/core';
import { Meta, Title } from '@angular/platform-browser';

import { PRODUCT_SITE_URL } from '../../config/build-settings';

export const OG_IMAGE_URL = `${PRODUCT_SITE_URL}/og-image.png`;

export interface PageMeta {
  title: string;
  description: string;
  ogDescription: string;
}

/** Sets the document title and the description and Open Graph tags of a public page. */
export function applyPageMeta(meta: PageMeta): void {
  const tags = inject(Meta);
  inject(Title).setTitle(meta.title);
  tags.updateTag({ name: 'description', content: meta.description });
  tags.updateTag({ property: 'og:title', content: meta.title });
  tags.updateTag({ property: 'og:description', content: meta.ogDescription });
  tags.updateTag({ property: 'og:type', content: 'website' });
  tags.updateTag({ property: 'og:image', content: OG_IMAGE_URL });
}

/**
 * Gives every ".reveal" element under `root` the class "visible" the first time it scrolls into view. Returns
 * the function that stops watching; without IntersectionObserver nothing is watched.
 */
export function startReveal(root: ParentNode): () => void {
  if (typeof IntersectionObserver === 'undefined') return () => undefined;
  const observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        entry.target.classList.add('visible');
        observer.unobserve(entry.target);
      }
    },
    { threshold: 0.12, rootMargin: '0px 0px -40px 0px' },
  );
  root.querySelectorAll('.reveal').forEach((el) => observer.observe(el));
  return () => observer.disconnect();
}
