import { describe, expect, it } from 'vitest';

import { darkerHsl, hexToHsl, resolveAppearance, type WidgetConfig } from './appearance';

const base: WidgetConfig = { projectSlug: 'wexly', baseUrl: 'http://feedback.test' };
const app: WidgetConfig = { ...base, launcherStyle: 'tab', widgetPosition: 'right', seededDefaults: ['launcherStyle', 'widgetPosition'] };

describe('appearance', () => {
  it.each([
    ['#0ea5e9', '199 89% 48%'],
    ['0ea5e9', '199 89% 48%'],
    ['#0af', '200 100% 50%'],
    ['#ffffff', '0 0% 100%'],
    ['zzz', '199 89% 48%'],
    ['#12345', '199 89% 48%'],
    [42, '199 89% 48%'],
  ])('accent %j → %s', (hex, hsl) => {
    expect(hexToHsl(hex)).toBe(hsl);
  });

  it('darkens by seven points, within bounds', () => {
    expect(darkerHsl('199 89% 48%')).toBe('199 89% 41%');
    expect(darkerHsl('0 0% 3%')).toBe('0 0% 0%');
  });

  it.each([
    ['seeded defaults give way to the service', app, { launcherStyle: 'pill', widgetPosition: 'bottom-left' }, { launcherStyle: 'pill', position: 'bottom-left' }],
    ['seeded defaults hold without service values', app, {}, { launcherStyle: 'tab', position: 'right' }],
    ['unseeded configuration wins', { ...base, launcherStyle: 'bar' }, { launcherStyle: 'pill' }, { launcherStyle: 'bar' }],
    ['unknown launcher style is skipped', { ...base, launcherStyle: 'blob' }, { launcherStyle: 'nope' }, { launcherStyle: 'fab', position: 'bottom-right' }],
    ['attachments max clamps to 5', base, { attachmentsMax: 7 }, { attachmentsMax: 5 }],
    ['attachments max rounds down', base, { attachmentsMax: 2.9 }, { attachmentsMax: 2 }],
    ['attachments max below 1 is ignored', base, { attachmentsMax: 0 }, { attachmentsMax: 5 }],
    ['negative delay is ignored', { ...base, launcherAutoHideDelay: -1 }, {}, { autoHideDelay: 20_000 }],
    ['auto panel becomes modal when the launcher may hide', { ...base, launcherVisibility: 'auto' }, {}, { panelStyle: 'modal' }],
    ['auto panel stays auto when always shown', base, {}, { panelStyle: 'auto' }],
    ['"null" texts count as absent', { ...base, widgetButtonText: 'null', fontFamily: '' }, { widgetButtonText: 'Help' }, { buttonText: 'Help', fontFamily: null, iconOnly: false }],
    ['no button text means icon only', base, {}, { iconOnly: true, launcherIcon: 'chat-circle' }],
    ['mobile values fall back to the main ones', { ...base, widgetOffset: { x: 8 } }, {}, { mobileOffset: { x: 8, y: 20 }, mobileLauncherStyle: 'fab' }],
    ['locale only fr or en', { ...base, locale: 'de' }, { locale: 'en' }, { locale: 'en' }],
    ['accent from the service\'s primary colour', base, { primaryColor: '#ffffff' }, { accent: '0 0% 100%', accentDark: '0 0% 93%' }],
  ])('%s', (_name, config, settings, expected) => {
    expect(resolveAppearance(config as WidgetConfig, settings)).toMatchObject(expected);
  });
});
