import type { Project, ProjectRole } from '../../stores/records';

/** What a member may do inside one project, as the client decides it. */
export interface ProjectFlags {
  readonly canReadNotes: boolean;
  readonly canCreateNotes: boolean;
  readonly canEditNotes: boolean;
  readonly canDeleteNotes: boolean;
  readonly canPermanentlyDelete: boolean;
  readonly canCreateFolders: boolean;
  readonly canEditFolders: boolean;
  readonly canDeleteFolders: boolean;
  readonly canManageShares: boolean;
  readonly canEditSettings: boolean;
  readonly canManageRoles: boolean;
}

export const ALL_PERMISSIONS: ProjectFlags = Object.freeze({
  canReadNotes: true,
  canCreateNotes: true,
  canEditNotes: true,
  canDeleteNotes: true,
  canPermanentlyDelete: true,
  canCreateFolders: true,
  canEditFolders: true,
  canDeleteFolders: true,
  canManageShares: true,
  canEditSettings: true,
  canManageRoles: true,
});

const NONE: ProjectFlags = Object.freeze(
  Object.fromEntries(Object.keys(ALL_PERMISSIONS).map((k) => [k, false])) as unknown as ProjectFlags,
);

export const ROLE_DEFAULTS: Readonly<Record<ProjectRole, ProjectFlags>> = Object.freeze({
  admin: ALL_PERMISSIONS,
  editor: Object.freeze({
    ...NONE,
    canReadNotes: true,
    canCreateNotes: true,
    canEditNotes: true,
    canDeleteNotes: true,
    canCreateFolders: true,
    canEditFolders: true,
  }),
  viewer: Object.freeze({ ...NONE, canReadNotes: true }),
});

type Membership = Pick<Project, 'permission' | 'role'>;

/** The user owns a project when the service names no permission for it, or names "owner". */
export function ownsProject(project: Membership): boolean {
  return !project.permission || project.permission === 'owner';
}

/** Owners hold every flag; members hold their role's defaults, a missing or unknown role counting as viewer. */
export function effectiveFlags(project: Membership | null | undefined): ProjectFlags {
  if (!project) return ALL_PERMISSIONS;
  if (ownsProject(project)) return ALL_PERMISSIONS;
  const role = project.role as string | undefined;
  return role === 'admin' || role === 'editor' || role === 'viewer' ? ROLE_DEFAULTS[role] : ROLE_DEFAULTS.viewer;
}

/** The role a shared project's badge names. */
export function sharedRoleOf(project: Membership): string {
  return project.role || 'viewer';
}

export const PROJECT_COLORS: readonly { readonly name: string; readonly value: string | null; readonly label: string }[] = [
  { name: 'default', value: null, label: 'default' },
  { name: 'terracotta', value: '#D4634A', label: 'terracotta' },
  { name: 'ocean', value: '#3A7CA5', label: 'ocean' },
  { name: 'sage', value: '#5B8A72', label: 'sage' },
  { name: 'amber', value: '#C4882B', label: 'amber' },
  { name: 'lavender', value: '#7C6DAF', label: 'lavender' },
  { name: 'rose', value: '#C2556F', label: 'rose' },
  { name: 'graphite', value: '#6B6B6B', label: 'graphite' },
];

const PRIMARY = 'hsl(var(--primary))';

/** The CSS colour of a project colour name; empty, "default" and unknown names show the theme's primary. */
export function projectColor(name: string | null | undefined): string {
  return PROJECT_COLORS.find((c) => c.name === name)?.value ?? PRIMARY;
}

export const PROJECT_TEMPLATES: readonly { readonly value: string; readonly key: string }[] = [
  { value: 'empty', key: 'app.createProject.templateEmpty' },
  { value: 'software', key: 'app.createProject.templateSoftware' },
  { value: 'engineering', key: 'app.createProject.templateEngineering' },
  { value: 'business', key: 'app.createProject.templateBusiness' },
  { value: 'personal', key: 'app.createProject.templatePersonal' },
  { value: 'iot', key: 'app.createProject.templateIot' },
];
