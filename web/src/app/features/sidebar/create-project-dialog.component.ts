import { A11yModule } from '@angular/cdk/a11y';
import { ChangeDetectionStrategy, Component, ElementRef, inject, signal, viewChild } from '@angular/core';

import { I18n } from '../../i18n/i18n';
import { Haptics } from '../../native/haptics';
import { UiStore } from '../../shell/ui.store';
import { ProjectStore } from '../../stores/project.store';
import type { Project } from '../../stores/records';
import { HlmButton } from '../../ui/button.directive';
import { UiIcon } from '../../ui/icon.component';
import { UiSheetHandle } from '../../ui/sheet-handle.component';
import { UiSheet } from '../../ui/sheet.directive';
import { PROJECT_COLORS, PROJECT_TEMPLATES, projectColor } from './project-permissions';

type Mode = { kind: 'create'; onCreated: (id: string) => void } | { kind: 'edit'; projectId: string };

/** What the dialog sends: unset fields as null, the template only when one was chosen. */
export function projectFields(name: string, color: string, description: string, template: string) {
  return {
    name: name.trim(),
    color: color === 'default' ? null : color,
    description: description.trim() || null,
    template: template === 'empty' ? null : template,
  };
}

/** Creates a project, or edits the name, description and colour of one. Stays open when the service refuses. */
@Component({
  selector: 'app-create-project-dialog',
  imports: [A11yModule, HlmButton, UiIcon, UiSheet, UiSheetHandle],
  changeDetection: ChangeDetectionStrategy.OnPush,
  host: { '(document:keydown.escape)': 'close()' },
  template: `
    @if (mode(); as m) {
      <div class="fixed inset-0 z-[95] bg-black/40 backdrop-blur-sm" data-testid="project-dialog-backdrop" (click)="close()"></div>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="project-dialog-title"
        data-testid="project-dialog"
        cdkTrapFocus
        [class]="
          ui.isMobile()
            ? 'wexly-sheet fixed inset-x-0 bottom-0 z-[96] flex max-h-[75dvh] flex-col rounded-t-2xl border-t bg-popover text-popover-foreground shadow-xl'
            : 'fixed left-1/2 top-1/2 z-[96] flex max-h-[70vh] w-[calc(100%-2rem)] max-w-md -translate-x-1/2 -translate-y-1/2 flex-col rounded-xl border bg-popover text-popover-foreground shadow-xl'
        "
        [uiSheet]="ui.isMobile() ? '0 0.75 1' : null"
        sheetOpenAt="0.75"
        (swipedAway)="close()"
      >
        @if (ui.isMobile()) {
          <ui-sheet-handle />
        }
        <div class="flex items-center justify-between border-b px-5 py-3">
          <h2 id="project-dialog-title" class="text-base font-semibold">{{ t(m.kind === 'edit' ? 'app.createProject.editTitle' : 'app.createProject.title') }}</h2>
          <button type="button" class="flex size-8 items-center justify-center rounded-md text-muted-foreground hover:bg-muted" [attr.aria-label]="t('app.createProject.cancel')" (click)="close()">
            <ui-icon name="x" [size]="16" />
          </button>
        </div>
        <form class="flex min-h-0 flex-1 flex-col" (submit)="$event.preventDefault(); submit()">
          <div class="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-5 py-4">
            <label class="flex flex-col gap-1.5 text-sm font-medium">
              {{ t('app.createProject.projectNameLabel') }}
              <input
                #nameField
                data-testid="project-name"
                class="h-9 rounded-md border bg-background px-3 text-sm font-normal outline-none focus-visible:ring-2 focus-visible:ring-ring/50"
                [placeholder]="t('app.createProject.projectNamePlaceholder')"
                [value]="name()"
                (input)="name.set(field($event))"
              />
            </label>
            <div class="flex flex-col gap-1.5">
              <span class="text-sm font-medium">{{ t('app.createProject.colorLabel') }}</span>
              <div class="flex flex-wrap gap-2" role="radiogroup" [attr.aria-label]="t('app.createProject.colorLabel')">
                @for (c of colors; track c.name) {
                  <button
                    type="button"
                    role="radio"
                    [attr.aria-checked]="color() === c.name"
                    [attr.data-color]="c.name"
                    [attr.aria-label]="t('app.createProject.colors.' + c.name)"
                    [title]="t('app.createProject.colors.' + c.name)"
                    class="size-7 rounded-full transition-shadow"
                    [style.background]="swatch(c.name)"
                    [class]="color() === c.name ? 'ring-2 ring-offset-2 ring-offset-popover ring-foreground' : ''"
                    (click)="color.set(c.name)"
                  ></button>
                }
              </div>
            </div>
            <label class="flex flex-col gap-1.5 text-sm font-medium">
              <span>{{ t('app.createProject.descriptionLabel') }} <span class="font-normal text-muted-foreground">{{ t('app.createProject.descriptionOptional') }}</span></span>
              <textarea
                data-testid="project-description"
                rows="3"
                class="resize-none rounded-md border bg-background px-3 py-2 text-sm font-normal outline-none focus-visible:ring-2 focus-visible:ring-ring/50"
                [placeholder]="t('app.createProject.descriptionPlaceholder')"
                [value]="description()"
                (input)="description.set(field($event))"
              ></textarea>
            </label>
            @if (m.kind === 'create') {
              <div class="flex flex-col gap-1.5">
                <span class="text-sm font-medium">{{ t('app.createProject.templateLabel') }}</span>
                <div class="grid grid-cols-3 gap-2">
                  @for (tpl of templates; track tpl.value) {
                    <button
                      type="button"
                      [attr.data-template]="tpl.value"
                      [attr.aria-pressed]="template() === tpl.value"
                      class="h-9 rounded-md border text-sm transition-colors"
                      [class]="template() === tpl.value ? 'border-primary bg-primary/10 font-medium text-foreground' : 'text-muted-foreground hover:bg-muted'"
                      (click)="template.set(tpl.value)"
                    >{{ t(tpl.key) }}</button>
                  }
                </div>
              </div>
            }
            @if (failed()) {
              <p class="rounded-md bg-destructive/10 px-3 py-2 text-sm text-destructive" role="alert" data-testid="project-dialog-error">{{ t('app.createProject.failed') }}</p>
            }
          </div>
          <div class="flex justify-end gap-2 border-t px-5 py-3">
            <button hlmBtn type="button" variant="ghost" (click)="close()">{{ t('app.createProject.cancel') }}</button>
            <button hlmBtn type="submit" data-testid="project-submit" [disabled]="!name().trim() || busy()">{{ submitLabel() }}</button>
          </div>
        </form>
      </div>
    }
  `,
})
export class CreateProjectDialog {
  protected readonly ui = inject(UiStore);
  private readonly projects = inject(ProjectStore);
  private readonly i18n = inject(I18n);
  private readonly haptics = inject(Haptics);
  private readonly nameField = viewChild<ElementRef<HTMLInputElement>>('nameField');

  protected readonly colors = PROJECT_COLORS;
  protected readonly templates = PROJECT_TEMPLATES;
  protected readonly mode = signal<Mode | null>(null);
  protected readonly name = signal('');
  protected readonly description = signal('');
  protected readonly color = signal('default');
  protected readonly template = signal('empty');
  protected readonly busy = signal(false);
  protected readonly failed = signal(false);

  open(onCreated: (id: string) => void): void {
    this.reset({ kind: 'create', onCreated }, '', '', 'default');
  }

  openEdit(project: Pick<Project, 'id' | 'name' | 'description' | 'color'>): void {
    const known = PROJECT_COLORS.some((c) => c.name === project.color);
    this.reset({ kind: 'edit', projectId: project.id }, project.name, project.description ?? '', known && project.color ? project.color : 'default');
  }

  close(): void {
    this.mode.set(null);
  }

  isOpen(): boolean {
    return this.mode() !== null;
  }

  protected t(key: string): string {
    return this.i18n.t(key);
  }

  protected swatch(name: string): string {
    return projectColor(name);
  }

  protected field(event: Event): string {
    return (event.target as HTMLInputElement | HTMLTextAreaElement).value;
  }

  protected submitLabel(): string {
    const edit = this.mode()?.kind === 'edit';
    if (this.busy()) return this.t(edit ? 'app.createProject.saving' : 'app.createProject.creating');
    return this.t(edit ? 'app.createProject.saveChanges' : 'app.createProject.create');
  }

  async submit(): Promise<void> {
    const mode = this.mode();
    if (!mode || !this.name().trim() || this.busy()) return;
    const fields = projectFields(this.name(), this.color(), this.description(), this.template());
    this.busy.set(true);
    this.failed.set(false);
    try {
      if (mode.kind === 'edit') {
        const ok = await this.projects.updateProject(mode.projectId, { name: fields.name, color: fields.color, description: fields.description });
        if (!ok) throw new Error('the service refused the change');
        this.close();
      } else {
        const created = await this.projects.createProject(fields);
        if (!created) throw new Error('the service refused the project');
        this.close();
        mode.onCreated(created.id);
      }
    } catch (e) {
      console.error('Failed to save project', e);
      this.failed.set(true);
    } finally {
      this.busy.set(false);
    }
  }

  private reset(mode: Mode, name: string, description: string, color: string): void {
    this.name.set(name);
    this.description.set(description);
    this.color.set(color);
    this.template.set('empty');
    this.busy.set(false);
    this.failed.set(false);
    this.mode.set(mode);
    void this.haptics.light();
    setTimeout(() => this.nameField()?.nativeElement.focus());
  }
}
