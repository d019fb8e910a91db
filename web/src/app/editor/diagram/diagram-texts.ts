// The diagram toolbar's and viewer's texts, in the page's language.

const TEXTS = {
  widen: ['Widen the diagram to the panel width', 'Élargir le diagramme à la largeur du panneau'],
  narrow: ['Back to normal width', 'Revenir à la largeur normale'],
  fullscreen: ['Fullscreen', 'Plein écran'],
  zoomIn: ['Zoom in', 'Zoom avant'],
  zoomOut: ['Zoom out', 'Zoom arrière'],
  fit: ['Fit to screen', 'Ajuster à l’écran'],
  close: ['Close', 'Fermer'],
  viewer: ['Diagram fullscreen view', 'Diagramme en plein écran'],
  edit: ['Edit', 'Modifier'],
  done: ['Done', 'Terminé'],
  loading: ['Loading diagram...', 'Chargement du diagramme...'],
  empty: ['Empty diagram', 'Diagramme vide'],
  failed: ['Failed to render diagram', 'Impossible de dessiner le diagramme'],
} as const;

export type DiagramText = keyof typeof TEXTS;

/** French when the page's language (its lang attribute, else the browser's) begins with "fr". */
export function diagramText(key: DiagramText, doc: Document = document): string {
  const lang = doc.documentElement.lang || (typeof navigator !== 'undefined' ? navigator.language : '') || '';
  return TEXTS[key][lang.toLowerCase().startsWith('fr') ? 1 : 0];
}
