// Printing: the document alone (A4) from its own frame, the slip as 80 mm monospaced text.

export function escapeHtml(s: string): string {
  return (s || '').replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]!);
}

const A4 = '<style>@page{size:A4;margin:10mm}@media print{html,body{background:#fff!important}}</style>';

/** The engine's HTML with an A4 page rule added. */
export function a4Document(html: string): string {
  const h = html || '';
  const at = h.search(/<head[^>]*>/i);
  if (at >= 0) {
    const end = h.indexOf('>', at) + 1;
    return h.slice(0, end) + A4 + h.slice(end);
  }
  return A4 + h;
}

/** An A4 page at 96 px per inch: 210 mm x 297 mm. */
export const A4_WIDTH_PX = 794;
export const A4_HEIGHT_PX = 1123;

/** How much an A4-wide document must shrink to fit the available width (never enlarged). */
export function docScale(available: number, natural = A4_WIDTH_PX): number {
  if (!(available > 0) || !(natural > 0) || available >= natural) return 1;
  return Math.floor((available / natural) * 1000) / 1000;
}

/** The height of a rendered document's content, margins included. */
export function contentHeight(doc: Document | null | undefined): number {
  const root = doc?.documentElement;
  const body = doc?.body;
  if (!root || !body) return 0;
  const cs = doc!.defaultView?.getComputedStyle(body);
  const margins = cs ? (parseFloat(cs.marginTop) || 0) + (parseFloat(cs.marginBottom) || 0) : 0;
  return Math.ceil(Math.max(body.scrollHeight + margins, root.getBoundingClientRect().height));
}

/** A page holding only the slip text, sized for an 80 mm roll. */
export function slipDocument(text: string): string {
  return (
    '<!doctype html><html><head><meta charset="utf-8"><title>Slip</title><style>' +
    '@page{size:80mm auto;margin:0}html,body{margin:0;background:#fff;color:#000}' +
    'pre{margin:0;padding:3mm;width:74mm;font:11px/1.3 "DejaVu Sans Mono","Courier New",monospace;white-space:pre-wrap;word-break:break-word}' +
    '</style></head><body><pre>' + escapeHtml(text || '') + '</pre></body></html>'
  );
}

/** Prints the content of a same-origin frame; false when the browser refused. */
export function printFrame(frame: HTMLIFrameElement | null): boolean {
  try {
    const w = frame?.contentWindow;
    if (!w) return false;
    w.focus();
    w.print();
    return true;
  } catch {
    return false;
  }
}

/** Prints a separate HTML page through a hidden frame that is removed afterwards. */
export function printHtml(html: string): Promise<boolean> {
  return new Promise((resolve) => {
    const f = document.createElement('iframe');
    f.setAttribute('sandbox', 'allow-same-origin allow-modals');
    f.setAttribute('aria-hidden', 'true');
    f.title = 'print';
    f.style.cssText = 'position:fixed;right:0;bottom:0;width:0;height:0;border:0;visibility:hidden';
    f.onload = () => {
      const ok = printFrame(f);
      setTimeout(() => f.remove(), 1000);
      resolve(ok);
    };
    f.srcdoc = html;
    document.body.appendChild(f);
  });
}
