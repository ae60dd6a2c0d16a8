// The interface's shared state: the workshop snapshot and the staff session.
import { useEffect, useState } from 'preact/hooks';
import { apiGet, apiPost, onSignInRequired, query, tokens } from './lib/api';
import type { AccessConfig, StaffUser, WorkshopState } from './lib/types';

export interface AppState {
  data: WorkshopState | null;
  loadError: string;
  loading: boolean;
  access: AccessConfig | null;
  accessError: string;
  user: StaffUser | null;
  locked: boolean;
  lockReason: string;
}

let current: AppState = {
  data: null, loadError: '', loading: false, access: null, accessError: '', user: null, locked: false, lockReason: '',
};
const subs = new Set<() => void>();

export function getState(): AppState {
  return current;
}
export function setState(patch: Partial<AppState>): void {
  current = { ...current, ...patch };
  subs.forEach((f) => f());
}
export function useApp(): AppState {
  const [, force] = useState(0);
  useEffect(() => {
    const f = () => force((n) => n + 1);
    subs.add(f);
    return () => void subs.delete(f);
  }, []);
  return current;
}

/** Reloads the workshop snapshot; every screen shows from it. */
export async function reload(): Promise<boolean> {
  setState({ loading: true });
  const r = await apiGet<WorkshopState>('/api/state');
  if (r.ok) setState({ data: r.data, loadError: '', loading: false });
  else setState({ loadError: r.error, loading: false });
  return r.ok;
}

export function rememberSignIn(cfg: AccessConfig | null): boolean {
  return !!cfg && !cfg.requireLoginOnStart;
}

/** Reads the staff access configuration with the current token and decides whether to lock. */
export async function loadAccess(): Promise<void> {
  const r = await apiGet<AccessConfig>('/api/morvek/rbac/config' + query({ _mvk_tok: tokens.get() }));
  if (!r.ok) {
    // Without the staff access routes the workshop still works, unlocked.
    setState({ access: null, accessError: r.error, user: null, locked: false });
    return;
  }
  const cfg = r.data;
  const user = cfg.currentUser || null;
  if (cfg.enabled && !user) tokens.clear();
  setState({ access: cfg, accessError: '', user, locked: !!cfg.enabled && !user });
}

export function applyAccess(cfg: AccessConfig, token?: string): void {
  if (token !== undefined) tokens.set(token, rememberSignIn(cfg));
  const user = cfg.currentUser || null;
  setState({ access: cfg, user, locked: !!cfg.enabled && !user, lockReason: '' });
}

export async function signOut(reason = ''): Promise<void> {
  const tok = tokens.get();
  if (tok) await apiPost('/api/morvek/rbac/logout', { token: tok });
  tokens.clear();
  setState({ user: null, locked: !!current.access?.enabled, lockReason: reason });
  await loadAccess();
  if (reason) setState({ lockReason: reason });
}

/** After the engine asked for a sign-in: lock, then read the accounts again so the sign-in screen lists the current ones
 * (staff access may have been turned on, or accounts added, since the page was opened). */
export async function lockForSignIn(reason: string): Promise<void> {
  tokens.clear();
  setState({ user: null, locked: true, lockReason: reason });
  const r = await apiGet<AccessConfig>('/api/morvek/rbac/config');
  if (r.ok) setState({ access: r.data, accessError: '', user: null, locked: r.data.enabled !== false, lockReason: reason });
}

onSignInRequired((r) => {
  void lockForSignIn(r.error);
});
