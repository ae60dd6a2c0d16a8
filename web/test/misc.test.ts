import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { waDigits, waLink } from '../src/lib/whatsapp';
import { allowedViews, hasPermission } from '../src/lib/access';
import { A4_WIDTH_PX, a4Document, docScale, escapeHtml, slipDocument } from '../src/lib/print';
import { fitWithin } from '../src/lib/image';

describe('WhatsApp pickup links', () => {
  it('builds wa.me links with international digits and the encoded message', () => {
    expect(waLink('+254712345678', 'Hello Jane, KDA 123A is ready & washed')).toBe('https://wa.me/254712345678?text=Hello%20Jane%2C%20KDA%20123A%20is%20ready%20%26%20washed');
    expect(waDigits('0712 345 678')).toBe('254712345678');
    expect(waDigits('712345678')).toBe('254712345678');
    expect(waDigits('+1 202 555 0100')).toBe('12025550100');
  });
  it('still gives a working link without a phone', () => {
    expect(waLink('', 'Hi')).toBe('https://wa.me/?text=Hi');
  });
  it('keeps line breaks in the message', () => {
    expect(waLink('0712345678', 'a\nb')).toContain('text=a%0Ab');
  });
});

const roles = [
  { id: 'admin', name: 'Owner', description: '', isSystem: true, fullAccess: true, allowedViews: ['*'], allowedSuiteTabs: ['*'], actions: {} },
  { id: 'cashier', name: 'Cashier', description: '', isSystem: true, fullAccess: false, allowedViews: ['__preset_frontdesk__'], allowedSuiteTabs: [], actions: { canCreate: true, canPrint: true } },
  { id: 'manager', name: 'Manager', description: '', isSystem: true, fullAccess: false, allowedViews: ['*'], allowedSuiteTabs: [], actions: { canCreate: true, canEdit: true, canExport: true } },
];
const cfg: any = { ok: true, enabled: true, requireLoginOnStart: false, autoLockMinutes: 0, roles, users: [], currentUser: null, auditLog: [] };

describe('screens by role', () => {
  it('keeps a cashier out of settings, reports and staff access', () => {
    const v = allowedViews(cfg, { id: 'u1', name: 'Mary', username: 'mary', roleId: 'cashier' });
    expect(v).toContain('jobs');
    expect(v).toContain('wash');
    expect(v).not.toContain('settings');
    expect(v).not.toContain('reports');
    expect(v).not.toContain('access');
  });
  it('opens everything to an administrator, even without its role', () => {
    expect(allowedViews({ ...cfg, roles: [] }, { id: 'a', name: 'A', username: 'a', roleId: 'ADMIN' })).toContain('settings');
  });
  it('opens everything when staff access is off and nothing when nobody signed in', () => {
    expect(allowedViews({ ...cfg, enabled: false }, null)).toContain('access');
    expect(allowedViews(cfg, null)).toEqual([]);
  });
  it('applies custom permissions before the role', () => {
    const u = { id: 'u', name: 'U', username: 'u', roleId: 'cashier', useCustomPermissions: true, actions: { canDelete: true } };
    expect(hasPermission(cfg, u, 'canDelete')).toBe(true);
    expect(hasPermission(cfg, u, 'canCreate')).toBe(false);
    expect(hasPermission(cfg, { ...u, active: false }, 'canDelete')).toBe(false);
    expect(allowedViews(cfg, { id: 'm', name: 'M', username: 'm', roleId: 'manager' })).not.toContain('settings');
  });
});

describe('printing helpers', () => {
  it('adds the A4 page rule inside the head, or in front of a fragment', () => {
    expect(a4Document('<html><head><title>x</title></head><body>y</body></html>')).toMatch(/^<html><head><style>@page\{size:A4/);
    expect(a4Document('<div>card</div>')).toMatch(/^<style>@page\{size:A4.*<div>card<\/div>$/);
  });
  it('prints the slip as escaped monospaced text on 80 mm', () => {
    const d = slipDocument('TOTAL <KES> & co');
    expect(d).toContain('size:80mm auto');
    expect(d).toContain('TOTAL &lt;KES&gt; &amp; co');
    expect(d).toContain('monospace');
    expect(escapeHtml(`"'`)).toBe('&quot;&#39;');
  });
  it('shrinks the A4 preview to the available width, never enlarging it', () => {
    expect(A4_WIDTH_PX).toBe(794);
    expect(docScale(334)).toBe(0.42);
    expect(docScale(397)).toBe(0.5);
    expect(docScale(794)).toBe(1);
    expect(docScale(1200)).toBe(1);
    expect(docScale(0)).toBe(1);
    expect(docScale(NaN)).toBe(1);
  });
  it('scales big logos down, keeping proportions', () => {
    expect(fitWithin(1600, 800, 320)).toEqual({ w: 320, h: 160 });
    expect(fitWithin(200, 100, 320)).toEqual({ w: 200, h: 100 });
  });
});

describe('icon glyphs', () => {
  it('match the installed icon font', () => {
    const fa = readFileSync(new URL('../node_modules/@fortawesome/fontawesome-free/css/fontawesome.css', import.meta.url), 'utf8');
    const ours = readFileSync(new URL('../src/styles/icons.css', import.meta.url), 'utf8');
    const rules = [...ours.matchAll(/\.fa-([a-z0-9-]+)::before\{content:"\\([0-9a-f]+)"\}/g)];
    expect(rules.length).toBeGreaterThan(40);
    for (const [, name, cp] of rules) expect(fa).toContain(`.fa-${name} {\n  --fa: "\\${cp}"`);
    for (const m of ['shield-halved', 'calendar-check', 'users', 'file-invoice', 'bolt']) expect(ours).toContain(`.fa-${m}::before`);
  });
});
