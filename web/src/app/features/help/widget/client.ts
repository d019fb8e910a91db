// The feedback service's public API for one project.
import type { WidgetSettings } from './appearance';

export type TicketStatus = 'open' | 'planned' | 'in-progress' | 'completed' | 'closed';
export type TicketKind = 'bug' | 'feature' | 'improvement' | 'question';

export interface TicketComment {
  id: string;
  ticketId: string;
  authorName?: string | null;
  authorEmail?: string | null;
  authorAvatarUrl?: string | null;
  content: string;
  isOfficial: boolean;
  createdAt: string;
}

export interface FeedbackTicket {
  id: string;
  title: string;
  description?: string | null;
  status: TicketStatus;
  type: TicketKind;
  upvoteCount: number;
  comments?: TicketComment[];
}

export interface RoadmapBoard {
  underReview: FeedbackTicket[];
  planned: FeedbackTicket[];
  inProgress: FeedbackTicket[];
  shipped: FeedbackTicket[];
}

export interface WidgetChangelogEntry {
  id: string;
  title: string;
  description?: string | null;
  category: 'new' | 'improved' | 'fixed';
  createdAt: string;
}

export class QuillboxApiError extends Error {
  constructor(
    readonly status: number,
    readonly url: string,
    message: string,
  ) {
    super(message);
    this.name = 'QuillboxApiError';
  }
}

type Query = Record<string, string | number | null | undefined>;

export class QuillboxClient {
  private readonly base: string;

  constructor(
    baseUrl: string,
    project: string,
    private readonly getCsrfToken?: () => string | null | undefined,
    private readonly fetchFn: typeof fetch = (...a) => fetch(...a),
    private readonly pageOrigin: string = globalThis.location?.origin ?? '',
  ) {
    this.base = `${baseUrl.replace(/\/+$/, '')}/api/public/${encodeURIComponent(project)}`;
  }

  async request<T>(method: string, path: string, options: { query?: Query; json?: unknown; form?: FormData; headers?: Record<string, string> } = {}): Promise<T> {
    const url = new URL(this.base + path);
    for (const [k, v] of Object.entries(options.query ?? {})) if (v !== null && v !== undefined && v !== '') url.searchParams.set(k, String(v));
    const headers: Record<string, string> = { Accept: 'application/json', ...options.headers };
    let body: BodyInit | undefined;
    if (options.json !== undefined) {
      headers['Content-Type'] = 'application/json';
      body = JSON.stringify(options.json);
    } else if (options.form) {
      body = options.form;
    }
    const sameOrigin = url.origin === this.pageOrigin;
    if (sameOrigin && !['GET', 'HEAD', 'OPTIONS'].includes(method)) {
      const token = this.getCsrfToken?.();
      if (token) headers['X-CSRF-Token'] = token;
    }
    const res = await this.fetchFn(url.toString(), { method, headers, body, credentials: sameOrigin ? 'same-origin' : 'omit', mode: 'cors' });
    if (!res.ok) {
      let message = `Request failed with status ${res.status}`;
      try {
        const data = (await res.json()) as { statusMessage?: unknown; message?: unknown };
        if (typeof data?.statusMessage === 'string' && data.statusMessage) message = data.statusMessage;
        else if (typeof data?.message === 'string' && data.message) message = data.message;
      } catch {
        // No JSON body: the status says it.
      }
      throw new QuillboxApiError(res.status, url.toString(), message);
    }
    if (res.status === 204) return undefined as T;
    return (await res.json()) as T;
  }

  getSettings() {
    return this.request<WidgetSettings>('GET', '/settings');
  }

  listTickets(query: { search?: string; type?: string; status?: string; sort?: string; page?: number; limit?: number }) {
    return this.request<{ data: FeedbackTicket[] }>('GET', '/tickets', { query });
  }

  listRoadmap() {
    return this.request<RoadmapBoard>('GET', '/roadmap');
  }

  getTicket(id: string) {
    return this.request<FeedbackTicket>('GET', `/tickets/${encodeURIComponent(id)}`);
  }

  createTicket(body: Record<string, unknown>) {
    return this.request<{ id: string; title: string; attachmentToken?: string | null }>('POST', '/tickets', { json: body });
  }

  upvote(id: string, visitorId: string, authorEmail: string | undefined) {
    return this.request<{ upvoted: boolean; upvoteCount: number }>('POST', `/tickets/${encodeURIComponent(id)}/upvote`, {
      json: { visitorId, authorEmail },
    });
  }

  addComment(id: string, content: string, authorName: string | undefined, authorEmail: string | undefined) {
    return this.request<unknown>('POST', `/tickets/${encodeURIComponent(id)}/comments`, { json: { content, authorName, authorEmail } });
  }

  listChangelog() {
    return this.request<WidgetChangelogEntry[]>('GET', '/changelog');
  }

  uploadAttachments(id: string, token: string, form: FormData) {
    return this.request<{ uploaded: number; failed: number }>('POST', `/tickets/${encodeURIComponent(id)}/attachments`, {
      form,
      headers: { 'X-Quillbox-Attachment-Token': token },
    });
  }
}
