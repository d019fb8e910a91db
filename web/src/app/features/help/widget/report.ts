// The diagnostics block of a bug report, kept under its size limit by dropping the oldest log entries.
import { reportPath } from './mask';
import type { DiagnosticsEntry } from './recorder';

export const WIDGET_VERSION = '1.8.0';
export const REPORT_MAX_BYTES = 65_536;

export interface DiagnosticsReport {
  consoleEntries: DiagnosticsEntry[];
  userAgent: string;
  viewport: { width: number; height: number; dpr: number };
  url: string;
  locale: string;
  timestamp: string;
  appVersion?: string;
  widgetVersion: string;
  truncated?: boolean;
  droppedCount?: number;
}

export interface ReportEnv {
  userAgent: string;
  width: number;
  height: number;
  dpr?: number;
  pathname: string;
  locale: string;
  now: Date;
  appVersion?: string;
}

const bytes = (v: unknown) => new TextEncoder().encode(JSON.stringify(v)).length;

export function buildReport(entries: readonly DiagnosticsEntry[], env: ReportEnv): DiagnosticsReport {
  const report: DiagnosticsReport = {
    consoleEntries: [...entries],
    userAgent: env.userAgent.slice(0, 300),
    viewport: { width: Math.round(env.width), height: Math.round(env.height), dpr: env.dpr || 1 },
    url: reportPath(env.pathname),
    locale: env.locale,
    timestamp: env.now.toISOString(),
    widgetVersion: WIDGET_VERSION,
  };
  if (env.appVersion) report.appVersion = env.appVersion;
  let dropped = 0;
  while (bytes(report) > REPORT_MAX_BYTES && report.consoleEntries.length) {
    report.consoleEntries.shift();
    dropped++;
    report.truncated = true;
    report.droppedCount = dropped;
  }
  return report;
}
