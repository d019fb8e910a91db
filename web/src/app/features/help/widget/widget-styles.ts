// The panel's own style sheet, put into the page once. Class names carry the "qbw-" prefix.
export const WIDGET_STYLE_ID = 'quillbox-widget-styles';

export const WIDGET_CSS = `
.qbw-root{--qbw-bg:#ffffff;--qbw-fg:#0f172a;--qbw-muted:#64748b;--qbw-border:#e2e8f0;--qbw-card:#f8fafc;--qbw-card-hover:#f1f5f9;--qbw-shadow:rgba(15,23,42,.16);
  --qbw-accent-text:var(--qbw-accent-dark);--qbw-ox:var(--qbw-offset-x,20px);--qbw-oy:var(--qbw-offset-y,20px);font-family:var(--qbw-font,inherit);color:var(--qbw-fg);font-size:14px;line-height:1.45}
.qbw-root *,.qbw-root *::before,.qbw-root *::after{box-sizing:border-box}
.qbw-root svg{width:16px;height:16px;flex:none}
.qbw-root button,.qbw-root input,.qbw-root textarea,.qbw-root select{font:inherit;color:inherit}
@media (max-width:640px){.qbw-root{--qbw-ox:var(--qbw-offset-x-mobile,20px);--qbw-oy:var(--qbw-offset-y-mobile,20px)}}
@media (prefers-color-scheme:dark){.qbw-root:not([data-qbw-theme=light]){--qbw-bg:#0f172a;--qbw-fg:#f1f5f9;--qbw-muted:#94a3b8;--qbw-border:#1e293b;--qbw-card:#1e293b;--qbw-card-hover:#334155;--qbw-shadow:rgba(0,0,0,.5);--qbw-accent-text:var(--qbw-accent)}}
.dark .qbw-root:not([data-qbw-theme=light]),.qbw-root[data-qbw-theme=dark]{--qbw-bg:#0f172a;--qbw-fg:#f1f5f9;--qbw-muted:#94a3b8;--qbw-border:#1e293b;--qbw-card:#1e293b;--qbw-card-hover:#334155;--qbw-shadow:rgba(0,0,0,.5);--qbw-accent-text:var(--qbw-accent)}
.qbw-launcher{position:fixed;z-index:2147483000;display:inline-flex;align-items:center;justify-content:center;gap:8px;border:0;cursor:pointer;
  background:hsl(var(--qbw-accent));color:#fff;box-shadow:0 8px 24px var(--qbw-shadow);transition:background .15s}
.qbw-launcher:hover{background:hsl(var(--qbw-accent-dark))}
.qbw-launcher:focus-visible{outline:3px solid hsl(var(--qbw-accent)/.45);outline-offset:2px}
.qbw-launcher svg{width:22px;height:22px;flex:none}
.qbw-launcher-fab{width:56px;height:56px;border-radius:50%}
.qbw-launcher-pill{height:48px;padding:0 18px;border-radius:999px}
.qbw-icon-only .qbw-launcher-pill{width:48px;padding:0}
.qbw-launcher-bar{left:0;right:0;height:44px;border-radius:0;width:100%}
.qbw-launcher-tab{top:50%;padding:14px 9px;writing-mode:vertical-rl;border-radius:10px 0 0 10px;transform:translateY(-50%)}
.qbw-launcher-tab.qbw-left{border-radius:0 10px 10px 0}
.qbw-launcher-tab svg{transform:rotate(90deg)}
.qbw-right{right:var(--qbw-ox)}.qbw-left{left:var(--qbw-ox)}.qbw-top{top:var(--qbw-oy)}.qbw-bottom{bottom:var(--qbw-oy)}
.qbw-launcher-tab.qbw-right{right:0}.qbw-launcher-tab.qbw-left{left:0}
.qbw-launcher-tab.qbw-top,.qbw-launcher-tab.qbw-bottom{top:50%;bottom:auto}
.qbw-launcher-tab .qbw-dot{top:-4px;left:-4px;right:auto}
.qbw-launcher-bar.qbw-bottom{bottom:0}.qbw-launcher-bar.qbw-top{top:0}
.qbw-dot{position:absolute;top:4px;right:4px;width:10px;height:10px;border-radius:50%;background:#f59e0b;border:2px solid #fff}
.qbw-fade-in{animation:qbw-in .2s ease-out}.qbw-fade-in.qbw-launcher-fab,.qbw-fade-in.qbw-launcher-pill{animation:qbw-rise .2s ease-out}
.qbw-fading{opacity:0;transition:opacity .4s ease-in}
@keyframes qbw-in{from{opacity:0}to{opacity:1}}@keyframes qbw-rise{from{opacity:0;transform:translateY(8px)}to{opacity:1;transform:none}}
@media (prefers-reduced-motion:reduce){.qbw-fade-in,.qbw-fading{animation:none;transition:none}}
.qbw-panel{position:fixed;z-index:2147483000;width:400px;max-width:calc(100vw - 24px);max-height:72vh;display:flex;flex-direction:column;
  background:var(--qbw-bg);border:1px solid var(--qbw-border);border-radius:1rem;box-shadow:0 24px 60px var(--qbw-shadow);overflow:hidden}
.qbw-panel.qbw-bottom{bottom:calc(var(--qbw-oy) + 68px)}.qbw-panel.qbw-top{top:calc(var(--qbw-oy) + 68px)}
.qbw-panel.qbw-beside-tab{top:50%;bottom:auto;transform:translateY(-50%)}
.qbw-panel.qbw-beside-tab.qbw-right{right:48px}.qbw-panel.qbw-beside-tab.qbw-left{left:48px}
.qbw-panel.qbw-against-bar.qbw-bottom{bottom:52px}.qbw-panel.qbw-against-bar.qbw-top{top:52px}
.qbw-inline .qbw-panel{position:relative;inset:auto;transform:none;width:100%;max-width:none;max-height:none;box-shadow:none}
.qbw-backdrop{position:fixed;inset:0;z-index:2147482999;background:rgba(15,23,42,.55)}
.qbw-modal{top:50%;left:50%;right:auto;bottom:auto;transform:translate(-50%,-50%);width:600px;max-width:calc(100vw - 32px);max-height:80vh}
@media (max-width:640px){.qbw-modal{inset:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left);transform:none;width:auto;max-width:none;max-height:none;border-radius:0}}
@media (max-width:420px){.qbw-panel:not(.qbw-modal){left:8px;right:8px;width:auto}}
.qbw-header{display:flex;align-items:center;gap:8px;padding:14px 16px;border-bottom:1px solid var(--qbw-border)}
.qbw-header h2{flex:1;margin:0;font-size:15px;font-weight:600;overflow:hidden;text-overflow:ellipsis;white-space:nowrap}
.qbw-home-header{padding:22px 20px 16px;background:linear-gradient(135deg,hsl(var(--qbw-accent)),hsl(var(--qbw-accent-dark)));color:#fff;border:0}
.qbw-home-header h2{white-space:normal;font-size:18px;line-height:1.3}
.qbw-logo{width:28px;height:28px;border-radius:6px;object-fit:contain}.qbw-logo-small{width:20px;height:20px}
.qbw-icon-btn{display:inline-flex;align-items:center;justify-content:center;width:30px;height:30px;border:0;border-radius:8px;background:transparent;cursor:pointer;color:inherit}
.qbw-icon-btn:hover{background:var(--qbw-card-hover)}.qbw-home-header .qbw-icon-btn:hover{background:rgba(255,255,255,.18)}
.qbw-icon-btn svg{width:18px;height:18px}
.qbw-body{flex:1;overflow:auto;padding:14px 16px}
.qbw-menu{display:flex;flex-direction:column;gap:8px}
.qbw-row{display:flex;align-items:center;gap:12px;width:100%;padding:12px;border:1px solid var(--qbw-border);border-radius:12px;background:var(--qbw-card);cursor:pointer;text-align:left}
.qbw-row:hover{background:var(--qbw-card-hover)}.qbw-row:focus-visible{outline:2px solid hsl(var(--qbw-accent));outline-offset:1px}
.qbw-row-icon{display:inline-flex;align-items:center;justify-content:center;width:34px;height:34px;border-radius:10px;background:hsl(var(--qbw-accent)/.12);color:hsl(var(--qbw-accent));flex:none}
.qbw-row-icon svg{width:18px;height:18px}.qbw-row-report .qbw-row-icon{background:rgba(239,68,68,.12);color:#ef4444}
.qbw-row-resume{border-color:#f59e0b;background:rgba(245,158,11,.08)}.qbw-row-resume .qbw-row-icon{background:rgba(245,158,11,.15);color:#d97706}
.qbw-row-text{flex:1;min-width:0}.qbw-row-title{display:block;font-weight:600}.qbw-row-sub{display:block;color:var(--qbw-muted);font-size:12.5px}
.qbw-note{display:block;margin-top:4px;color:var(--qbw-muted);font-size:12px}
.qbw-badge{min-width:20px;height:20px;padding:0 6px;border-radius:999px;background:hsl(var(--qbw-accent));color:#fff;font-size:11px;font-weight:600;display:inline-flex;align-items:center;justify-content:center}
.qbw-sr{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}
.qbw-section-title{margin:0 0 10px;font-size:13px;font-weight:600}
.qbw-muted{color:var(--qbw-muted)}
.qbw-input,.qbw-textarea,.qbw-select{width:100%;padding:9px 11px;border:1px solid var(--qbw-border);border-radius:10px;background:var(--qbw-bg)}
.qbw-input:focus,.qbw-textarea:focus,.qbw-select:focus{outline:2px solid hsl(var(--qbw-accent)/.5);border-color:hsl(var(--qbw-accent))}
.qbw-textarea{min-height:96px;resize:vertical}
.qbw-results{display:flex;flex-direction:column;gap:6px;margin:10px 0}
.qbw-result{display:flex;align-items:center;gap:10px;padding:9px 10px;border:1px solid var(--qbw-border);border-radius:10px;background:var(--qbw-card)}
.qbw-result-title{flex:1;min-width:0;border:0;background:none;text-align:left;cursor:pointer;padding:0}
.qbw-upvote{display:inline-flex;flex-direction:column;align-items:center;min-width:40px;padding:4px 6px;border:1px solid var(--qbw-border);border-radius:8px;background:var(--qbw-bg);cursor:pointer;font-size:12px;font-weight:600}
.qbw-upvote[aria-pressed=true]{border-color:hsl(var(--qbw-accent));color:hsl(var(--qbw-accent));background:hsl(var(--qbw-accent)/.08)}
.qbw-upvote svg{width:14px;height:14px}
.qbw-btn{display:inline-flex;align-items:center;justify-content:center;gap:6px;padding:9px 14px;border-radius:10px;border:1px solid var(--qbw-border);background:var(--qbw-bg);cursor:pointer;font-weight:500}
.qbw-btn:hover{background:var(--qbw-card-hover)}
.qbw-btn-primary{background:hsl(var(--qbw-accent));border-color:transparent;color:#fff}.qbw-btn-primary:hover{background:hsl(var(--qbw-accent-dark))}
.qbw-btn[disabled]{opacity:.6;cursor:default}
.qbw-form{display:flex;flex-direction:column;gap:12px}
.qbw-field label,.qbw-label{display:block;margin-bottom:5px;font-size:12.5px;font-weight:600}
.qbw-error{margin-top:4px;color:#dc2626;font-size:12px}
.qbw-ratings{display:flex;gap:6px}
.qbw-rating{width:40px;height:40px;border-radius:10px;border:1px solid var(--qbw-border);background:var(--qbw-card);font-size:20px;cursor:pointer}
.qbw-rating[aria-pressed=true]{border-color:hsl(var(--qbw-accent));background:hsl(var(--qbw-accent)/.12)}
.qbw-failure{padding:10px 12px;border:1px solid rgba(220,38,38,.35);border-radius:10px;background:rgba(220,38,38,.07);font-size:13px}
.qbw-failure .qbw-btn{margin-top:8px}
.qbw-log{padding:10px 12px;border:1px dashed var(--qbw-border);border-radius:10px;font-size:12.5px}
.qbw-log-head{display:flex;align-items:center;gap:8px}.qbw-log-head span{flex:1}
.qbw-link-btn{border:0;background:none;padding:0;color:hsl(var(--qbw-accent));cursor:pointer;font-size:12.5px}
.qbw-switch{position:relative;width:34px;height:20px;border-radius:999px;border:0;background:var(--qbw-border);cursor:pointer;flex:none}
.qbw-switch::after{content:"";position:absolute;top:2px;left:2px;width:16px;height:16px;border-radius:50%;background:#fff;transition:left .15s}
.qbw-switch[aria-checked=true]{background:hsl(var(--qbw-accent))}.qbw-switch[aria-checked=true]::after{left:16px}
.qbw-log-list{margin:8px 0 0;padding:0;list-style:none;max-height:140px;overflow:auto;font-family:ui-monospace,monospace;font-size:11px}
.qbw-log-list li{padding:2px 0;border-top:1px solid var(--qbw-border);word-break:break-word}
.qbw-shots{display:flex;flex-direction:column;gap:8px}
.qbw-shots-head{display:flex;align-items:center;gap:8px;position:relative}
.qbw-shot-menu{position:absolute;bottom:calc(100% + 6px);left:0;z-index:2;display:flex;flex-direction:column;min-width:200px;padding:4px;border:1px solid var(--qbw-border);border-radius:10px;background:var(--qbw-bg);box-shadow:0 10px 30px var(--qbw-shadow)}
.qbw-shot-menu button{padding:8px 10px;border:0;border-radius:7px;background:none;text-align:left;cursor:pointer}.qbw-shot-menu button:hover{background:var(--qbw-card-hover)}
.qbw-thumbs{display:flex;flex-wrap:wrap;gap:8px}
.qbw-thumb{position:relative;width:72px;height:54px;border-radius:8px;overflow:hidden;border:1px solid var(--qbw-border);cursor:zoom-in}
.qbw-thumb img{width:100%;height:100%;object-fit:cover}
.qbw-thumb-remove{position:absolute;top:2px;right:2px;width:20px;height:20px;border-radius:50%;border:0;background:rgba(15,23,42,.7);color:#fff;font-size:11px;cursor:pointer}
.qbw-enlarged{position:absolute;inset:0;z-index:3;display:flex;align-items:center;justify-content:center;background:rgba(15,23,42,.85);cursor:zoom-out}
.qbw-enlarged img{max-width:94%;max-height:94%;border-radius:8px}
.qbw-spinner{width:14px;height:14px;border:2px solid currentColor;border-right-color:transparent;border-radius:50%;animation:qbw-spin .7s linear infinite}
@keyframes qbw-spin{to{transform:rotate(360deg)}}
.qbw-roadmap{display:grid;grid-template-columns:repeat(2,minmax(0,1fr));gap:10px}
.qbw-modal .qbw-roadmap{grid-template-columns:repeat(4,minmax(0,1fr))}
@media (max-width:640px){.qbw-modal .qbw-roadmap{grid-template-columns:1fr}}
.qbw-column{padding:8px;border-radius:10px;background:var(--qbw-card);min-width:0}
.qbw-column h3{display:flex;justify-content:space-between;margin:0 0 8px;font-size:12px;font-weight:600;color:var(--qbw-muted);text-transform:uppercase;letter-spacing:.03em}
.qbw-card{display:flex;flex-direction:column;gap:6px;padding:8px;margin-bottom:6px;border:1px solid var(--qbw-border);border-radius:8px;background:var(--qbw-bg);cursor:pointer}
.qbw-card-foot{display:flex;align-items:center;justify-content:space-between}
.qbw-type{display:inline-block;padding:1px 7px;border-radius:999px;font-size:11px;background:var(--qbw-card-hover);color:var(--qbw-muted)}
.qbw-type-bug{background:rgba(239,68,68,.12);color:#dc2626}.qbw-type-feature{background:hsl(var(--qbw-accent)/.12);color:hsl(var(--qbw-accent-text))}
.qbw-status{display:inline-block;padding:2px 8px;border-radius:999px;font-size:11.5px;font-weight:600;background:hsl(var(--qbw-accent)/.12);color:hsl(var(--qbw-accent-text))}
.qbw-ticket h3{margin:8px 0 4px;font-size:16px}.qbw-ticket p{margin:0 0 10px;white-space:pre-wrap}
.qbw-ticket-meta{display:flex;align-items:center;gap:8px}
.qbw-comments{display:flex;flex-direction:column;gap:8px;margin:8px 0 12px}
.qbw-comment{padding:8px 10px;border-radius:10px;background:var(--qbw-card)}.qbw-comment-official{border-left:3px solid hsl(var(--qbw-accent))}
.qbw-comment-author{font-size:12px;font-weight:600}.qbw-comment p{margin:2px 0 0;white-space:pre-wrap}
.qbw-team{margin-left:6px;padding:0 6px;border-radius:999px;background:hsl(var(--qbw-accent));color:#fff;font-size:10.5px}
.qbw-timeline{list-style:none;margin:0;padding:0 0 0 14px;border-left:2px solid var(--qbw-border)}
.qbw-timeline li{position:relative;margin-bottom:14px}
.qbw-timeline li::before{content:"";position:absolute;left:-20px;top:5px;width:10px;height:10px;border-radius:50%;background:hsl(var(--qbw-accent))}
.qbw-timeline h3{margin:4px 0 2px;font-size:14px}.qbw-timeline p{margin:0;color:var(--qbw-muted);white-space:pre-wrap}
.qbw-cat{display:inline-block;padding:1px 7px;border-radius:999px;font-size:11px;font-weight:600}
.qbw-cat-new{background:rgba(34,197,94,.14);color:#16a34a}.qbw-cat-improved{background:hsl(var(--qbw-accent)/.14);color:hsl(var(--qbw-accent-text))}.qbw-cat-fixed{background:rgba(245,158,11,.16);color:#b45309}
.qbw-date{margin-left:8px;color:var(--qbw-muted);font-size:12px}
.qbw-conv{display:flex;align-items:center;gap:10px;width:100%;padding:10px 12px;margin-bottom:6px;border:1px solid var(--qbw-border);border-radius:10px;background:var(--qbw-card);cursor:pointer;text-align:left}
.qbw-empty{padding:24px 8px;text-align:center;color:var(--qbw-muted)}
.qbw-success{display:flex;flex-direction:column;align-items:center;gap:8px;padding:24px 8px;text-align:center}
.qbw-check{display:inline-flex;align-items:center;justify-content:center;width:52px;height:52px;border-radius:50%;background:rgba(34,197,94,.14);color:#16a34a}
.qbw-check svg{width:28px;height:28px}
.qbw-success h3{margin:4px 0 0;font-size:17px}
.qbw-footer{padding:8px 16px;border-top:1px solid var(--qbw-border);text-align:center;font-size:11.5px}
.qbw-footer a{color:var(--qbw-muted);text-decoration:none}.qbw-footer a:hover{text-decoration:underline}
.qbw-picker{position:fixed;inset:0;cursor:crosshair;user-select:none;touch-action:none}
.qbw-picker-region{background:rgba(0,0,0,.35)}
.qbw-picker-element{pointer-events:none}
.qbw-picker-hint{position:fixed;top:16px;left:50%;transform:translateX(-50%);padding:8px 14px;border-radius:999px;background:rgba(15,23,42,.9);color:#fff;font:13px/1.3 system-ui,sans-serif;pointer-events:none}
.qbw-picker-box{position:fixed;border:1px solid hsl(199 89% 48%);box-shadow:0 0 0 9999px rgba(0,0,0,.35);background:transparent}
.qbw-picker-region:has(.qbw-picker-box:not([hidden])){background:transparent}
.qbw-picker-size,.qbw-picker-label{position:absolute;left:0;top:calc(100% + 6px);padding:2px 6px;border-radius:4px;background:rgba(15,23,42,.9);color:#fff;font:11px/1.4 ui-monospace,monospace;white-space:nowrap}
.qbw-picker-size-above{top:auto;bottom:calc(100% + 6px)}
.qbw-picker-highlight{position:fixed;border:2px solid hsl(199 89% 48%);border-radius:3px;background:rgba(148,163,184,.15)}
.qbw-picker-label{top:-20px}.qbw-picker-label-inside{top:2px;left:2px}
`;

/** Puts the style sheet into the document once. */
export function injectWidgetStyles(doc: Document = document): void {
  if (doc.getElementById(WIDGET_STYLE_ID)) return;
  const style = doc.createElement('style');
  style.id = WIDGET_STYLE_ID;
  style.textContent = WIDGET_CSS;
  doc.head.appendChild(style);
}
