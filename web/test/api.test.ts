import { describe, expect, it } from 'vitest';
import { interpret, query, TokenStore, withTokenBody, withTokenQuery } from '../src/lib/api';

class Mem {
  m = new Map<string, string>();
  getItem(k: string) { return this.m.has(k) ? this.m.get(k)! : null; }
  setItem(k: string, v: string) { this.m.set(k, v); }
  removeItem(k: string) { this.m.delete(k); }
}

describe('session token on every call', () => {
  it('adds the query parameter', () => {
    expect(withTokenQuery('/api/job-view?id=3', 'MVKSESS-AB')).toBe('/api/job-view?id=3&_mvk_tok=MVKSESS-AB');
    expect(withTokenQuery('/api/state', 'MVKSESS-AB')).toBe('/api/state?_mvk_tok=MVKSESS-AB');
  });
  it('replaces an old token and leaves URLs alone without one', () => {
    expect(withTokenQuery('/api/state?_MVK_TOK=OLD&x=1', 'NEW')).toBe('/api/state?x=1&_mvk_tok=NEW');
    expect(withTokenQuery('/api/state?x=1', '  ')).toBe('/api/state?x=1');
  });
  it('adds the body member without changing the original body', () => {
    const body = { plateNo: 'KDA 123A' };
    const sent = withTokenBody(body, ' MVKSESS-1 ');
    expect(sent).toEqual({ plateNo: 'KDA 123A', _mvkToken: 'MVKSESS-1' });
    expect(body).toEqual({ plateNo: 'KDA 123A' });
    expect(withTokenBody({ a: 1, _mvkToken: 'stale' } as any, '')).toEqual({ a: 1 });
  });
  it('builds query strings from set values only', () => {
    expect(query({ id: 4, no: '' })).toBe('?id=4');
    expect(query({ type: 'workshop_pnl' })).toBe('?type=workshop_pnl');
    expect(query({ x: undefined })).toBe('');
  });
  it('keeps the token per tab, or remembered when asked', () => {
    const s = new Mem(), l = new Mem();
    const t = new TokenStore(s, l);
    t.set('MVKSESS-X', false);
    expect(t.get()).toBe('MVKSESS-X');
    expect(s.getItem('mvk.staffToken')).toBe('MVKSESS-X');
    expect(l.getItem('mvk.staffToken')).toBeNull();
    t.set('MVKSESS-Y', true);
    expect(new TokenStore(new Mem(), l).get()).toBe('MVKSESS-Y');
    t.clear();
    expect(t.get()).toBe('');
    expect(l.getItem('mvk.staffToken')).toBeNull();
  });
});

describe('reading the engine answers', () => {
  it('passes success answers through', () => {
    const r = interpret(200, '{"ok":true,"id":3,"partId":3}');
    expect(r.ok && r.data.partId).toBe(3);
  });
  it('accepts the state snapshot, which has no ok member', () => {
    expect(interpret(200, '{"settings":{}}').ok).toBe(true);
  });
  it('keeps the refusal sentence', () => {
    const r = interpret(400, '{"ok":false,"error":"DOUBLE-RELEASE SHIELD: Job card JOB-2025-0001 is already completed and released."}');
    expect(r.ok).toBe(false);
    expect(!r.ok && r.error).toBe('DOUBLE-RELEASE SHIELD: Job card JOB-2025-0001 is already completed and released.');
  });
  it('marks a sign-in request and a denial', () => {
    const a = interpret(401, '{"ok":false,"rbacRequired":true,"error":"Please sign in with your staff account to perform this action."}');
    expect(!a.ok && a.rbacRequired).toBe(true);
    const b = interpret(403, '{"ok":false,"rbacDenied":true,"error":"This action is restricted by your administrator."}');
    expect(!b.ok && b.rbacDenied && b.error).toBe('This action is restricted by your administrator.');
    const c = interpret(401, '{"ok":false,"error":"Incorrect PIN. Please try again."}');
    expect(!c.ok && c.rbacRequired).toBeFalsy();
  });
  it('never fails silently on odd answers', () => {
    const r = interpret(404, 'Not found');
    expect(!r.ok && r.error).toContain('404');
    const z = interpret(0, '');
    expect(!z.ok && z.error).toMatch(/cannot be reached/);
    const e = interpret(500, '{"ok":false}');
    expect(!e.ok && e.error).toContain('500');
  });
});
