import { TestBed } from '@angular/core/testing';

import { ProjectStore } from '../../stores/project.store';
import { flush } from '../../../testing/fake-desktop';
import { CreateProjectDialog, projectFields } from './create-project-dialog.component';

describe('project dialog', () => {
  it.each([
    ['Work', 'default', '', 'empty', { name: 'Work', color: null, description: null, template: null }],
    ['  Work ', 'sage', '  notes  ', 'iot', { name: 'Work', color: 'sage', description: 'notes', template: 'iot' }],
    ['Work', 'rose', '   ', 'software', { name: 'Work', color: 'rose', description: null, template: 'software' }],
  ])('sends %j, %j, %j, %j as %j', (name, color, description, template, sent) =>
    expect(projectFields(name, color, description, template)).toEqual(sent),
  );

  function setup(store: Partial<Record<'createProject' | 'updateProject', ReturnType<typeof vi.fn>>>) {
    TestBed.configureTestingModule({ providers: [{ provide: ProjectStore, useValue: store }] });
    const fixture = TestBed.createComponent(CreateProjectDialog);
    const dialog = fixture.componentInstance;
    const el = fixture.nativeElement as HTMLElement;
    const type = (value: string) => {
      const input = el.querySelector<HTMLInputElement>('[data-testid="project-name"]')!;
      input.value = value;
      input.dispatchEvent(new Event('input'));
      fixture.detectChanges();
    };
    return { fixture, dialog, el, type };
  }

  afterEach(() => TestBed.resetTestingModule());

  it('stays open with an error when the service refuses, and closes with the new id when it accepts', async () => {
    const createProject = vi.fn().mockResolvedValueOnce(null).mockResolvedValueOnce({ id: 'p9', name: 'Work', folders: [] });
    const { fixture, dialog, el, type } = setup({ createProject });
    const onCreated = vi.fn();
    dialog.open(onCreated);
    fixture.detectChanges();
    const submit = () => el.querySelector<HTMLButtonElement>('[data-testid="project-submit"]')!;
    expect(submit().disabled).toBe(true);
    type('   ');
    expect(submit().disabled).toBe(true);

    type(' Work ');
    await dialog.submit();
    fixture.detectChanges();
    expect(dialog.isOpen()).toBe(true);
    expect(el.querySelector('[data-testid="project-dialog-error"]')).not.toBeNull();
    expect(onCreated).not.toHaveBeenCalled();

    await dialog.submit();
    await flush();
    expect(dialog.isOpen()).toBe(false);
    expect(onCreated).toHaveBeenCalledWith('p9');
    expect(createProject).toHaveBeenLastCalledWith({ name: 'Work', color: null, description: null, template: null });
  });

  it('edits name, description and colour only, and stays open when the change is refused', async () => {
    const updateProject = vi.fn().mockResolvedValueOnce(false).mockResolvedValueOnce(true);
    const { fixture, dialog, el, type } = setup({ updateProject });
    dialog.openEdit({ id: 'p1', name: 'Plans', description: null, color: 'lavender' });
    fixture.detectChanges();
    expect(el.querySelector('[data-template]')).toBeNull();
    expect(el.querySelector('[data-color="lavender"]')?.getAttribute('aria-checked')).toBe('true');
    type('Plans 2');
    await dialog.submit();
    expect(dialog.isOpen()).toBe(true);
    await dialog.submit();
    expect(dialog.isOpen()).toBe(false);
    expect(updateProject).toHaveBeenLastCalledWith('p1', { name: 'Plans 2', color: 'lavender', description: null });
  });
});
