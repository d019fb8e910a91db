import { FEEDBACK_BASE_URL_VALUE } from '../../../config/build-settings';

/** A picture under /docs/; `light` when it has a variant for the light theme. */
export interface DocPicture {
  name: string;
  alt: string;
  light?: boolean;
}

export interface DocBlock {
  /** Heading key under the section's dictionary group; its description is the key + "Desc". None for fixed content. */
  key?: string;
  /** The block's text is the key itself (no heading). */
  plain?: boolean;
  pictures?: DocPicture[];
  /** A piece of fixed content shown after the block. */
  after?: 'markdown-sample' | 'role-table' | 'agent-config' | 'remote-server' | 'tool-table' | 'diagrams' | 'roadmap-link';
}

export type DocIcon = 'rocket' | 'pen' | 'mic' | 'folder' | 'clock' | 'users' | 'palette' | 'wifi' | 'refresh' | 'phone' | 'chat' | 'plug' | 'chart' | 'keyboard';

export interface DocSection {
  id: string;
  key: string;
  icon: DocIcon;
  blocks: DocBlock[];
}

const pic = (name: string, alt: string, light = false): DocPicture => ({ name, alt, light });

export const DOC_SECTIONS: readonly DocSection[] = [
  {
    id: 'getting-started',
    key: 'gettingStarted',
    icon: 'rocket',
    blocks: [
      { key: 'whatIsWexly' },
      { key: 'creatingAccount', pictures: [pic('signup', 'Sign-up page')] },
      { key: 'firstNote', pictures: [pic('workspace', 'The Wexly workspace'), pic('editor', 'The editor', true)] },
    ],
  },
  {
    id: 'writing',
    key: 'writing',
    icon: 'pen',
    blocks: [
      { key: 'markdown', after: 'markdown-sample' },
      { key: 'richText', pictures: [pic('code-blocks', 'Code blocks', true)] },
      { key: 'focusMode', pictures: [pic('focus-mode', 'Focus mode', true)] },
      { key: 'shortcuts' },
    ],
  },
  {
    id: 'voice-notes',
    key: 'voiceNotesDoc',
    icon: 'mic',
    blocks: [
      { key: 'intro', plain: true },
      ...[
        'noteMode',
        'pause',
        'meetingMode',
        'participantsBeforehand',
        'speakerAttribution',
        'speakerMerge',
        'speakerFilter',
        'transcriptFormat',
        'language',
        'privacy',
        'quota',
        'awaitingCredit',
        'interrupted',
      ].map((key) => ({ key })),
    ],
  },
  {
    id: 'organization',
    key: 'organization',
    icon: 'folder',
    blocks: [
      { key: 'projects', pictures: [pic('projects', 'Projects in the sidebar')] },
      { key: 'folders' },
      { key: 'pinning' },
      { key: 'search', pictures: [pic('search', 'Search results')] },
      { key: 'inbox' },
      { key: 'journal' },
      { key: 'quickFilters' },
    ],
  },
  {
    id: 'version-history',
    key: 'versionHistory',
    icon: 'clock',
    blocks: [
      { key: 'autoTracking', pictures: [pic('version-history', 'Version history', true)] },
      { key: 'browseRevisions' },
      { key: 'restoreVersions' },
      { key: 'editAttribution' },
    ],
  },
  {
    id: 'sharing',
    key: 'sharing',
    icon: 'users',
    blocks: [
      { key: 'teamSharing' },
      { key: 'externalSharing' },
      {
        key: 'permissions',
        pictures: [pic('team-permissions', 'Team permissions', true), pic('shared-with-me', 'Shared with me', true), pic('viewer-access', 'Viewer access', true)],
      },
      { key: 'projectSharing' },
      { key: 'rbac' },
      { key: 'roleManagement' },
      { key: 'exportPdf', after: 'role-table' },
    ],
  },
  {
    id: 'personalization',
    key: 'personalization',
    icon: 'palette',
    blocks: [{ key: 'themes', pictures: [pic('preferences', 'Preferences', true)] }, { key: 'accentColors' }, { key: 'fontAndWidth' }],
  },
  {
    id: 'offline',
    key: 'offline',
    icon: 'wifi',
    blocks: [
      { key: 'worksOffline' },
      { key: 'aiCaveat' },
      { key: 'reconnect' },
      { key: 'nativeSignInTitle' },
      { key: 'sessionEndedTitle' },
      { key: 'macUpdaterTitle' },
    ],
  },
  { id: 'sync', key: 'sync', icon: 'refresh', blocks: [{ key: 'multiDevice' }, { key: 'simultaneousEdits' }, { key: 'privacy' }] },
  { id: 'ios-install', key: 'iosInstall', icon: 'phone', blocks: [{ key: 'status' }, { key: 'notify' }, { key: 'requirements' }] },
  {
    id: 'feedback',
    key: 'feedback',
    icon: 'chat',
    blocks: [{ key: 'overview' }, { key: 'suggestIdea' }, { key: 'roadmap', after: 'roadmap-link' }, { key: 'whatsNew' }],
  },
  {
    id: 'api',
    key: 'api',
    icon: 'plug',
    blocks: [
      { key: 'pats' },
      { key: 'mcpServer' },
      { key: 'claudeSetup', after: 'agent-config' },
      { after: 'remote-server' },
      { key: 'availableTools', after: 'tool-table' },
      { key: 'tokenScopes' },
      { key: 'oauth' },
    ],
  },
  {
    id: 'charts',
    key: 'charts',
    icon: 'chart',
    blocks: [
      { key: 'intro', plain: true },
      { key: 'supportedTypes' },
      { key: 'howToCreate', after: 'diagrams' },
      { key: 'customTheme' },
      { key: 'darkLightMode' },
    ],
  },
  { id: 'keyboard-shortcuts', key: 'keyboardRef', icon: 'keyboard', blocks: [] },
];

/** The description key of a block: "Desc" after the heading, except the offline titles ("…Title" → "…Desc"). */
export function descKey(key: string): string {
  return key.endsWith('Title') ? `${key.slice(0, -'Title'.length)}Desc` : `${key}Desc`;
}

export interface KeyRow {
  keys: string;
  /** An action key under docs.keyboardRef, or a fixed action. */
  action?: string;
  fixed?: { en: string; fr: string };
}

export const KEYBOARD_ROWS: readonly KeyRow[] = [
  { keys: '⌘ N', action: 'newNote' },
  { keys: '⌘ K', action: 'commandPalette' },
  { keys: '⌘ ⇧ F', action: 'focusMode' },
  { keys: '⌘ \\', action: 'togglePanels' },
  { keys: '⌘ ,', action: 'preferences' },
  { keys: '⌘ F', action: 'search' },
  { keys: '/', action: 'slashCommands' },
  { keys: '⌘ B', action: 'bold' },
  { keys: '⌘ I', action: 'italic' },
  { keys: '⌘ ⇧ X', action: 'strikethrough' },
  { keys: '⌘ E', action: 'code' },
  { keys: '⌘ L', action: 'link' },
  { keys: '⌘ ⇧ H', fixed: { en: 'Version history', fr: 'Historique des versions' } },
  { keys: '⌘ ⇧ Y', fixed: { en: 'Toggle format bar', fr: 'Afficher ou masquer la barre de format' } },
];

export const ROLE_ROWS = [
  'permReadNotes',
  'permCreateNotes',
  'permEditNotes',
  'permDeleteNotes',
  'permPermanentlyDelete',
  'permCreateFolders',
  'permEditFolders',
  'permDeleteFolders',
  'permManageSharing',
  'permEditSettings',
  'permManageRoles',
] as const;

const EDITOR_RIGHTS = new Set(['permReadNotes', 'permCreateNotes', 'permEditNotes', 'permDeleteNotes', 'permCreateFolders', 'permEditFolders']);

/** Whether a role has a permission by default. */
export function roleHas(role: 'owner' | 'editor' | 'viewer', permission: string): boolean {
  if (role === 'owner') return true;
  if (role === 'editor') return EDITOR_RIGHTS.has(permission);
  return permission === 'permReadNotes';
}

export interface ToolRow {
  name: string;
  /** A description key under docs.api, or a fixed description. */
  key?: string;
  fixed?: { en: string; fr: string };
}

export const TOOL_ROWS: readonly ToolRow[] = [
  { name: 'search_notes', key: 'toolSearchNotes' },
  { name: 'read_note', key: 'toolReadNote' },
  { name: 'create_note', key: 'toolCreateNote' },
  { name: 'update_note', key: 'toolUpdateNote' },
  { name: 'list_notes', key: 'toolListNotes' },
  { name: 'delete_note', key: 'toolDeleteNote' },
  { name: 'list_projects', key: 'toolListProjects' },
  { name: 'create_project', key: 'toolCreateProject' },
  { name: 'create_folder', key: 'toolCreateFolder' },
  { name: 'sync_markdown', key: 'toolSyncMarkdown' },
  { name: 'get_project_context', key: 'toolGetProjectContext' },
  { name: 'list_inbox', fixed: { en: 'List unread notes and notes requiring action.', fr: 'Lister les notes non lues et celles qui demandent une action.' } },
  { name: 'update_read_state', fixed: { en: 'Mark a note as unread, skimmed, or read.', fr: 'Marquer une note comme non lue, survolée ou lue.' } },
];

export const MARKDOWN_SAMPLE = `# Heading 1
## Heading 2

**Bold**, *italic* and ~~strikethrough~~

- A list item
- [ ] A task to do

\`\`\`ts
const greeting = 'Hello, Wexly';
\`\`\``;

export const DIAGRAM_SAMPLES: readonly { key: string; code: string }[] = [
  {
    key: 'examplePie',
    code: `pie title Team budget
  "Product" : 45
  "Marketing" : 25
  "Support" : 20
  "Tools" : 10`,
  },
  {
    key: 'exampleBar',
    code: `xychart-beta
  title "Notes created per month"
  x-axis [Jan, Feb, Mar, Apr, May, Jun]
  y-axis "Notes" 0 --> 120
  bar [34, 48, 61, 72, 90, 108]`,
  },
  {
    key: 'exampleFlowchart',
    code: `flowchart LR
  A[Idea] --> B{Worth pursuing?}
  B -- Yes --> C[Write the plan]
  B -- No --> D[Archive]`,
  },
  {
    key: 'exampleGantt',
    code: `gantt
  title Launch plan
  dateFormat YYYY-MM-DD
  section Build
  Feature scope :a1, 2026-09-01, 14d
  section Beta
  Early users   :a2, after a1, 21d
  section Launch
  Public release :a3, after a2, 7d`,
  },
  {
    key: 'exampleMindmap',
    code: `mindmap
  root((Wexly))
    Write
      Markdown
      Focus mode
    Organize
      Projects
      Search
    Share
      Teams
      Roles`,
  },
];

/** Texts of the remote tool server block and the client notes, in both languages. */
export const REMOTE_TEXT = {
  en: {
    title: 'Remote MCP server',
    intro:
      'Wexly also runs an MCP server on the service itself, so an assistant can connect over the network without installing anything. It uses the streamable HTTP transport.',
    endpointLabel: 'Endpoint',
    auth: 'Sign in with OAuth — a consent screen lets you limit the connection to some projects — or send a personal access token as a bearer token.',
    methods: 'Requests are sent with POST, streamed events are read with GET, and DELETE ends the session.',
    scopes: 'The connection has the same scopes as tokens and offers all 13 tools listed below.',
    clientsTitle: 'Connecting an assistant',
    clients: [
      { name: 'Claude Desktop', steps: 'Settings › Connectors › Add custom connector, paste the endpoint, then approve the access on the Wexly consent screen.' },
      { name: 'ChatGPT', steps: 'Settings › Connectors › Create, choose OAuth, paste the endpoint and sign in to Wexly when asked.' },
      { name: 'Cursor', steps: 'Add the configuration below to .cursor/mcp.json with your personal token, then reload the window.' },
    ],
  },
  fr: {
    title: 'Serveur MCP distant',
    intro:
      "Wexly fait aussi tourner un serveur MCP sur le service lui-même : un assistant s'y connecte par le réseau, sans rien installer. Il utilise le transport HTTP en flux (streamable HTTP).",
    endpointLabel: 'Adresse',
    auth: "Connectez-vous par OAuth — un écran de consentement permet de limiter la connexion à certains projets — ou envoyez un jeton d'accès personnel comme jeton « bearer ».",
    methods: 'Les requêtes partent en POST, les événements en flux se lisent en GET, et DELETE met fin à la session.',
    scopes: 'La connexion a les mêmes portées que les jetons et donne accès aux 13 outils ci-dessous.',
    clientsTitle: 'Connecter un assistant',
    clients: [
      { name: 'Claude Desktop', steps: "Réglages › Connecteurs › Ajouter un connecteur personnalisé, collez l'adresse, puis autorisez l'accès sur l'écran de consentement de Wexly." },
      { name: 'ChatGPT', steps: "Réglages › Connecteurs › Créer, choisissez OAuth, collez l'adresse et connectez-vous à Wexly quand c'est demandé." },
      { name: 'Cursor', steps: 'Ajoutez la configuration ci-dessous à .cursor/mcp.json avec votre jeton personnel, puis rechargez la fenêtre.' },
    ],
  },
} as const;

/** The feedback service's public roadmap board, at the configured feedback address. */
export const ROADMAP_URL = `${FEEDBACK_BASE_URL_VALUE.replace(/\/+$/, '')}/board/wexly`;
