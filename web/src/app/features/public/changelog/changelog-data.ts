import type { ChangeType, ChangelogItem, ChangelogVersion } from './changelog-model';

const item =
  (type: ChangeType) =>
  (titleEn: string, titleFr: string, descEn: string, descFr: string): ChangelogItem => ({ type, titleEn, titleFr, descEn, descFr });

const F = item('feature');
const I = item('improvement');
const X = item('fix');
const S = item('security');
const N = item('internal');

type Head = [version: string, date: string, titleEn: string, titleFr: string, summaryEn: string, summaryFr: string];

function release(head: Head, entries: ChangelogItem[], extra: Partial<ChangelogVersion> = {}): ChangelogVersion {
  const [version, date, titleEn, titleFr, summaryEn, summaryFr] = head;
  return { version, date, titleEn, titleFr, summaryEn, summaryFr, entries, ...extra };
}

const DESKTOP = { product: 'Desktop' };
const IOS = { product: 'iOS' };

/** Oldest first, as the releases happened. */
const HISTORY: ChangelogVersion[] = [
  release(['1.0.0', '2026-03-15', 'Wexly is here', 'Wexly est là', 'The first public release: write, organize and find your notes.', 'La première version publique : écrivez, organisez et retrouvez vos notes.'], [
    F('Rich text editor', 'Éditeur de texte riche', 'Headings, lists, quotes and links, with Markdown shortcuts as you type.', 'Titres, listes, citations et liens, avec les raccourcis Markdown pendant la frappe.'),
    F('Projects and folders', 'Projets et dossiers', 'Group notes by project and sort them into folders.', 'Regroupez les notes par projet et rangez-les dans des dossiers.'),
    F('Full-text search', 'Recherche plein texte', 'Find any note by its title or content.', 'Retrouvez une note par son titre ou son contenu.'),
    F('Automatic saving', 'Enregistrement automatique', 'Every change is saved two seconds after you stop typing.', 'Chaque modification est enregistrée deux secondes après la dernière frappe.'),
  ]),
  release(['1.0.1', '2026-03-18', 'First fixes', 'Premières corrections', 'Small fixes reported during launch week.', 'De petites corrections signalées pendant la semaine du lancement.'], [
    X('Lost cursor after saving', 'Curseur perdu après l\'enregistrement', 'The cursor no longer jumps to the start of the note when it is saved.', 'Le curseur ne revient plus au début de la note lors de l\'enregistrement.'),
    X('Search with accents', 'Recherche avec accents', 'Searching "ete" now also finds "été".', 'Chercher « ete » trouve désormais aussi « été ».'),
  ]),
  release(['1.0.2', '2026-03-21', 'Steadier editing', 'Une édition plus stable', 'Fixes for lists and pasted text.', 'Corrections pour les listes et le texte collé.'], [
    X('Nested lists', 'Listes imbriquées', 'Tab and Shift-Tab indent and outdent list items reliably.', 'Tab et Maj-Tab indentent et désindentent les éléments de liste de façon fiable.'),
    X('Pasting from word processors', 'Coller depuis un traitement de texte', 'Pasted text keeps its headings and lists without stray styles.', 'Le texte collé garde ses titres et ses listes sans styles parasites.'),
    I('Faster note list', 'Liste de notes plus rapide', 'Long lists scroll smoothly.', 'Les longues listes défilent sans à-coups.'),
  ]),
  release(['1.1.0', '2026-03-25', 'Tasks and code', 'Tâches et code', 'Task lists and code blocks join the editor.', 'Les listes de tâches et les blocs de code arrivent dans l\'éditeur.'], [
    F('Task lists', 'Listes de tâches', 'Type [ ] to start a checklist and tick items off in place.', 'Tapez [ ] pour commencer une liste de contrôle et cochez les éléments sur place.'),
    F('Code blocks', 'Blocs de code', 'Fenced code blocks with syntax highlighting for popular languages.', 'Blocs de code délimités avec coloration syntaxique pour les langages courants.'),
    I('Clearer headings', 'Titres plus lisibles', 'Heading sizes and spacing were reworked for long notes.', 'La taille et l\'espacement des titres ont été revus pour les longues notes.'),
    X('Empty notes', 'Notes vides', 'An empty new note is no longer kept when you leave it.', 'Une nouvelle note vide n\'est plus conservée quand vous la quittez.'),
  ]),
  release(['1.1.1', '2026-03-28', 'Code block fixes', 'Corrections des blocs de code', 'Polish for the new code blocks.', 'Des finitions pour les nouveaux blocs de code.'], [
    X('Tabs in code', 'Tabulations dans le code', 'Tab inserts spaces inside a code block instead of leaving the editor.', 'Tab insère des espaces dans un bloc de code au lieu de quitter l\'éditeur.'),
    X('Copying code', 'Copier du code', 'Copying a code block keeps its line breaks.', 'Copier un bloc de code conserve ses retours à la ligne.'),
  ]),
  release(['1.2.0', '2026-04-01', 'Make it yours', 'À votre image', 'Themes, accent colours and reading fonts.', 'Thèmes, couleurs d\'accent et polices de lecture.'], [
    F('Dark theme', 'Thème sombre', 'Choose light, dark or follow your system.', 'Choisissez clair, sombre ou suivez votre système.'),
    F('Accent colours', 'Couleurs d\'accent', 'Seven accents tint buttons, links and highlights.', 'Sept couleurs d\'accent teintent boutons, liens et surlignages.'),
    F('Reading font and width', 'Police et largeur de lecture', 'Pick a serif or sans-serif font and the width of the text.', 'Choisissez une police avec ou sans empattement et la largeur du texte.'),
    I('Preferences panel', 'Panneau des préférences', 'All settings in one place, opened with ⌘,.', 'Tous les réglages au même endroit, ouverts avec ⌘,.'),
  ]),
  release(['1.2.1', '2026-04-04', 'Theme fixes', 'Corrections du thème', 'The dark theme, everywhere.', 'Le thème sombre, partout.'], [
    X('Flash of light theme', 'Éclair de thème clair', 'Pages no longer flash white before the dark theme applies.', 'Les pages ne clignotent plus en blanc avant l\'application du thème sombre.'),
    X('Dialog contrast', 'Contraste des dialogues', 'Dialog texts are readable in the dark theme.', 'Les textes des dialogues sont lisibles en thème sombre.'),
    X('Accent in code blocks', 'Accent dans les blocs de code', 'Code highlighting follows the chosen accent.', 'La coloration du code suit l\'accent choisi.'),
  ]),
  release(['1.3.0', '2026-04-07', 'Focus mode', 'Mode concentration', 'Hide everything but your words.', 'Masquez tout sauf vos mots.'], [
    F('Focus mode', 'Mode concentration', '⌘⇧F hides the sidebar and the note list.', '⌘⇧F masque la barre latérale et la liste des notes.'),
    F('Typewriter focus', 'Concentration machine à écrire', 'Dims every paragraph but the one you are writing.', 'Atténue tous les paragraphes sauf celui que vous écrivez.'),
    I('Word count', 'Nombre de mots', 'The note footer shows words and reading time.', 'Le pied de la note affiche le nombre de mots et le temps de lecture.'),
    I('Scrolling while typing', 'Défilement pendant la frappe', 'The line you type stays in view at the bottom of long notes.', 'La ligne en cours reste visible au bas des longues notes.'),
  ]),
  release(['1.4.0', '2026-04-10', 'Pins and quick filters', 'Épingles et filtres rapides', 'Keep what matters at the top.', 'Gardez l\'essentiel en haut de la liste.'], [
    F('Pinned notes', 'Notes épinglées', 'Pin notes to keep them at the top of the list.', 'Épinglez des notes pour les garder en haut de la liste.'),
    F('Quick filters', 'Filtres rapides', 'Switch between All, Mine, Shared and Unread in one click.', 'Passez de Toutes à Les miennes, Partagées et Non lues en un clic.'),
    I('Sorting by date', 'Tri par date', 'Notes edited the same minute keep a stable order.', 'Les notes modifiées la même minute gardent un ordre stable.'),
  ]),
  release(['1.6.0', '2026-04-17', 'Version history', 'Historique des versions', 'Every version of your notes, kept.', 'Chaque version de vos notes, conservée.'], [
    F('Version history', 'Historique des versions', 'Browse the revisions of a note, grouped by day.', 'Parcourez les révisions d\'une note, groupées par jour.'),
    F('Compare versions', 'Comparer des versions', 'See what changed between a revision and today\'s text.', 'Voyez ce qui a changé entre une révision et le texte actuel.'),
    F('Restore a version', 'Restaurer une version', 'Bring back an older version; the current one is kept as a revision.', 'Rétablissez une ancienne version ; l\'actuelle est gardée comme révision.'),
    I('Saving indicator', 'Indicateur d\'enregistrement', 'A discreet mark shows when the note is saved.', 'Une marque discrète indique quand la note est enregistrée.'),
  ]),
  release(['1.6.1', '2026-04-20', 'History fixes', 'Corrections de l\'historique', 'Fixes for the version history.', 'Corrections pour l\'historique des versions.'], [
    X('Revisions out of order', 'Révisions dans le désordre', 'Revisions saved within a second are listed in the right order.', 'Les révisions enregistrées à moins d\'une seconde d\'écart sont listées dans le bon ordre.'),
    X('Restoring images', 'Restaurer les images', 'Restoring a version keeps its images.', 'Restaurer une version conserve ses images.'),
  ]),
  release(['1.7.0', '2026-04-24', 'Tables', 'Tableaux', 'Tables in your notes, with a toolbar.', 'Des tableaux dans vos notes, avec leur barre d\'outils.'], [
    F('Tables', 'Tableaux', 'Insert a table and add or remove rows and columns.', 'Insérez un tableau et ajoutez ou supprimez lignes et colonnes.'),
    F('Slash commands', 'Commandes barre oblique', 'Type / to insert headings, lists, tables and code blocks.', 'Tapez / pour insérer titres, listes, tableaux et blocs de code.'),
    I('Markdown export of tables', 'Export Markdown des tableaux', 'Tables are written as Markdown tables.', 'Les tableaux sont écrits en tableaux Markdown.'),
    X('Undo after paste', 'Annuler après un collage', 'One undo removes a whole pasted block.', 'Une seule annulation retire tout un bloc collé.'),
  ]),
  release(['0.1.0', '2026-04-28', 'Wexly for Mac preview', 'Aperçu de Wexly pour Mac', 'A first native app for the Mac.', 'Une première application native pour Mac.'], [
    F('Native Mac app', 'Application Mac native', 'Wexly in its own window, with the Mac menus.', 'Wexly dans sa propre fenêtre, avec les menus du Mac.'),
    F('Sign in with your browser', 'Connexion par le navigateur', 'The app signs you in through your browser and keeps the session in the keychain.', 'L\'application vous connecte par le navigateur et garde la session dans le trousseau.'),
    X('Window position', 'Position de la fenêtre', 'The window reopens where you left it.', 'La fenêtre se rouvre là où vous l\'avez laissée.'),
  ], DESKTOP),
  release(['1.8.0', '2026-05-01', 'Sharing', 'Partage', 'Work on notes together.', 'Travaillez à plusieurs sur vos notes.'], [
    F('Share a note', 'Partager une note', 'Share with a colleague and choose view or edit access.', 'Partagez avec un collègue et choisissez l\'accès en lecture ou en écriture.'),
    F('Shared with me', 'Partagées avec moi', 'Notes others share with you gather in one place.', 'Les notes que l\'on vous partage sont réunies au même endroit.'),
    F('Invite external people', 'Inviter des personnes externes', 'Share with someone outside your company by email.', 'Partagez avec une personne extérieure à votre entreprise par e-mail.'),
    I('Share dialog search', 'Recherche dans le dialogue de partage', 'Find colleagues by name or email as you type.', 'Trouvez vos collègues par nom ou e-mail pendant la frappe.'),
  ]),
  release(['1.8.1', '2026-05-05', 'Sharing fixes', 'Corrections du partage', 'Fixes for shared notes.', 'Corrections pour les notes partagées.'], [
    X('Viewers editing', 'Lecteurs en écriture', 'People with view access can no longer type into a shared note.', 'Les personnes en lecture seule ne peuvent plus écrire dans une note partagée.'),
    X('Removed access', 'Accès retiré', 'A note disappears from "Shared with me" as soon as access is removed.', 'Une note disparaît de « Partagées avec moi » dès que l\'accès est retiré.'),
  ]),
  release(['1.9.0', '2026-05-08', 'Project roles', 'Rôles de projet', 'Admins, editors and viewers.', 'Administrateurs, éditeurs et lecteurs.'], [
    F('Project sharing', 'Partage de projet', 'Share a whole project, including notes added later.', 'Partagez tout un projet, y compris les notes ajoutées ensuite.'),
    F('Roles', 'Rôles', 'Give each member the admin, editor or viewer role.', 'Donnez à chaque membre le rôle d\'administrateur, d\'éditeur ou de lecteur.'),
    F('Role permissions', 'Permissions des rôles', 'Fine-tune what editors and viewers may do in a project.', 'Ajustez ce que les éditeurs et les lecteurs peuvent faire dans un projet.'),
    X('Member list', 'Liste des membres', 'The member list refreshes after an invitation is accepted.', 'La liste des membres se met à jour après l\'acceptation d\'une invitation.'),
  ]),
  release(['0.2.0', '2026-05-12', 'Menu bar and shortcut', 'Barre des menus et raccourci', 'Capture ideas from anywhere on your Mac.', 'Notez vos idées depuis n\'importe où sur votre Mac.'], [
    F('Menu bar icon', 'Icône de la barre des menus', 'Open Wexly or start a note from the menu bar.', 'Ouvrez Wexly ou commencez une note depuis la barre des menus.'),
    F('Global shortcut', 'Raccourci global', '⌘⇧N opens a new note from any application.', '⌘⇧N ouvre une nouvelle note depuis n\'importe quelle application.'),
    X('Closing the window', 'Fermer la fenêtre', 'Closing the window keeps Wexly running in the menu bar.', 'Fermer la fenêtre laisse Wexly ouvert dans la barre des menus.'),
  ], DESKTOP),
  release(['1.10.0', '2026-05-15', 'The inbox', 'La boîte de réception', 'Notes that need you, in one list.', 'Les notes qui vous attendent, dans une seule liste.'], [
    F('Inbox', 'Boîte de réception', 'Unread notes and notes that need an action gather in the inbox.', 'Les notes non lues et celles qui demandent une action se retrouvent dans la boîte de réception.'),
    F('Read state', 'État de lecture', 'Mark notes as unread, skimmed or read.', 'Marquez les notes comme non lues, survolées ou lues.'),
    I('Unread badge', 'Pastille non lu', 'The sidebar shows how many notes are waiting.', 'La barre latérale indique combien de notes vous attendent.'),
  ]),
  release(['1.10.1', '2026-05-19', 'Inbox fixes', 'Corrections de la boîte de réception', 'Small fixes for the inbox.', 'De petites corrections pour la boîte de réception.'], [
    X('Badge count', 'Compteur de la pastille', 'The unread badge updates when a note is read on another device.', 'La pastille se met à jour quand une note est lue sur un autre appareil.'),
    I('Marking as read', 'Marquer comme lue', 'Opening a note for a second marks it skimmed, not read.', 'Ouvrir une note une seconde la marque survolée, pas lue.'),
  ]),
  release(['1.11.0', '2026-05-22', 'Journal', 'Journal', 'A private space for daily notes.', 'Un espace privé pour vos notes du jour.'], [
    F('Journal', 'Journal', 'Daily entries grouped by today, this week and this month.', 'Des entrées quotidiennes groupées par aujourd\'hui, cette semaine et ce mois.'),
    F('Journal templates', 'Modèles de journal', 'Start an entry from a daily review template.', 'Commencez une entrée depuis un modèle de revue quotidienne.'),
    I('Dates in the list', 'Dates dans la liste', 'Recent dates read "Today" and "Yesterday".', 'Les dates récentes s\'affichent « Aujourd\'hui » et « Hier ».'),
    X('Time zones', 'Fuseaux horaires', 'Entries written after midnight land on the right day.', 'Les entrées écrites après minuit sont rangées au bon jour.'),
  ]),
  release(['1.11.1', '2026-05-26', 'Journal fixes', 'Corrections du journal', 'Fixes for the journal.', 'Corrections pour le journal.'], [
    X('Week grouping', 'Regroupement par semaine', 'Weeks start on Monday in French and on Sunday in English.', 'Les semaines commencent le lundi en français et le dimanche en anglais.'),
    I('Empty journal', 'Journal vide', 'An empty journal shows how to write the first entry.', 'Un journal vide explique comment écrire la première entrée.'),
  ]),
  release(['1.12.0', '2026-05-29', 'Command palette', 'Palette de commandes', 'Everything, one shortcut away.', 'Tout, à un raccourci près.'], [
    F('Command palette', 'Palette de commandes', '⌘K finds notes and runs actions without the mouse.', '⌘K trouve les notes et lance les actions sans la souris.'),
    F('Keyboard shortcuts sheet', 'Aide des raccourcis', 'Press ? to see every shortcut.', 'Appuyez sur ? pour voir tous les raccourcis.'),
    I('Recent notes first', 'Notes récentes d\'abord', 'The palette lists the notes you opened last first.', 'La palette propose d\'abord les notes ouvertes récemment.'),
    X('Shortcut conflicts', 'Conflits de raccourcis', 'Editor shortcuts no longer trigger list actions.', 'Les raccourcis de l\'éditeur ne déclenchent plus d\'actions de la liste.'),
  ]),
  release(['1.12.1', '2026-05-31', 'Palette fixes', 'Corrections de la palette', 'A fix for the command palette.', 'Une correction pour la palette de commandes.'], [
    X('Palette on small screens', 'Palette sur petit écran', 'The palette fits narrow windows and phones.', 'La palette tient dans les fenêtres étroites et sur téléphone.'),
  ]),
  release(['0.1.0', '2026-06-02', 'iOS private beta', 'Bêta privée iOS', 'A first look at Wexly on iPhone and iPad.', 'Un premier aperçu de Wexly sur iPhone et iPad.'], [
    F('Read and edit on iPhone', 'Lire et modifier sur iPhone', 'Your notes and projects, with the same editor.', 'Vos notes et vos projets, avec le même éditeur.'),
    F('Keyboard toolbar', 'Barre d\'outils du clavier', 'Formatting buttons above the on-screen keyboard.', 'Des boutons de mise en forme au-dessus du clavier à l\'écran.'),
    X('Safe areas', 'Zones sûres', 'Content stays clear of the notch and the home indicator.', 'Le contenu évite l\'encoche et la barre d\'accueil.'),
  ], IOS),
  release(['1.13.0', '2026-06-05', 'Diagrams', 'Diagrammes', 'Draw with words.', 'Dessinez avec des mots.'], [
    F('Mermaid diagrams', 'Diagrammes Mermaid', 'Flowcharts, sequences and timelines drawn from text.', 'Organigrammes, séquences et chronologies dessinés à partir de texte.'),
    F('Diagram viewer', 'Visionneuse de diagrammes', 'Open a diagram full screen and zoom in.', 'Ouvrez un diagramme en plein écran et zoomez.'),
    I('Diagrams follow the theme', 'Diagrammes aux couleurs du thème', 'Diagrams use your accent and switch with light and dark.', 'Les diagrammes reprennent votre accent et suivent le clair et le sombre.'),
  ]),
  release(['1.13.1', '2026-06-09', 'Diagram fixes', 'Corrections des diagrammes', 'Fixes for diagrams.', 'Corrections pour les diagrammes.'], [
    X('Syntax errors', 'Erreurs de syntaxe', 'A diagram with an error shows the message instead of a blank block.', 'Un diagramme erroné affiche le message au lieu d\'un bloc vide.'),
    X('Editing a diagram', 'Modifier un diagramme', 'Done leaves the editing mode every time.', 'Terminé quitte le mode édition à chaque fois.'),
  ]),
  release(['1.14.0', '2026-06-12', 'PDF export', 'Export PDF', 'Send a clean copy of any note.', 'Envoyez une copie soignée de n\'importe quelle note.'], [
    F('Export to PDF', 'Exporter en PDF', 'A print-ready PDF of the note, with its diagrams.', 'Un PDF prêt à imprimer de la note, avec ses diagrammes.'),
    F('Export to Markdown', 'Exporter en Markdown', 'Download a note as a Markdown file.', 'Téléchargez une note au format Markdown.'),
    X('Page breaks', 'Sauts de page', 'Tables and code blocks are no longer cut in the middle of a line.', 'Les tableaux et les blocs de code ne sont plus coupés au milieu d\'une ligne.'),
  ]),
  release(['1.14.1', '2026-06-16', 'Export fixes', 'Corrections de l\'export', 'Fixes for PDF export.', 'Corrections pour l\'export PDF.'], [
    X('Fonts in PDF', 'Polices du PDF', 'The PDF uses your reading font.', 'Le PDF utilise votre police de lecture.'),
    I('Long titles', 'Titres longs', 'Long titles wrap in the PDF header.', 'Les titres longs passent à la ligne dans l\'en-tête du PDF.'),
  ]),
  release(['0.3.0', '2026-06-19', 'Files and notifications', 'Fichiers et notifications', 'Import by drag and drop and get notified.', 'Importez par glisser-déposer et soyez prévenu.'], [
    F('Drag and drop import', 'Import par glisser-déposer', 'Drop Markdown, text or JSON files on the window to import them.', 'Déposez des fichiers Markdown, texte ou JSON sur la fenêtre pour les importer.'),
    F('Native notifications', 'Notifications natives', 'macOS tells you when a note is shared with you.', 'macOS vous prévient quand une note vous est partagée.'),
    F('Open with Wexly', 'Ouvrir avec Wexly', 'Open Markdown files from the Finder in Wexly.', 'Ouvrez des fichiers Markdown depuis le Finder dans Wexly.'),
    X('Dock icon', 'Icône du Dock', 'The Dock icon shows the unread count only when there is one.', 'L\'icône du Dock n\'affiche le nombre de non-lus que s\'il y en a.'),
  ], DESKTOP),
  release(['1.15.0', '2026-06-23', 'Voice notes', 'Notes vocales', 'Speak, and get a note.', 'Parlez, et obtenez une note.'], [
    F('Voice notes', 'Notes vocales', 'Record your voice and get a titled note with its key points.', 'Enregistrez votre voix et obtenez une note titrée avec ses points clés.'),
    F('Pause and resume', 'Pause et reprise', 'Pause a recording without ending it.', 'Mettez un enregistrement en pause sans l\'arrêter.'),
    F('Raw transcript', 'Transcription brute', 'The full transcript stays available under the note.', 'La transcription complète reste disponible sous la note.'),
    I('Language choice', 'Choix de la langue', 'French, English or automatic detection.', 'Français, anglais ou détection automatique.'),
  ]),
  release(['1.15.1', '2026-06-26', 'Voice fixes', 'Corrections des notes vocales', 'Fixes for voice notes.', 'Corrections pour les notes vocales.'], [
    X('Microphone permission', 'Autorisation du micro', 'A clear message explains how to allow the microphone.', 'Un message clair explique comment autoriser le micro.'),
    X('Short recordings', 'Enregistrements courts', 'Recordings under two seconds ask you to record again.', 'Les enregistrements de moins de deux secondes vous invitent à recommencer.'),
  ]),
  release(['1.16.0', '2026-06-30', 'Meeting minutes', 'Comptes rendus de réunion', 'From conversation to minutes.', 'De la conversation au compte rendu.'], [
    F('Meeting mode', 'Mode réunion', 'Record a meeting and get minutes with decisions and action items.', 'Enregistrez une réunion et obtenez un compte rendu avec décisions et actions.'),
    F('Speakers', 'Intervenants', 'Each voice gets a label you can rename.', 'Chaque voix reçoit une étiquette que vous pouvez renommer.'),
    F('Participants beforehand', 'Participants à l\'avance', 'List up to 20 participants before recording.', 'Indiquez jusqu\'à 20 participants avant d\'enregistrer.'),
    I('Monthly quota gauge', 'Jauge du quota mensuel', 'The sidebar shows the transcription minutes left.', 'La barre latérale affiche les minutes de transcription restantes.'),
  ]),
  release(['1.16.1', '2026-07-03', 'Meeting fixes', 'Corrections des réunions', 'Fixes for meeting minutes.', 'Corrections pour les comptes rendus.'], [
    X('Renaming speakers', 'Renommer les intervenants', 'A new name is applied to the minutes and the note at once.', 'Un nouveau nom s\'applique aussitôt au compte rendu et à la note.'),
    X('Due dates', 'Échéances', 'Action items keep their due dates in the note.', 'Les actions gardent leur échéance dans la note.'),
  ]),
  release(['1.16.2', '2026-07-07', 'Security update', 'Mise à jour de sécurité', 'A recommended update for every user.', 'Une mise à jour recommandée pour tous.'], [
    S('Safer shared links', 'Liens partagés plus sûrs', 'Links in shared notes open only web and email addresses.', 'Les liens des notes partagées n\'ouvrent que des adresses web et e-mail.'),
    X('Session after password change', 'Session après changement de mot de passe', 'Other devices are signed out after a password change.', 'Les autres appareils sont déconnectés après un changement de mot de passe.'),
  ]),
  release(['1.17.0', '2026-07-10', 'Speaker tools', 'Outils pour les intervenants', 'Tidy up who said what.', 'Mettez de l\'ordre dans qui a dit quoi.'], [
    F('Merge speakers', 'Fusionner des intervenants', 'Join two labels that are the same person.', 'Réunissez deux étiquettes qui désignent la même personne.'),
    F('Filter by speaker', 'Filtrer par intervenant', 'Show only what some speakers said.', 'N\'affichez que ce qu\'ont dit certains intervenants.'),
    F('Name suggestions', 'Suggestions de noms', 'Wexly suggests names it recognizes in the conversation.', 'Wexly propose les noms qu\'il reconnaît dans la conversation.'),
    X('Timestamps', 'Horodatage', 'Transcript times stay right after a pause.', 'Les horaires de la transcription restent justes après une pause.'),
  ]),
  release(['0.2.0', '2026-07-14', 'iOS beta 2', 'Bêta iOS 2', 'Voice notes on iPhone.', 'Les notes vocales sur iPhone.'], [
    F('Record on iPhone', 'Enregistrer sur iPhone', 'Voice notes and meetings from your phone.', 'Notes vocales et réunions depuis votre téléphone.'),
    I('Haptic feedback', 'Retour haptique', 'Light taps confirm recording and saving.', 'De légères vibrations confirment l\'enregistrement et la sauvegarde.'),
    X('Keyboard covering text', 'Clavier masquant le texte', 'The note scrolls so the caret stays above the keyboard.', 'La note défile pour garder le curseur au-dessus du clavier.'),
  ], IOS),
  release(['1.17.1', '2026-07-17', 'Transcription fixes', 'Corrections de la transcription', 'Fixes for transcription.', 'Corrections pour la transcription.'], [
    X('Interrupted recordings', 'Enregistrements interrompus', 'What was captured is kept when a recording is interrupted.', 'Ce qui a été capté est conservé quand un enregistrement est interrompu.'),
    X('Progress status', 'État d\'avancement', 'The status moves from transcribing to summarizing as it should.', 'L\'état passe bien de la transcription au résumé.'),
  ]),
  release(['1.18.0', '2026-07-21', 'API tokens', 'Jetons d\'API', 'Connect your own tools.', 'Connectez vos propres outils.'], [
    F('Personal access tokens', 'Jetons d\'accès personnels', 'Create tokens with scopes, projects and an expiry date.', 'Créez des jetons avec portées, projets et date d\'expiration.'),
    F('Public API', 'API publique', 'Read and write notes, projects and folders over HTTP.', 'Lisez et écrivez notes, projets et dossiers en HTTP.'),
    I('Token shown once', 'Jeton affiché une fois', 'A new token is shown once with a copy button.', 'Un nouveau jeton s\'affiche une seule fois, avec un bouton de copie.'),
  ]),
  release(['1.18.1', '2026-07-24', 'API fixes', 'Corrections de l\'API', 'Fixes for the API.', 'Corrections pour l\'API.'], [
    X('Pagination', 'Pagination', 'Large lists are paged without repeats.', 'Les grandes listes sont paginées sans doublons.'),
    X('Expired tokens', 'Jetons expirés', 'An expired token gets a clear error message.', 'Un jeton expiré reçoit un message d\'erreur clair.'),
  ]),
  release(['1.19.0', '2026-07-28', 'MCP server', 'Serveur MCP', 'Your notes, for your AI assistants.', 'Vos notes, pour vos assistants IA.'], [
    F('MCP server', 'Serveur MCP', 'Assistants can search, read and write notes with the rights you grant.', 'Les assistants peuvent chercher, lire et écrire vos notes avec les droits accordés.'),
    F('Project context', 'Contexte de projet', 'One tool gives an agent the overview of a project.', 'Un outil donne à un agent la vue d\'ensemble d\'un projet.'),
    F('Markdown sync', 'Synchronisation Markdown', 'Agents create or update notes from Markdown files.', 'Les agents créent ou mettent à jour des notes à partir de fichiers Markdown.'),
    I('Edit attribution', 'Attribution des modifications', 'Revisions show whether a person, the API or an agent made them.', 'Les révisions indiquent si une personne, l\'API ou un agent en est l\'auteur.'),
  ]),
  release(['1.19.1', '2026-07-31', 'MCP fixes', 'Corrections MCP', 'Fixes for the MCP server.', 'Corrections pour le serveur MCP.'], [
    X('Project restriction', 'Restriction par projet', 'Tools respect a token limited to some projects.', 'Les outils respectent un jeton limité à certains projets.'),
    X('Large notes', 'Notes volumineuses', 'Reading a long note no longer times out.', 'Lire une longue note n\'expire plus.'),
  ]),
  release(['1.20.0', '2026-08-04', 'OAuth apps', 'Applications OAuth', 'Let applications connect safely.', 'Laissez les applications se connecter en sécurité.'], [
    F('OAuth connections', 'Connexions OAuth', 'Apps ask for access on a consent screen.', 'Les applications demandent l\'accès sur un écran de consentement.'),
    F('Choose projects', 'Choisir les projets', 'Grant an app all projects or only some.', 'Accordez à une application tous les projets ou seulement certains.'),
    I('Connected apps list', 'Liste des applications connectées', 'See and revoke the apps that can reach your notes.', 'Voyez et révoquez les applications qui accèdent à vos notes.'),
  ]),
  release(['1.20.1', '2026-08-07', 'Consent fixes', 'Corrections du consentement', 'Fixes for the consent screen.', 'Corrections pour l\'écran de consentement.'], [
    X('Default scope', 'Portée par défaut', 'Without a requested scope, only reading is granted.', 'Sans portée demandée, seule la lecture est accordée.'),
    X('App names', 'Noms des applications', 'The consent screen shows the registered app name.', 'L\'écran de consentement affiche le nom enregistré de l\'application.'),
  ]),
  release(['0.4.0', '2026-08-11', 'Offline on the Mac', 'Hors ligne sur Mac', 'Write without a connection.', 'Écrivez sans connexion.'], [
    F('Offline mode', 'Mode hors ligne', 'Create, edit and move notes without a network.', 'Créez, modifiez et déplacez des notes sans réseau.'),
    F('Automatic updates', 'Mises à jour automatiques', 'New versions download in the background and install at restart.', 'Les nouvelles versions se téléchargent en arrière-plan et s\'installent au redémarrage.'),
    F('Sync page', 'Page de synchronisation', 'See pending changes and retry the ones that failed.', 'Voyez les modifications en attente et relancez celles qui ont échoué.'),
    I('Pending badge', 'Pastille en attente', 'A badge counts the changes waiting to be sent.', 'Une pastille compte les modifications en attente d\'envoi.'),
  ], DESKTOP),
  release(['1.21.0', '2026-08-14', 'Charts', 'Graphiques', 'Pie and bar charts in your notes.', 'Des camemberts et des histogrammes dans vos notes.'], [
    F('Pie charts', 'Camemberts', 'Show shares of a whole from a few lines of text.', 'Montrez des parts d\'un tout en quelques lignes de texte.'),
    F('Bar charts', 'Histogrammes', 'Compare values over months or categories.', 'Comparez des valeurs par mois ou par catégorie.'),
    F('Mind maps', 'Cartes mentales', 'Lay out ideas around a central topic.', 'Disposez vos idées autour d\'un sujet central.'),
    I('Diagram block in slash menu', 'Bloc diagramme dans le menu /', 'Insert any diagram type from the slash menu.', 'Insérez tout type de diagramme depuis le menu /.'),
  ], { image: '/assets/landing/charts-dark.webp' }),
  release(['1.21.1', '2026-08-18', 'Chart fixes', 'Corrections des graphiques', 'Fixes for charts.', 'Corrections pour les graphiques.'], [
    I('Chart labels', 'Étiquettes des graphiques', 'Long labels no longer overlap.', 'Les étiquettes longues ne se chevauchent plus.'),
    X('Charts in PDF', 'Graphiques dans le PDF', 'Charts keep their colours in exported PDFs.', 'Les graphiques gardent leurs couleurs dans les PDF exportés.'),
  ]),
  release(['1.21.2', '2026-08-21', 'Search fixes', 'Corrections de la recherche', 'More accurate search.', 'Une recherche plus précise.'], [
    X('Search in tags', 'Recherche dans les étiquettes', 'Tags are searched like the rest of the note.', 'Les étiquettes sont cherchées comme le reste de la note.'),
    X('Highlighting matches', 'Surlignage des résultats', 'Matches are highlighted in titles too.', 'Les correspondances sont aussi surlignées dans les titres.'),
    I('Search speed', 'Rapidité de la recherche', 'Results appear faster on large workspaces.', 'Les résultats apparaissent plus vite dans les grands espaces.'),
  ]),
  release(['1.22.0', '2026-08-25', 'Offline in the browser', 'Hors ligne dans le navigateur', 'The web app keeps working without a network.', 'L\'application web continue sans réseau.'], [
    F('Offline web app', 'Application web hors ligne', 'Recent notes open and edit without a connection.', 'Les notes récentes s\'ouvrent et se modifient sans connexion.'),
    F('Offline search', 'Recherche hors ligne', 'Search the notes stored on your device.', 'Cherchez dans les notes stockées sur votre appareil.'),
    I('Reconnect summary', 'Bilan de reconnexion', 'After reconnecting, Wexly tells you how many changes were synced.', 'Après la reconnexion, Wexly indique combien de modifications ont été synchronisées.'),
  ]),
  release(['1.22.1', '2026-08-28', 'Sync fixes', 'Corrections de la synchronisation', 'Fixes for offline changes.', 'Corrections pour les modifications hors ligne.'], [
    X('Changes made offline', 'Modifications hors ligne', 'Edits made offline are never replaced by an older copy.', 'Les modifications hors ligne ne sont jamais remplacées par une copie plus ancienne.'),
    X('Retry timing', 'Délais de nouvelle tentative', 'Failed changes are retried with growing delays.', 'Les modifications en échec sont relancées avec des délais croissants.'),
  ]),
  release(['1.23.0', '2026-09-01', 'Multiple accounts', 'Plusieurs comptes', 'Switch between work and personal.', 'Passez du travail au personnel.'], [
    F('Account switcher', 'Changement de compte', 'Sign in with several accounts and switch in one click.', 'Connectez plusieurs comptes et passez de l\'un à l\'autre en un clic.'),
    F('App launcher', 'Lanceur d\'applications', 'Reach your company\'s other tools from the sidebar.', 'Accédez aux autres outils de votre entreprise depuis la barre latérale.'),
    I('Profile pictures', 'Photos de profil', 'Avatars appear in the sidebar and in shared notes.', 'Les avatars apparaissent dans la barre latérale et les notes partagées.'),
  ]),
  release(['1.23.1', '2026-09-04', 'Account fixes', 'Corrections des comptes', 'Fixes for multiple accounts.', 'Corrections pour les comptes multiples.'], [
    X('Switching accounts', 'Changer de compte', 'Notes of the previous account are cleared from the screen at once.', 'Les notes du compte précédent disparaissent aussitôt de l\'écran.'),
    X('Signing out everywhere', 'Déconnexion partout', 'Signing out of all accounts ends every session.', 'Se déconnecter de tous les comptes met fin à chaque session.'),
  ]),
  release(['1.23.2', '2026-09-08', 'Editor fixes', 'Corrections de l\'éditeur', 'Small editor fixes.', 'De petites corrections de l\'éditeur.'], [
    X('Strikethrough shortcut', 'Raccourci barré', '⌘⇧X strikes text through as documented.', '⌘⇧X barre le texte comme indiqué dans la documentation.'),
    X('Empty tasks', 'Tâches vides', 'Empty task items survive saving.', 'Les tâches vides survivent à l\'enregistrement.'),
    I('Link editing', 'Modification des liens', 'Edit a link\'s address without retyping its text.', 'Modifiez l\'adresse d\'un lien sans retaper son texte.'),
  ]),
  release(['1.24.0', '2026-09-11', 'Analytics', 'Statistiques', 'See how your knowledge base grows.', 'Voyez votre base de connaissances grandir.'], [
    F('Analytics page', 'Page des statistiques', 'Notes by project, origin and read state.', 'Les notes par projet, origine et état de lecture.'),
    F('Reading progress', 'Progression de lecture', 'See how far readers got in a shared note.', 'Voyez jusqu\'où les lecteurs sont allés dans une note partagée.'),
    I('Charts in analytics', 'Graphiques des statistiques', 'Weekly activity drawn as a chart.', 'L\'activité hebdomadaire dessinée en graphique.'),
  ]),
  release(['1.24.1', '2026-09-15', 'Analytics fixes', 'Corrections des statistiques', 'Fixes for analytics.', 'Corrections pour les statistiques.'], [
    X('Unread card', 'Carte non lues', 'The "Unread" card counts unread notes only.', 'La carte « Non lues » ne compte que les notes non lues.'),
    X('Week boundaries', 'Limites de semaine', 'Activity is counted in your own time zone.', 'L\'activité est comptée dans votre fuseau horaire.'),
  ]),
  release(['0.3.0', '2026-09-18', 'iOS beta 3', 'Bêta iOS 3', 'Offline and sharing on iPhone.', 'Hors ligne et partage sur iPhone.'], [
    F('Offline on iPhone', 'Hors ligne sur iPhone', 'Notes stay available without a network.', 'Les notes restent disponibles sans réseau.'),
    F('Share sheet', 'Feuille de partage', 'Send text and links from other apps to Wexly.', 'Envoyez textes et liens depuis d\'autres applications vers Wexly.'),
    X('Dark status bar', 'Barre d\'état sombre', 'The status bar follows the dark theme.', 'La barre d\'état suit le thème sombre.'),
  ], IOS),
  release(['1.25.0', '2026-09-22', 'Help and feedback', 'Aide et avis', 'Talk to us from inside the app.', 'Parlez-nous depuis l\'application.'], [
    F('Feedback panel', 'Panneau d\'avis', 'Ask a question, report a problem or suggest an idea.', 'Posez une question, signalez un problème ou proposez une idée.'),
    F('Public roadmap', 'Feuille de route publique', 'See what we are building and vote for ideas.', 'Voyez ce que nous préparons et votez pour des idées.'),
    F('Screenshots in reports', 'Captures dans les signalements', 'Attach screenshots of the page to a report.', 'Joignez des captures de la page à un signalement.'),
    F('What\'s new', 'Nouveautés', 'The changelog is one click away in the panel.', 'Le journal des modifications est à un clic dans le panneau.'),
  ]),
  release(['1.25.1', '2026-09-25', 'Feedback fixes', 'Corrections du panneau d\'avis', 'Fixes for the feedback panel.', 'Corrections pour le panneau d\'avis.'], [
    X('Draft kept', 'Brouillon conservé', 'An unsent report is kept when you close the panel.', 'Un signalement non envoyé est conservé quand vous fermez le panneau.'),
    X('Reply badge', 'Pastille de réponse', 'The badge shows new replies from the team.', 'La pastille signale les nouvelles réponses de l\'équipe.'),
  ]),
  release(['1.25.2', '2026-09-29', 'Curation', 'Curation', 'Keep your knowledge base tidy.', 'Gardez votre base de connaissances en ordre.'], [
    F('Document types', 'Types de document', 'Mark notes as plan, decision, audit or report.', 'Marquez les notes comme plan, décision, audit ou rapport.'),
    F('Curation status', 'Statut de curation', 'Keep notes as reference, archive them or mark them obsolete.', 'Gardez une note comme référence, archivez-la ou marquez-la obsolète.'),
    I('Info panel', 'Panneau d\'informations', 'Type, status and tags in the note\'s info panel.', 'Type, statut et étiquettes dans le panneau d\'informations de la note.'),
  ]),
  release(['1.25.3', '2026-10-02', 'Import fixes', 'Corrections de l\'import', 'Fixes for file import.', 'Corrections pour l\'import de fichiers.'], [
    X('Front matter', 'En-tête YAML', 'Imported Markdown keeps its tags from the front matter.', 'Le Markdown importé garde les étiquettes de son en-tête.'),
    X('Duplicate imports', 'Imports en double', 'Dropping the same file twice asks before duplicating.', 'Déposer deux fois le même fichier demande confirmation avant de dupliquer.'),
    I('Import summary', 'Bilan d\'import', 'A toast lists how many files became notes.', 'Un message indique combien de fichiers sont devenus des notes.'),
  ]),
  release(['1.25.4', '2026-10-09', 'Performance', 'Performances', 'A faster start and a lighter app.', 'Un démarrage plus rapide et une application plus légère.'], [
    I('Faster start', 'Démarrage plus rapide', 'The workspace opens from the local copy before the network answers.', 'L\'espace de travail s\'ouvre depuis la copie locale avant la réponse du réseau.'),
    I('Smaller download', 'Téléchargement plus léger', 'Pages load only the code they need.', 'Les pages ne chargent que le code dont elles ont besoin.'),
    X('Memory on long sessions', 'Mémoire sur les longues sessions', 'Memory use stays flat after hours of editing.', 'La mémoire reste stable après des heures d\'édition.'),
  ]),
  release(['0.4.1', '2026-10-15', 'Mac fixes', 'Corrections pour Mac', 'A steadier Mac app.', 'Une application Mac plus stable.'], [
    X('Sign-in return', 'Retour de connexion', 'Returning from the browser always reaches the open window.', 'Le retour depuis le navigateur atteint toujours la fenêtre ouverte.'),
    X('Full-screen toolbar', 'Barre d\'outils en plein écran', 'The toolbar stays in place in full screen.', 'La barre d\'outils reste en place en plein écran.'),
    I('Lower battery use', 'Moins de batterie', 'The app wakes less often when it sits in the background.', 'L\'application se réveille moins souvent en arrière-plan.'),
  ], DESKTOP),
  release(['1.25.5', '2026-10-20', 'Sharing polish', 'Finitions du partage', 'Small improvements to sharing.', 'De petites améliorations du partage.'], [
    I('Share dialog', 'Dialogue de partage', 'Current members are listed with their access.', 'Les membres actuels sont listés avec leur accès.'),
    X('Invitation links', 'Liens d\'invitation', 'An invitation opened while signed in as someone else offers to switch.', 'Une invitation ouverte sous un autre compte propose de changer de compte.'),
    X('Shared folder counts', 'Compteurs des dossiers partagés', 'Folder counts include notes shared later.', 'Les compteurs des dossiers incluent les notes partagées ensuite.'),
  ]),
  release(['1.25.6', '2026-10-27', 'Editor polish', 'Finitions de l\'éditeur', 'Details that make writing smoother.', 'Des détails qui rendent l\'écriture plus fluide.'], [
    I('Format bar', 'Barre de format', '⌘⇧Y shows or hides the format bar.', '⌘⇧Y affiche ou masque la barre de format.'),
    X('Headings with line breaks', 'Titres avec retour à la ligne', 'A line break in a heading is kept as a space.', 'Un retour à la ligne dans un titre est gardé comme une espace.'),
    X('Links with spaces', 'Liens avec espaces', 'Links whose address has spaces survive saving.', 'Les liens dont l\'adresse contient des espaces survivent à l\'enregistrement.'),
  ]),
  release(['1.25.7', '2026-11-03', 'Voice polish', 'Finitions des notes vocales', 'Improvements for voice notes.', 'Des améliorations pour les notes vocales.'], [
    I('Awaiting credit', 'En attente de crédit', 'Recordings beyond your quota are kept and transcribed later.', 'Les enregistrements au-delà du quota sont gardés et transcrits plus tard.'),
    X('Offline recordings', 'Enregistrements hors ligne', 'A recording stopped offline is uploaded once you are back online.', 'Un enregistrement arrêté hors ligne est envoyé dès le retour en ligne.'),
    X('Duration display', 'Affichage de la durée', 'Durations never read "1m 60s".', 'Les durées n\'affichent plus jamais « 1 min 60 s ».'),
  ]),
  release(['1.25.8', '2026-11-10', 'Documentation', 'Documentation', 'A complete user guide.', 'Un guide d\'utilisation complet.'], [
    I('New documentation', 'Nouvelle documentation', 'Every feature explained, with pictures, in English and French.', 'Chaque fonctionnalité expliquée, avec des images, en français et en anglais.'),
    X('Help menu', 'Menu Aide', 'Help › Documentation opens the guide in the app.', 'Aide › Documentation ouvre le guide dans l\'application.'),
    X('Keyboard table', 'Tableau des raccourcis', 'The shortcut list matches the real key bindings.', 'La liste des raccourcis correspond aux vrais raccourcis.'),
  ]),
  release(['1.25.9', '2026-11-19', 'Steadier every day', 'Plus stable chaque jour', 'Fixes and refinements across the app.', 'Des corrections et des finitions dans toute l\'application.'], [
    I('Toasts', 'Messages', 'Messages stack neatly and can be dismissed.', 'Les messages s\'empilent proprement et peuvent être fermés.'),
    X('Trash actions', 'Actions de la corbeille', 'Notes in the trash offer restore and delete for good.', 'Les notes de la corbeille proposent de restaurer ou de supprimer définitivement.'),
    X('Moving notes', 'Déplacer des notes', 'Moved notes no longer reappear in their old folder.', 'Les notes déplacées ne réapparaissent plus dans leur ancien dossier.'),
  ]),
];

/** The public release history, newest first. */
export const CHANGELOG_VERSIONS: readonly ChangelogVersion[] = [...HISTORY].reverse();

/** Work on the platform behind the scenes, shown to platform administrators only, by version number. */
export const CHANGELOG_INTERNAL_ENTRIES: Readonly<Record<string, readonly ChangelogItem[]>> = {
  '1.25.9': [
    N('Outbox metrics', 'Métriques de la file d\'envoi', 'Push batches report their size and duration.', 'Les lots envoyés indiquent leur taille et leur durée.'),
    N('Error grouping', 'Regroupement des erreurs', 'Front-end errors are grouped by release.', 'Les erreurs du front sont groupées par version.'),
    N('Testbed faults', 'Pannes simulées', 'The test servers can answer slowly on demand.', 'Les serveurs de test peuvent répondre lentement sur demande.'),
  ],
  '1.25.8': [
    N('Docs pictures pipeline', 'Chaîne des images de la doc', 'Documentation pictures are drawn and converted at build time.', 'Les images de la documentation sont dessinées et converties à la compilation.'),
    N('Key catalogue check', 'Contrôle du catalogue de clés', 'The build fails when a translation key is missing.', 'La compilation échoue quand une clé de traduction manque.'),
  ],
  '1.25.6': [
    N('Markdown corpus', 'Corpus Markdown', 'The round-trip tests run over the full CommonMark examples.', 'Les tests d\'aller-retour passent sur tous les exemples CommonMark.'),
    N('Editor state per note', 'État d\'éditeur par note', 'Each note gets a fresh editor state.', 'Chaque note reçoit un état d\'éditeur neuf.'),
    N('Schema review', 'Revue du schéma', 'Editor node names were aligned with the Markdown writer.', 'Les noms des nœuds de l\'éditeur ont été alignés sur l\'écriture Markdown.'),
  ],
  '1.25.4': [
    N('Lazy routes', 'Routes différées', 'Public pages load in their own chunks.', 'Les pages publiques se chargent dans leurs propres morceaux.'),
    N('First-screen budget', 'Budget du premier écran', 'A benchmark prints the size of the first screen.', 'Un banc d\'essai affiche la taille du premier écran.'),
    N('Local database indexes', 'Index de la base locale', 'Indexes on user and update time.', 'Des index sur l\'utilisateur et la date de mise à jour.'),
  ],
  '1.25.2': [
    N('Curation fields', 'Champs de curation', 'Notes carry a document type and a curation status.', 'Les notes portent un type de document et un statut de curation.'),
    N('Curation prototypes', 'Prototypes de curation', 'Two prototype pages to test the curation ideas.', 'Deux pages prototypes pour tester les idées de curation.'),
    N('Backfill job', 'Tâche de rattrapage', 'Existing notes got the default status.', 'Les notes existantes ont reçu le statut par défaut.'),
  ],
  '1.25.0': [
    N('Feedback service double', 'Double du service d\'avis', 'A local stand-in of the feedback service for tests.', 'Un substitut local du service d\'avis pour les tests.'),
    N('Log masking', 'Masquage des journaux', 'Technical logs in reports hide emails and tokens.', 'Les journaux techniques des signalements masquent e-mails et jetons.'),
    N('Widget styles', 'Styles du panneau', 'The panel\'s styles are isolated from the app.', 'Les styles du panneau sont isolés de l\'application.'),
  ],
  '1.23.0': [
    N('Account roster', 'Liste des comptes', 'The browser back end keeps up to five accounts per browser.', 'Le serveur du navigateur garde jusqu\'à cinq comptes par navigateur.'),
    N('Cross-tab refresh', 'Rafraîchissement entre onglets', 'Token refreshes are shared between tabs and checked.', 'Les rafraîchissements de jeton sont partagés entre onglets et vérifiés.'),
    N('Session metrics', 'Métriques de session', 'Sign-in durations are measured per edition.', 'Les durées de connexion sont mesurées par édition.'),
  ],
  '1.22.0': [
    N('Service worker', 'Service worker', 'App files and recent answers are cached; sign-in answers never are.', 'Les fichiers et les réponses récentes sont mis en cache ; jamais les réponses de connexion.'),
    N('Outbox table', 'Table de la file d\'envoi', 'Local changes queue in a SQLite table.', 'Les modifications locales attendent dans une table SQLite.'),
    N('Watermark pulls', 'Récupération par repère', 'Pulls resume from the last change seen.', 'Les récupérations reprennent au dernier changement vu.'),
  ],
  '1.20.0': [
    N('Client registry', 'Registre des clients', 'OAuth clients are registered with their redirect addresses.', 'Les clients OAuth sont enregistrés avec leurs adresses de retour.'),
    N('Consent audit', 'Audit du consentement', 'Every grant and revocation is logged.', 'Chaque autorisation et révocation est journalisée.'),
    N('Token introspection', 'Introspection des jetons', 'The API checks OAuth tokens against the identity platform.', 'L\'API vérifie les jetons OAuth auprès de la plateforme d\'identité.'),
  ],
  '1.19.0': [
    N('Tool server deploy', 'Déploiement du serveur d\'outils', 'The MCP server runs beside the API.', 'Le serveur MCP tourne à côté de l\'API.'),
    N('Agent rate limits', 'Limites pour les agents', 'Agents get their own request budget.', 'Les agents ont leur propre budget de requêtes.'),
    N('Provenance fields', 'Champs de provenance', 'Notes record who or what created them.', 'Les notes enregistrent qui ou quoi les a créées.'),
  ],
  '1.16.0': [
    N('Transcription queue', 'File de transcription', 'Jobs are queued and polled until done.', 'Les tâches sont mises en file et suivies jusqu\'à leur fin.'),
    N('Diarization model', 'Modèle de séparation des voix', 'A new model separates speakers.', 'Un nouveau modèle sépare les intervenants.'),
    N('Quota ledger', 'Registre des quotas', 'Minutes used are counted per month.', 'Les minutes utilisées sont comptées par mois.'),
  ],
  '1.13.0': [
    N('Diagram sandbox', 'Bac à sable des diagrammes', 'Diagrams render in strict security mode.', 'Les diagrammes sont rendus en mode de sécurité strict.'),
    N('Renderer chunk', 'Morceau du moteur de rendu', 'The diagram engine loads only when needed.', 'Le moteur de diagrammes ne se charge qu\'au besoin.'),
    N('Diagram cache', 'Cache des diagrammes', 'Rendered diagrams are cached by their source.', 'Les diagrammes rendus sont mis en cache selon leur source.'),
  ],
  '1.9.0': [
    N('Permission matrix', 'Matrice des permissions', 'Role rights live in one table on the service.', 'Les droits des rôles vivent dans une seule table du service.'),
    N('Access checks', 'Contrôles d\'accès', 'Every project endpoint checks the member\'s role.', 'Chaque point d\'accès de projet vérifie le rôle du membre.'),
    N('Migration of shares', 'Migration des partages', 'Older note shares were moved to the new model.', 'Les anciens partages de notes ont été migrés vers le nouveau modèle.'),
  ],
  '1.6.0': [
    N('Revision storage', 'Stockage des révisions', 'Revisions are stored as compressed snapshots.', 'Les révisions sont stockées en instantanés compressés.'),
    N('Retention job', 'Tâche de rétention', 'Old revisions are thinned out by day.', 'Les anciennes révisions sont espacées par jour.'),
    N('Diff engine', 'Moteur de différences', 'Comparison runs on a text diff library.', 'La comparaison s\'appuie sur une bibliothèque de différences de texte.'),
  ],
  '1.0.0': [
    N('Infrastructure', 'Infrastructure', 'Service, identity platform and database in production.', 'Service, plateforme d\'identité et base de données en production.'),
    N('Monitoring', 'Supervision', 'Health checks and alerts for every service.', 'Contrôles de santé et alertes pour chaque service.'),
    N('Backups', 'Sauvegardes', 'Nightly database backups with restore drills.', 'Sauvegardes nocturnes de la base avec exercices de restauration.'),
  ],
};

/** Releases of the platform alone, for administrators. */
export const CHANGELOG_INTERNAL_RELEASES: readonly ChangelogVersion[] = [
  release(
    ['1.5.0', '2026-04-14', 'Platform groundwork', 'Fondations de la plateforme', 'Work behind the scenes before version history.', 'Des travaux en coulisses avant l\'historique des versions.'],
    [
      N('Event log', 'Journal des événements', 'Note changes are written to an event log.', 'Les modifications de notes sont écrites dans un journal d\'événements.'),
      N('Background workers', 'Tâches de fond', 'A worker pool runs exports and cleanups.', 'Un groupe de tâches exécute exports et nettoyages.'),
      N('Database upgrade', 'Mise à niveau de la base', 'The database moved to a larger instance.', 'La base de données est passée sur une instance plus grande.'),
      N('Staging environment', 'Environnement de préproduction', 'A full copy of production for tests.', 'Une copie complète de la production pour les tests.'),
      N('Release pipeline', 'Chaîne de publication', 'Each merge builds, tests and publishes a release.', 'Chaque fusion compile, teste et publie une version.'),
      N('Feature flags', 'Drapeaux de fonctionnalités', 'New features can be turned on per account.', 'Les nouvelles fonctionnalités s\'activent par compte.'),
      N('Load tests', 'Tests de charge', 'The API was tested at ten times today\'s traffic.', 'L\'API a été testée à dix fois le trafic actuel.'),
      N('Error budget', 'Budget d\'erreurs', 'Service targets were agreed for availability.', 'Des objectifs de disponibilité ont été fixés.'),
      N('Secrets rotation', 'Rotation des secrets', 'Service keys rotate automatically.', 'Les clés des services changent automatiquement.'),
      N('Access review', 'Revue des accès', 'Team access to production was reviewed.', 'Les accès de l\'équipe à la production ont été revus.'),
    ],
    { adminOnly: true },
  ),
];
