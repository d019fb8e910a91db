import type { NoteSummary } from '../../stores/records';
import type { SearchField } from './search-text';

/** Every field but `q` is optional; empty ones are not sent. */
export interface SearchRequest {
  q: string;
  scope?: string;
  limit?: number;
  offset?: number;
  includeTrashed?: boolean;
  projectId?: string;
  folderId?: string;
  docType?: string;
  tag?: string;
  priority?: string;
  curationStatus?: string;
  origin?: string;
  readState?: string;
}

export interface SearchSnippet {
  field: SearchField;
  /** Matches stand between « and ». */
  text: string;
}

export interface NoteSearchResult extends Omit<NoteSummary, 'editSource'> {
  editSource?: string | null;
  folderName?: string | null;
  score?: number;
  matchedFields?: SearchField[];
  snippets?: SearchSnippet[];
}

export type SearchSource = 'server' | 'local';

export interface SearchResponse {
  results: NoteSearchResult[];
  total: number;
  /** `total` is exact. */
  totalKnown: boolean;
  source: SearchSource;
  /** Local answers only cover the notes held on this device. */
  partial: boolean;
}

export type SearchStatus = 'idle' | 'loading' | 'ready' | 'error';

export interface SearchState {
  status: SearchStatus;
  query: string;
  results: NoteSearchResult[];
  total: number;
  totalKnown: boolean;
  source: SearchSource | null;
  partial: boolean;
}

export function idleState(query = ''): SearchState {
  return { status: 'idle', query, results: [], total: 0, totalKnown: false, source: null, partial: false };
}
