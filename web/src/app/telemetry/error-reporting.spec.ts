import { ErrorHandler } from '@angular/core';
import { TestBed } from '@angular/core/testing';

import { errorReportingActive, provideTelemetry, TelemetryErrorHandler, trackEvent } from './telemetry';

describe('error reporting', () => {
  it('stays off with an empty address, yet the error handler is installed and logs', () => {
    const errors = vi.fn();
    TestBed.configureTestingModule({
      providers: [
        provideTelemetry(
          { app: 'wexly', version: '1.25.9', buildId: 'b', errorReportingDsn: '', environment: 'production', analyticsKey: '' },
          { errors },
        ),
      ],
    });
    const handler = TestBed.inject(ErrorHandler);
    expect(handler).toBeInstanceOf(TelemetryErrorHandler);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    handler.handleError(new Error('boom'));
    expect(console.error).toHaveBeenCalled();
    expect([errors.mock.calls.length, errorReportingActive()]).toEqual([0, false]);
    expect(() => trackEvent('note_created', { source: 'ui' })).not.toThrow();
  });

  it('with an address starts the client once and reports what the framework caught', async () => {
    const captured: unknown[] = [];
    const errors = vi.fn(async () => ({ captureException: (e: unknown) => void captured.push(e) }));
    const options = { app: 'wexly', version: '1.25.9', buildId: 'b', errorReportingDsn: 'https://k@errors.example/1', environment: 'production', analyticsKey: '' };
    provideTelemetry(options, { errors });
    provideTelemetry(options, { errors });
    expect(errors).toHaveBeenCalledTimes(1);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const reason = new Error('rejected');
    new TelemetryErrorHandler().handleError({ rejection: reason });
    await Promise.resolve();
    await Promise.resolve();
    expect(captured).toEqual([reason]);
  });
});
