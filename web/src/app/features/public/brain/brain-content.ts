export const BRAIN_SECTIONS = [
  { id: 'overview', title: 'Overview' },
  { id: 'mcp-tools', title: 'MCP Tools' },
  { id: 'agent-skills', title: 'Agent Skills' },
  { id: 'metadata', title: 'Note Metadata' },
  { id: 'compiled-truth', title: 'Compiled Truth' },
  { id: 'cross-links', title: 'Cross-System Links' },
  { id: 'analytics', title: 'Analytics Dashboard' },
  { id: 'frontmatter', title: 'Frontmatter Convention' },
] as const;

export const BRAIN_TOOLS: readonly { name: string; description: string; params: string }[] = [
  { name: 'search_notes', description: 'Full-text search over titles, content and tags.', params: 'query, projectId?, limit?' },
  { name: 'read_note', description: 'Read one note with its content and metadata.', params: 'noteId' },
  { name: 'create_note', description: 'Create a note in a project or folder.', params: 'title, content, projectId?, folderId?, tags?' },
  { name: 'update_note', description: 'Change the title, content, tags or metadata of a note.', params: 'noteId, title?, content?, tags?' },
  { name: 'list_notes', description: 'List the notes of a project or folder, newest first.', params: 'projectId?, folderId?, limit?' },
  { name: 'delete_note', description: 'Move a note to the trash.', params: 'noteId' },
  { name: 'list_projects', description: 'List projects with their folders.', params: '—' },
  { name: 'create_project', description: 'Create a project.', params: 'name, color?' },
  { name: 'create_folder', description: 'Create a folder in a project.', params: 'projectId, name, parentId?' },
  { name: 'sync_markdown', description: 'Create or update notes from Markdown files, matched by path.', params: 'projectId, files[{path, content}]' },
  { name: 'get_project_context', description: 'Overview of a project: folders, recent notes, living documents.', params: 'projectId' },
  { name: 'list_inbox', description: 'List unread notes and notes requiring action.', params: 'limit?' },
  { name: 'update_read_state', description: 'Mark a note as unread, skimmed, or read.', params: 'noteId, readState' },
];
