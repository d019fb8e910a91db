import { HttpClient } from '@angular/common/http';
import { inject, Injectable } from '@angular/core';
import { firstValueFrom } from 'rxjs';

import { SERVICE_CONFIG } from '../config/service-config';
import { ToastService } from '../shell/toast.service';

/**
 * Service calls of the page-wide stores: paths relative to the API base, JSON bodies, and one way of reporting a
 * failure (a 403 as a permission toast, anything else on the console with the store's text).
 */
@Injectable({ providedIn: 'root' })
export class ServiceApi {
  private readonly http = inject(HttpClient);
  private readonly base = inject(SERVICE_CONFIG).apiBaseUrl;
  private readonly toast = inject(ToastService);

  get<T>(path: string): Promise<T> {
    return firstValueFrom(this.http.get<T>(this.base + path));
  }

  post<T>(path: string, body: object): Promise<T> {
    return firstValueFrom(this.http.post<T>(this.base + path, body));
  }

  put<T>(path: string, body: object): Promise<T> {
    return firstValueFrom(this.http.put<T>(this.base + path, body));
  }

  delete<T>(path: string): Promise<T> {
    return firstValueFrom(this.http.delete<T>(this.base + path));
  }

  report(text: string, error: unknown): void {
    if (!this.toast.handlePermissionError(error)) console.error(text, error);
  }
}
