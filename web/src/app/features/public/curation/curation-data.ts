import { BookOpen, ChartColumn, ClipboardList, Compass, FileCode, FileSearch, Lightbulb, Scale } from 'lucide';

import { type IconRecord, outlineGlyph } from '../../../ui/icons';

export const CURATION_ICONS: IconRecord = Object.freeze({
  typeAudit: outlineGlyph(FileSearch),
  typePlan: outlineGlyph(ClipboardList),
  typeSpec: outlineGlyph(FileCode),
  typeDecision: outlineGlyph(Scale),
  typeStrategy: outlineGlyph(Compass),
  typeConcept: outlineGlyph(Lightbulb),
  typeReading: outlineGlyph(BookOpen),
  typeReport: outlineGlyph(ChartColumn),
});

export type CurationStatusId = 'a-trier' | 'reference' | 'archive' | 'obsolete';
export type DocTypeId = 'audit' | 'plan' | 'tech-spec' | 'decision' | 'strategie' | 'concept' | 'lecture' | 'rapport';

export interface CurationStatus {
  id: CurationStatusId;
  label: string;
  /** Tailwind classes of the pill and of the dot. */
  pill: string;
  dot: string;
}

export interface DocType {
  id: DocTypeId;
  label: string;
  icon: string;
}

export interface SampleNote {
  id: string;
  type: string;
  status: string;
  title: string;
  preview: string;
  date: string;
}

export const CURATION_STATUSES: readonly CurationStatus[] = [
  { id: 'a-trier', label: 'À trier', pill: 'bg-slate-500/15 text-slate-700 dark:text-slate-300', dot: 'bg-slate-500' },
  { id: 'reference', label: 'Référence', pill: 'bg-emerald-500/15 text-emerald-800 dark:text-emerald-300', dot: 'bg-emerald-500' },
  { id: 'archive', label: 'Archivé', pill: 'bg-muted text-foreground/80', dot: 'bg-muted-foreground/60' },
  { id: 'obsolete', label: 'Obsolète', pill: 'bg-amber-500/15 text-amber-800 dark:text-amber-300', dot: 'bg-amber-500' },
];

export const DOC_TYPES: readonly DocType[] = [
  { id: 'audit', label: 'Audit', icon: 'typeAudit' },
  { id: 'plan', label: 'Plan', icon: 'typePlan' },
  { id: 'tech-spec', label: 'Tech-Spec', icon: 'typeSpec' },
  { id: 'decision', label: 'Décision', icon: 'typeDecision' },
  { id: 'strategie', label: 'Stratégie', icon: 'typeStrategy' },
  { id: 'concept', label: 'Concept', icon: 'typeConcept' },
  { id: 'lecture', label: 'Lecture', icon: 'typeReading' },
  { id: 'rapport', label: 'Rapport', icon: 'typeReport' },
];

/** A status by id; an unknown one reads as the first of the list. */
export function statusOf(id: string): CurationStatus {
  return CURATION_STATUSES.find((s) => s.id === id) ?? CURATION_STATUSES[0];
}

/** A type by id; an unknown one reads as the first of the list. */
export function typeOf(id: string): DocType {
  return DOC_TYPES.find((t) => t.id === id) ?? DOC_TYPES[0];
}

/** "1 note", "2 notes", "0 notes": singular for exactly one. */
export function noteCount(n: number): string {
  return `${n} ${n === 1 ? 'note' : 'notes'}`;
}

export interface CurationFilters {
  status: CurationStatusId | 'all';
  type: DocTypeId | 'all';
}

/** The notes matching both filters, read through the same fallbacks as their pills. */
export function filterNotes(notes: readonly SampleNote[], f: CurationFilters): SampleNote[] {
  return notes.filter((n) => (f.status === 'all' || statusOf(n.status).id === f.status) && (f.type === 'all' || typeOf(n.type).id === f.type));
}

/** The notes of the filtered prototype: fictitious internal documents. */
export const FILTERED_SAMPLE_NOTES: readonly SampleNote[] = [
  { id: 'n1', type: 'audit', status: 'reference', title: 'Audit d\'accessibilité du tableau de bord', preview: 'Contrastes, navigation au clavier et lecteurs d\'écran : 14 écarts relevés, dont 3 bloquants.', date: '12 nov.' },
  { id: 'n2', type: 'plan', status: 'a-trier', title: 'Plan de lancement de l\'app iOS', preview: 'Bêta fermée en janvier, ouverture progressive, page d\'attente et annonce par e-mail.', date: '10 nov.' },
  { id: 'n3', type: 'tech-spec', status: 'reference', title: 'Synchronisation hors ligne : file d\'envoi', preview: 'Table locale, lots de 50 modifications, reprise avec délais croissants après un échec.', date: '7 nov.' },
  { id: 'n4', type: 'decision', status: 'reference', title: 'Choix de SQLite pour le stockage local', preview: 'Même moteur sur Mac, iOS et navigateur ; transactions fiables ; recherche plein texte intégrée.', date: '4 nov.' },
  { id: 'n5', type: 'strategie', status: 'a-trier', title: 'Positionnement face aux outils de wiki', preview: 'Miser sur la vitesse d\'écriture et la curation plutôt que sur l\'arborescence.', date: '31 oct.' },
  { id: 'n6', type: 'concept', status: 'a-trier', title: 'Notes vivantes mises à jour par les agents', preview: 'Un document unique par sujet, tenu à jour à partir des nouvelles notes, avec ses sources.', date: '28 oct.' },
  { id: 'n7', type: 'lecture', status: 'archive', title: 'Notes de lecture : « Building a Second Brain »', preview: 'Capturer, organiser, distiller, exprimer ; la méthode PARA appliquée à nos projets.', date: '22 oct.' },
  { id: 'n8', type: 'rapport', status: 'reference', title: 'Rapport d\'usage du troisième trimestre', preview: 'Utilisateurs actifs en hausse de 18 %, activation à 41 %, rétention à 30 jours stable.', date: '15 oct.' },
  { id: 'n9', type: 'audit', status: 'obsolete', title: 'Audit de performance de l\'ancien éditeur', preview: 'Temps de frappe mesurés sur des notes de 10 000 mots, avant la refonte.', date: '2 oct.' },
  { id: 'n10', type: 'plan', status: 'archive', title: 'Plan de migration des partages', preview: 'Passage des partages de notes au modèle par rôles, en trois étapes.', date: '24 sept.' },
  { id: 'n11', type: 'tech-spec', status: 'obsolete', title: 'Première version de l\'API d\'export', preview: 'Export PDF côté serveur, remplacé depuis par l\'export dans l\'application.', date: '18 sept.' },
  { id: 'n12', type: 'decision', status: 'a-trier', title: 'Quota mensuel de transcription', preview: 'Compter en minutes par mois plutôt qu\'en nombre d\'enregistrements.', date: '9 sept.' },
  { id: 'n13', type: 'rapport', status: 'a-trier', title: 'Retours de la bêta Mac', preview: '52 retours : capture depuis la barre des menus plébiscitée, demandes d\'import Markdown.', date: '2 sept.' },
  { id: 'n14', type: 'concept', status: 'reference', title: 'Boîte de réception pour les notes d\'agents', preview: 'Les notes créées par des agents arrivent non lues, avec une action proposée.', date: '27 août' },
];

/** The notes of the discreet prototype: type and status set automatically, a few archived already. */
export const DISCREET_SAMPLE_NOTES: readonly SampleNote[] = [
  { id: 'd1', type: 'rapport', status: 'a-trier', title: 'Compte rendu de la revue produit du lundi', preview: 'Priorités de la semaine : notes vocales sur iPhone, corrections du partage, documentation.', date: 'Aujourd\'hui' },
  { id: 'd2', type: 'decision', status: 'reference', title: 'Conserver un seul fichier d\'installation pour Mac', preview: 'Une image Apple Silicon ; les Mac Intel restent servis par l\'application web.', date: 'Hier' },
  { id: 'd3', type: 'plan', status: 'a-trier', title: 'Feuille de route du premier semestre', preview: 'Application iOS, collaboration en temps réel, modèles de projet partagés.', date: 'Lun.' },
  { id: 'd4', type: 'tech-spec', status: 'a-trier', title: 'Jetons d\'accès limités à un projet', preview: 'Portées, projets autorisés et date d\'expiration vérifiés à chaque appel.', date: '14 nov.' },
  { id: 'd5', type: 'audit', status: 'reference', title: 'Audit de sécurité des liens partagés', preview: 'Seules les adresses web et e-mail s\'ouvrent ; les autres schémas deviennent du texte.', date: '11 nov.' },
  { id: 'd6', type: 'concept', status: 'a-trier', title: 'Résumé automatique des réunions longues', preview: 'Découper en chapitres au-delà d\'une heure, avec un résumé par chapitre.', date: '8 nov.' },
  { id: 'd7', type: 'lecture', status: 'a-trier', title: 'Article : l\'écriture comme outil de pensée', preview: 'Écrire pour clarifier plutôt que pour archiver ; implications pour le mode concentration.', date: '5 nov.' },
  { id: 'd8', type: 'strategie', status: 'reference', title: 'Tarification des équipes', preview: 'Un prix par membre actif, lecteurs gratuits, quota de transcription partagé.', date: '30 oct.' },
  { id: 'd9', type: 'rapport', status: 'obsolete', title: 'Bilan de la bêta web de mars', preview: 'Chiffres d\'avant le lancement public, remplacés par les rapports trimestriels.', date: '20 oct.' },
  { id: 'd10', type: 'plan', status: 'archive', title: 'Organisation du salon de septembre', preview: 'Stand, démonstrations, planning de l\'équipe ; événement terminé.', date: '12 oct.' },
  { id: 'd11', type: 'decision', status: 'archive', title: 'Abandon de l\'export Word', preview: 'Peu demandé ; le PDF et le Markdown couvrent les besoins.', date: '3 oct.' },
  { id: 'd12', type: 'tech-spec', status: 'obsolete', title: 'Recherche par expressions régulières', preview: 'Spécification non retenue au profit de la recherche plein texte.', date: '25 sept.' },
  { id: 'd13', type: 'audit', status: 'archive', title: 'Audit des polices de l\'interface', preview: 'Inventaire des graisses utilisées, avant le passage à deux familles.', date: '16 sept.' },
  { id: 'd14', type: 'concept', status: 'reference', title: 'Liens entre notes et commits', preview: 'Relier une décision au code qui la met en œuvre, dans les deux sens.', date: '6 sept.' },
];
