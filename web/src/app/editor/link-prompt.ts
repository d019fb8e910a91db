import type { DialogService } from '../shell/dialog.service';
import type { AskForLink } from './link-command';

/** Asks for a link address with the page's prompt dialog. */
export function askForLink(dialogs: DialogService): AskForLink {
  return async () => {
    const answer = await dialogs.prompt<string>({ title: 'Add link', confirmText: 'Add', placeholder: 'https://example.com' });
    return typeof answer === 'string' ? answer : null;
  };
}
