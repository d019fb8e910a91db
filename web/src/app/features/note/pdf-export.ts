import { inject, Injectable } from '@angular/core';

import { AuthService } from '../../auth/auth.service';
import { resolveServiceUrl } from '../../auth/service-url';
import { SERVICE_CONFIG } from '../../config/service-config';
import { I18n } from '../../i18n/i18n';
import { bytesToBase64 } from '../../native/desktop-files';
import { iosRuntime, runtimeKind } from '../../native/runtime';
import { ToastService } from '../../shell/toast.service';
import { downloadInBrowser, saveWithDesktopDialog } from './note-files';
import { exportFileName } from './note-text';

export type PdfExportResult = 'saved' | 'shared' | 'cancelled' | 'error';

interface IosFilesystem {
  writeFile(o: { path: string; data: string; directory: string }): Promise<{ uri: string }>;
}
interface IosShare {
  share(o: { title: string; files: string[]; dialogTitle: string }): Promise<{ activityType?: string }>;
}

/** The service's PDF of a note, saved the way the runtime allows. */
@Injectable({ providedIn: 'root' })
export class PdfExport {
  private readonly auth = inject(AuthService);
  private readonly api = inject(SERVICE_CONFIG).apiBaseUrl;
  private readonly toast = inject(ToastService);
  private readonly i18n = inject(I18n);

  /** Never throws; every failure ends in one toast. */
  async exportNoteToPdf(noteId: string, title: string): Promise<PdfExportResult> {
    const t = (key: string) => this.i18n.t(key);
    const preparing = this.toast.show(t('app.editor.preparingPdf'), 'info', undefined, 0);
    try {
      const bytes = await this.fetchPdf(noteId);
      const name = exportFileName(title, noteId);
      const runtime = runtimeKind();
      if (runtime === 'ios') return await this.shareOnIos(bytes, name, title, preparing);
      if (runtime === 'desktop') {
        this.toast.dismiss(preparing);
        if (!(await saveWithDesktopDialog(`${name}.pdf`, { name: 'PDF', extension: 'pdf' }, bytes))) {
          this.toast.info(t('app.editor.pdfShareCancelled'));
          return 'cancelled';
        }
      } else {
        downloadInBrowser(new Blob([bytes as BlobPart], { type: 'application/pdf' }), `${name}.pdf`);
        this.toast.dismiss(preparing);
      }
      this.toast.success(t('app.editor.exportPdfSuccess'));
      return 'saved';
    } catch (e) {
      console.error('[wexly] PDF export failed', e);
      this.toast.dismiss(preparing);
      this.toast.error(t('app.editor.pdfExportFailed'));
      return 'error';
    }
  }

  private async fetchPdf(noteId: string): Promise<Uint8Array> {
    const url = resolveServiceUrl(`${this.api}/notes/${encodeURIComponent(noteId)}/export.pdf`);
    // A plain request (the file is binary); a token that ran out during a sleep is refreshed first.
    const token = await this.auth.freshAccessToken();
    const headers: Record<string, string> = token ? { Authorization: `Bearer ${token}` } : {};
    const res = await fetch(url, { headers, credentials: 'include' });
    if (!res.ok) throw new Error(`Export failed: ${res.status} ${res.statusText}`);
    return new Uint8Array(await res.arrayBuffer());
  }

  private async shareOnIos(bytes: Uint8Array, name: string, title: string, preparing: string): Promise<PdfExportResult> {
    const plugins = iosRuntime()?.Plugins ?? {};
    const fsPlugin = plugins['Filesystem'] as IosFilesystem | undefined;
    const share = plugins['Share'] as IosShare | undefined;
    if (!fsPlugin || !share) throw new Error('the share sheet is not available');
    const { uri } = await fsPlugin.writeFile({ path: `${name}.pdf`, data: bytesToBase64(bytes), directory: 'CACHE' });
    this.toast.dismiss(preparing);
    try {
      const answer = await share.share({ title: title || name, files: [uri], dialogTitle: 'Save PDF' });
      if (answer?.activityType) this.toast.success(this.i18n.t('app.editor.pdfShared'));
      else this.toast.info(this.i18n.t('app.editor.pdfShareCancelled'));
    } catch {
      console.warn('[wexly] share sheet cancelled');
      this.toast.info(this.i18n.t('app.editor.pdfShareCancelled'));
      return 'cancelled';
    }
    return 'shared';
  }
}
