#!/usr/bin/env node
// Draws the pictures of the public pages — the landing gallery (WebP under public/assets/landing/) and the
// documentation (JPEG under public/docs/) — as SVG scenes of the application, dark and light, and converts them
// with sharp. Runs before every build; it does nothing when the pictures are newer than this script.
//
//   node scripts/pictures.mjs [--force] [--out DIR]     (DIR holds assets/landing/ and docs/; default public/)
import { mkdirSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import sharp from 'sharp';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const outRoot = resolve(args.includes('--out') ? args[args.indexOf('--out') + 1] : join(here, '../public'));
const force = args.includes('--force');

const W = 1280;
const H = 800;

const PALETTES = {
  dark: {
    bg: '#141210', side: '#100e0c', panel: '#1b1815', card: '#221e1a', line: '#2e2924', fg: '#f1ebe4', muted: '#8f857b',
    faint: '#3a342e', accent: '#e8654a', accentSoft: '#3a211a', good: '#4fbf7f', blue: '#5b9cf0', amber: '#e9a23b', code: '#0f0d0b',
  },
  light: {
    bg: '#fbfaf9', side: '#f2f0ee', panel: '#ffffff', card: '#f6f4f2', line: '#e5e1dd', fg: '#1d1a17', muted: '#726960',
    faint: '#e3ded8', accent: '#d44a2e', accentSoft: '#fbe3dc', good: '#2f9a5c', blue: '#2f74d0', amber: '#b97a12', code: '#f3f0ec',
  },
};

const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;');
const FONT = "font-family=\"Inter, 'DejaVu Sans', sans-serif\"";
const MONO = "font-family=\"'JetBrains Mono', 'DejaVu Sans Mono', monospace\"";

const rect = (x, y, w, h, fill, r = 0, extra = '') => `<rect x="${x}" y="${y}" width="${w}" height="${h}" rx="${r}" fill="${fill}" ${extra}/>`;
const text = (x, y, s, fill, size = 14, weight = 400, extra = '') =>
  `<text x="${x}" y="${y}" ${FONT} font-size="${size}" font-weight="${weight}" fill="${fill}" ${extra}>${esc(s)}</text>`;
const mono = (x, y, s, fill, size = 14) => `<text x="${x}" y="${y}" ${MONO} font-size="${size}" fill="${fill}">${esc(s)}</text>`;
/** A paragraph drawn as soft bars, the way a picture of text reads from afar. */
const bars = (x, y, widths, fill, gap = 22, h = 9) => widths.map((w, i) => rect(x, y + i * gap, w, h, fill, 4)).join('');

function windowFrame(p, body) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}">
${rect(0, 0, W, H, p.bg)}
${rect(0, 0, W, 38, p.side)}${rect(0, 38, W, 1, p.line)}
<circle cx="22" cy="19" r="6" fill="#ff5f57"/><circle cx="42" cy="19" r="6" fill="#febc2e"/><circle cx="62" cy="19" r="6" fill="#28c840"/>
${text(W / 2 - 24, 24, 'Wexly', p.muted, 13, 600)}
${body}
</svg>`;
}

const SIDEBAR_ITEMS = ['Inbox', 'Journal', 'All Notes', 'Shared with me', 'Trash'];
const PROJECTS = [['Product launch', '#e8654a'], ['Research ideas', '#5b9cf0'], ['Personal journal', '#4fbf7f']];

function sidebar(p, active = 'All Notes', { folders = false } = {}) {
  let out = rect(0, 39, 230, H - 39, p.side) + rect(230, 39, 1, H - 39, p.line);
  out += rect(16, 56, 198, 32, p.card, 8) + text(30, 77, 'Search…', p.muted, 13);
  SIDEBAR_ITEMS.forEach((item, i) => {
    const y = 110 + i * 34;
    if (item === active) out += rect(10, y - 4, 210, 30, p.accentSoft, 7);
    out += rect(26, y + 5, 12, 12, item === active ? p.accent : p.faint, 3) + text(48, y + 16, item, item === active ? p.fg : p.muted, 13, item === active ? 600 : 400);
  });
  out += text(26, 300, 'PROJECTS', p.muted, 11, 700, 'letter-spacing="1"');
  let y = 318;
  for (const [name, color] of PROJECTS) {
    out += rect(26, y + 6, 10, 10, color, 3) + text(46, y + 16, name, p.fg, 13);
    y += 32;
    if (folders && name === 'Product launch') {
      for (const f of ['Roadmap', 'Meetings', 'Design']) {
        out += rect(48, y + 7, 11, 9, p.faint, 2) + text(68, y + 16, f, p.muted, 12.5);
        y += 28;
      }
    }
  }
  return out;
}

const NOTES = [
  ['Q3 launch plan', 'Timeline, owners and metrics…', 'Today'],
  ['User interviews — round 2', 'Five sessions, three themes…', 'Yesterday'],
  ['Architecture decisions', 'Why we chose local-first…', 'Mon'],
  ['Reading list', 'Books and essays on writing…', 'Sep 12'],
  ['Weekly review', 'What went well, what next…', 'Sep 8'],
];

function noteList(p, x = 231, w = 300, notes = NOTES, active = 0, header = 'All Notes') {
  let out = rect(x, 39, w, H - 39, p.panel) + rect(x + w, 39, 1, H - 39, p.line);
  out += text(x + 20, 76, header, p.fg, 15, 700);
  notes.forEach(([title, preview, date], i) => {
    const y = 96 + i * 86;
    if (i === active) out += rect(x + 10, y, w - 20, 76, p.card, 10);
    out += text(x + 24, y + 26, title, p.fg, 14, 600) + text(x + 24, y + 48, preview, p.muted, 12.5) + text(x + 24, y + 66, date, p.muted, 11);
  });
  return out;
}

function editorHead(p, x, title, y = 110) {
  return text(x, y, title, p.fg, 30, 700) + text(x, y + 30, 'Edited just now · 4 min read', p.muted, 12.5);
}

const SCENES = {
  editor(p) {
    const x = 580;
    return sidebar(p) + noteList(p) + editorHead(p, x, 'Q3 launch plan') +
      text(x, 190, 'Everything the team needs for a calm, well-prepared release.', p.fg, 16) +
      text(x, 240, 'Timeline', p.fg, 20, 700) +
      ['Finalize the feature scope', 'Beta with 50 early users', 'Launch page and announcement'].map((t, i) => rect(x, 262 + i * 32, 8, 8, p.accent, 4) + text(x + 20, 270 + i * 32, t, p.fg, 15)).join('') +
      rect(x, 370, 4, 62, p.accent, 2) + text(x + 18, 394, '“Ship small, ship often, and write it down.”', p.muted, 15, 400, 'font-style="italic"') +
      text(x, 470, 'Key metrics', p.fg, 20, 700) + bars(x, 494, [560, 600, 420, 520], p.faint);
  },
  'code-blocks'(p) {
    const x = 580;
    const lines = [
      [['const ', p.blue], ['sync', p.fg], [' = ', p.muted], ['async', p.blue], [' (notes) => {', p.fg]],
      [['  for ', p.blue], ['(const note of notes) {', p.fg]],
      [['    await ', p.blue], ['outbox.push(note);', p.fg]],
      [['  }', p.fg]],
      [['  return ', p.blue], ["'done'", p.good], [';', p.fg]],
      [['};', p.fg]],
    ];
    let code = rect(x, 230, 620, 250, p.code, 12, `stroke="${p.line}"`) + text(x + 560, 256, 'ts', p.muted, 12, 600);
    lines.forEach((parts, i) => {
      let cx = x + 56;
      code += mono(x + 20, 290 + i * 30, String(i + 1), p.muted, 13);
      for (const [s, c] of parts) {
        code += mono(cx, 290 + i * 30, s, c, 15);
        cx += s.length * 9.1;
      }
    });
    return sidebar(p) + noteList(p, 231, 300, NOTES, 2) + editorHead(p, x, 'Architecture decisions') + text(x, 190, 'The outbox sends local changes in batches:', p.fg, 16) + code + bars(x, 520, [600, 560, 380], p.faint);
  },
  'focus-mode'(p) {
    const x = 340;
    return editorHead(p, x, 'Weekly review', 150) +
      bars(x, 220, [600, 580, 610, 420], p.faint, 26, 10) +
      bars(x, 350, [600, 570, 590, 610, 300], p.fg, 26, 10) +
      bars(x, 510, [610, 560, 480], p.faint, 26, 10) +
      rect(W / 2 - 70, H - 60, 140, 30, p.card, 15) + text(W / 2 - 46, H - 40, 'Focus mode · ⌘⇧F', p.muted, 12);
  },
  'tasks-journal'(p) {
    const x = 580;
    const tasks = [['Review the beta feedback', true], ['Write the release notes', true], ['Record the demo video', false], ['Plan the retro', false]];
    const days = [['Today', 'Daily review', 'Three things done, one blocked…'], ['Yesterday', 'Interview notes', 'Search is the first need…'], ['This week', 'Monday planning', 'Priorities for the week…']];
    return sidebar(p, 'Journal') + noteList(p, 231, 300, days.map(([d, t, s]) => [t, s, d]), 0, 'Journal') + editorHead(p, x, 'Daily review') +
      tasks.map(([t, done], i) => {
        const y = 200 + i * 40;
        return rect(x, y - 14, 18, 18, done ? p.accent : 'none', 5, `stroke="${done ? p.accent : p.muted}" stroke-width="1.5"`) +
          (done ? `<path d="M${x + 4} ${y - 5} l4 4 l7 -8" stroke="#fff" stroke-width="2" fill="none"/>` : '') +
          text(x + 30, y, t, done ? p.muted : p.fg, 16, 400, done ? 'text-decoration="line-through"' : '');
      }).join('') + bars(x, 380, [590, 540, 600], p.faint);
  },
  'slash-commands'(p) {
    const x = 580;
    const items = [['Heading', 'H1'], ['Bullet list', '•'], ['Task list', '☐'], ['Table', '▦'], ['Code block', '</>'], ['Diagram', '◇']];
    let menu = rect(x + 20, 244, 300, 290, p.panel, 12, `stroke="${p.line}"`) + text(x + 38, 270, 'BLOCKS', p.muted, 11, 700, 'letter-spacing="1"');
    items.forEach(([name, icon], i) => {
      const y = 284 + i * 40;
      if (i === 3) menu += rect(x + 28, y, 284, 36, p.accentSoft, 8);
      menu += rect(x + 38, y + 6, 24, 24, p.card, 6) + text(x + 42, y + 23, icon, p.muted, 12, 600) + text(x + 74, y + 23, name, p.fg, 14, i === 3 ? 600 : 400);
    });
    return sidebar(p) + noteList(p) + editorHead(p, x, 'Q3 launch plan') + bars(x, 180, [600, 540], p.faint) + text(x, 236, '/ta', p.fg, 16) + rect(x + 26, 222, 2, 18, p.accent) + menu;
  },
  preferences(p) {
    const x = 360;
    let out = sidebar(p) + rect(0, 39, W, H - 39, p.bg, 0, 'opacity="0.6"');
    out += rect(x, 90, 560, 620, p.panel, 16, `stroke="${p.line}"`) + text(x + 32, 134, 'Preferences', p.fg, 22, 700);
    out += text(x + 32, 186, 'Theme', p.fg, 14, 600);
    ['Light', 'Dark', 'System'].forEach((t, i) => {
      const bx = x + 32 + i * 166;
      out += rect(bx, 200, 150, 90, i === 0 ? '#f6f4f2' : i === 1 ? '#1b1815' : p.card, 10, `stroke="${i === (p === PALETTES.dark ? 1 : 0) ? p.accent : p.line}" stroke-width="2"`) + text(bx, 312, t, p.muted, 13);
    });
    out += text(x + 32, 360, 'Accent colour', p.fg, 14, 600);
    ['#64748b', '#e8654a', '#2f8fd0', '#6fa87c', '#e0a030', '#9a7fd1', '#6b6b6b'].forEach((c, i) => {
      out += `<circle cx="${x + 48 + i * 44}" cy="392" r="14" fill="${c}" ${i === 1 ? `stroke="${p.fg}" stroke-width="3"` : ''}/>`;
    });
    out += text(x + 32, 450, 'Reading font', p.fg, 14, 600) + rect(x + 32, 464, 240, 38, p.card, 8) + text(x + 48, 488, 'Serif', p.fg, 14) + rect(x + 280, 464, 240, 38, p.accentSoft, 8) + text(x + 296, 488, 'Sans-serif', p.fg, 14, 600);
    out += text(x + 32, 546, 'Content width', p.fg, 14, 600);
    ['Narrow', 'Medium', 'Wide'].forEach((t, i) => (out += rect(x + 32 + i * 166, 560, 150, 38, i === 1 ? p.accentSoft : p.card, 8) + text(x + 48 + i * 166, 584, t, p.fg, 14)));
    return out;
  },
  'version-history'(p) {
    const x = 280;
    let out = sidebar(p) + rect(231, 39, W - 231, H - 39, p.panel);
    out += text(x, 90, 'Version history', p.fg, 22, 700);
    out += rect(x, 120, 520, 560, p.card, 12) + text(x + 24, 156, 'Q3 launch plan', p.fg, 20, 700);
    out += bars(x + 24, 186, [460, 420], p.faint) + rect(x + 20, 236, 480, 28, '#2f9a5c33', 6) + text(x + 28, 255, '+ Beta with 50 early users', p.good, 14);
    out += rect(x + 20, 272, 480, 28, '#d44a2e2e', 6) + text(x + 28, 291, '− Beta with 20 early users', p.accent, 14, 400, 'text-decoration="line-through"');
    out += bars(x + 24, 324, [440, 470, 380, 450], p.faint);
    const revs = [['Today', '14:32', 'You'], ['Today', '11:05', 'Claire M.'], ['Yesterday', '17:48', 'You'], ['Yesterday', '09:12', 'API'], ['Mon', '16:30', 'Agent']];
    let y = 130;
    for (const [day, time, who] of revs) {
      const active = y === 166;
      out += rect(840, y, 380, 48, active ? p.accentSoft : p.bg, 10) + `<circle cx="864" cy="${y + 24}" r="6" fill="${active ? p.accent : p.muted}"/>` + text(884, y + 21, `${day} · ${time}`, p.fg, 14, 600) + text(884, y + 39, who, p.muted, 12);
      y += 36 + 20;
    }
    out += rect(840, 440, 120, 36, p.accent, 8) + text(868, 463, 'Restore', '#1a0c07', 14, 600);
    return out;
  },
  'team-permissions'(p) {
    const x = 300;
    let out = sidebar(p) + rect(231, 39, W - 231, H - 39, p.panel) + text(x, 96, 'Product launch · Members', p.fg, 22, 700);
    const cols = ['Owner', 'Editor', 'Viewer'];
    const rows = [['Read notes', 1, 1, 1], ['Create notes', 1, 1, 0], ['Edit notes', 1, 1, 0], ['Delete notes', 1, 1, 0], ['Create folders', 1, 1, 0], ['Manage sharing', 1, 0, 0], ['Manage roles', 1, 0, 0]];
    out += rect(x, 130, 860, 48, p.card, 10) + text(x + 24, 160, 'Permission', p.fg, 14, 700);
    cols.forEach((c, i) => (out += text(x + 470 + i * 140, 160, c, p.fg, 14, 700)));
    rows.forEach(([name, ...has], r) => {
      const y = 196 + r * 58;
      out += rect(x, y + 44, 860, 1, p.line) + text(x + 24, y + 28, name, p.fg, 14);
      has.forEach((h, i) => (out += text(x + 486 + i * 140, y + 29, h ? '✓' : '—', h ? p.good : p.muted, 18, 700)));
    });
    return out;
  },
  'shared-with-me'(p) {
    const shared = [['Design review notes', 'Shared by Claire M.', 'Today'], ['Onboarding guide', 'Shared by Marc D.', 'Yesterday'], ['Pricing study', 'Shared by Sofia R.', 'Mon'], ['Sprint 14 retro', 'Shared by Team', 'Sep 10']];
    let out = sidebar(p, 'Shared with me') + rect(231, 39, W - 231, H - 39, p.panel) + text(280, 96, 'Shared with me', p.fg, 22, 700);
    shared.forEach(([t, by, d], i) => {
      const y = 130 + i * 96;
      out += rect(280, y, 920, 80, p.card, 12) + `<circle cx="322" cy="${y + 40}" r="20" fill="${[p.accent, p.blue, p.good, p.amber][i]}"/>` + text(315, y + 46, by.split(' ')[2][0], '#fff', 16, 700) +
        text(360, y + 34, t, p.fg, 16, 600) + text(360, y + 56, by, p.muted, 13) + text(1120, y + 46, d, p.muted, 13) + rect(1000, y + 28, 80, 24, p.accentSoft, 12) + text(1014, y + 45, i % 2 ? 'Can view' : 'Can edit', p.accent, 11.5, 600);
    });
    return out;
  },
  'viewer-access'(p) {
    const x = 580;
    return sidebar(p, 'Shared with me') + noteList(p, 231, 300, NOTES.slice(0, 4), 1, 'Shared with me') + editorHead(p, x, 'User interviews — round 2') +
      rect(x + 470, 78, 120, 28, p.accentSoft, 14) + text(x + 488, 97, '👁 View only', p.accent, 12.5, 600) +
      bars(x, 190, [600, 560, 590, 320], p.faint, 26, 10) + text(x, 330, 'Themes', p.fg, 20, 700) + bars(x, 356, [580, 540, 600, 450], p.faint, 26, 10) +
      rect(x, 500, 600, 50, p.card, 10) + text(x + 18, 530, 'You can read this note. Ask the owner for edit access.', p.muted, 13.5);
  },
  charts(p) {
    const x = 580;
    const cx = x + 130;
    const cy = 360;
    const slices = [[0.45, p.accent], [0.25, p.blue], [0.2, p.good], [0.1, p.amber]];
    let a = -Math.PI / 2;
    let pie = '';
    for (const [share, color] of slices) {
      const b = a + share * 2 * Math.PI;
      const large = share > 0.5 ? 1 : 0;
      pie += `<path d="M${cx} ${cy} L${cx + 110 * Math.cos(a)} ${cy + 110 * Math.sin(a)} A110 110 0 ${large} 1 ${cx + 110 * Math.cos(b)} ${cy + 110 * Math.sin(b)} Z" fill="${color}"/>`;
      a = b;
    }
    let bar = '';
    [34, 48, 61, 72, 90, 108].forEach((v, i) => {
      bar += rect(x + 340 + i * 44, 470 - v * 2, 30, v * 2, p.accent, 4, `opacity="${0.55 + i * 0.08}"`) + text(x + 342 + i * 44, 492, ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun'][i], p.muted, 11);
    });
    return sidebar(p) + noteList(p) + editorHead(p, x, 'Team budget') + text(x, 200, 'Budget shares and notes created per month, drawn from text.', p.fg, 15) + pie + bar + rect(x + 330, 470, 270, 1, p.line);
  },
  workspace(p) {
    return SCENES.editor(p);
  },
  signup(p) {
    let out = rect(0, 39, W, H - 39, p.bg);
    const x = W / 2 - 200;
    out += rect(x, 130, 400, 520, p.panel, 16, `stroke="${p.line}"`) + rect(W / 2 - 24, 166, 48, 48, p.accent, 12) + text(W / 2 - 32, 252, 'Wexly', p.fg, 22, 700);
    out += text(x + 40, 300, 'Create your account', p.fg, 18, 600);
    for (const [i, label] of ['Email', 'Password'].entries()) {
      out += text(x + 40, 340 + i * 80, label, p.muted, 13) + rect(x + 40, 350 + i * 80, 320, 40, p.card, 8, `stroke="${p.line}"`);
    }
    out += text(x + 54, 376, 'you@example.com', p.muted, 14) + rect(x + 40, 520, 320, 44, p.accent, 10) + text(x + 140, 548, 'Start for free', '#1a0c07', 15, 600);
    out += text(x + 96, 604, 'Already have an account? Log in', p.muted, 12.5);
    return out;
  },
  projects(p) {
    return sidebar(p, 'All Notes', { folders: true }) + noteList(p, 231, 300, NOTES.slice(0, 3), 0, 'Product launch') + editorHead(p, 580, 'Q3 launch plan') + bars(580, 180, [600, 560, 590, 420, 580], p.faint, 26, 10);
  },
  search(p) {
    const x = 300;
    let out = sidebar(p) + rect(231, 39, W - 231, H - 39, p.panel);
    out += rect(x, 70, 880, 48, p.card, 12, `stroke="${p.accent}" stroke-width="2"`) + text(x + 20, 100, 'launch', p.fg, 16);
    const results = [['Q3 launch plan', 'Timeline for the launch, owners and…'], ['Launch page copy', 'Headline, subtitle and the launch…'], ['Beta feedback', '…before the public launch, three…']];
    results.forEach(([t, s], i) => {
      const y = 150 + i * 100;
      out += rect(x, y, 880, 84, p.card, 12) + text(x + 24, y + 34, t, p.fg, 16, 600) + text(x + 24, y + 60, s, p.muted, 14);
      out += rect(x + 22 + (i === 0 ? 26 : i === 1 ? 0 : 0), y + 18, i === 0 ? 58 : i === 1 ? 58 : 0, 22, p.accent, 4, 'opacity="0.25"');
    });
    return out + text(x, 470, '3 results', p.muted, 13);
  },
};

/** Picture name → scene and theme; a theme-less documentation picture is drawn dark. */
const LANDING = [
  ['hero-dark', 'editor', 'dark'], ['hero-light', 'editor', 'light'],
  ['code-blocks', 'code-blocks', 'dark'], ['code-blocks-light', 'code-blocks', 'light'],
  ['focus-mode', 'focus-mode', 'dark'], ['focus-mode-light', 'focus-mode', 'light'],
  ['tasks-journal', 'tasks-journal', 'dark'], ['tasks-journal-light', 'tasks-journal', 'light'],
  ['slash-commands', 'slash-commands', 'dark'], ['slash-commands-light', 'slash-commands', 'light'],
  ['preferences', 'preferences', 'dark'], ['preferences-light', 'preferences', 'light'],
  ['version-history', 'version-history', 'dark'], ['version-history-light', 'version-history', 'light'],
  ['team-permissions', 'team-permissions', 'dark'], ['team-permissions-light', 'team-permissions', 'light'],
  ['shared-with-me', 'shared-with-me', 'dark'], ['shared-with-me-light', 'shared-with-me', 'light'],
  ['viewer-access', 'viewer-access', 'dark'], ['viewer-access-light', 'viewer-access', 'light'],
  ['charts-dark', 'charts', 'dark'], ['charts-light', 'charts', 'light'],
];
const WITH_LIGHT = ['editor', 'code-blocks', 'focus-mode', 'version-history', 'team-permissions', 'shared-with-me', 'viewer-access', 'preferences'];
const DOCS = [
  ...['workspace', 'signup', 'projects', 'search'].map((n) => [n, n, 'dark']),
  ...WITH_LIGHT.flatMap((n) => [[n, n, 'dark'], [`${n}-light`, n, 'light']]),
];

const jobs = [
  ...LANDING.map(([name, scene, theme]) => ({ file: join(outRoot, 'assets/landing', `${name}.webp`), scene, theme, format: 'webp' })),
  ...DOCS.map(([name, scene, theme]) => ({ file: join(outRoot, 'docs', `${name}.jpg`), scene, theme, format: 'jpeg' })),
];

const scriptTime = statSync(fileURLToPath(import.meta.url)).mtimeMs;
const fresh = (file) => {
  try {
    return statSync(file).mtimeMs >= scriptTime;
  } catch {
    return false;
  }
};

let made = 0;
for (const job of jobs) {
  if (!force && fresh(job.file)) continue;
  mkdirSync(dirname(job.file), { recursive: true });
  const svg = windowFrame(PALETTES[job.theme], SCENES[job.scene](PALETTES[job.theme]));
  const image = sharp(Buffer.from(svg));
  await (job.format === 'webp' ? image.webp({ quality: 82 }) : image.jpeg({ quality: 84, mozjpeg: true })).toFile(job.file);
  made++;
}
if (made) console.log(`pictures: ${made} drawn into ${outRoot}`);
