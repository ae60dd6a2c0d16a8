// Talking to the engine: JSON in, JSON out, with the staff session token on every call.

export type ApiOk<T> = { ok: true; status: number; data: T };
export type ApiFail = {
  ok: false;
  status: number;
  error: string;
  rbacRequired?: boolean;
  rbacDenied?: boolean;
  data?: any;
};
export type ApiResult<T = any> = ApiOk<T> | ApiFail;

export const TOKEN_QUERY = '_mvk_tok';
export const TOKEN_BODY = '_mvkToken';
const STORE_KEY = 'mvk.staffToken';

/** Adds the token as the "_mvk_tok" query parameter (replacing one already there). */
export function withTokenQuery(path: string, token: string): string {
  const t = (token || '').trim();
  if (!t) return path;
  const hashAt = path.indexOf('#');
  const hash = hashAt >= 0 ? path.slice(hashAt) : '';
  const noHash = hashAt >= 0 ? path.slice(0, hashAt) : path;
  const q = noHash.indexOf('?');
  const base = q >= 0 ? noHash.slice(0, q) : noHash;
  const parts = (q >= 0 ? noHash.slice(q + 1) : '')
    .split('&')
    .filter((p) => p !== '' && p.split('=')[0].toLowerCase() !== TOKEN_QUERY);
  parts.push(TOKEN_QUERY + '=' + encodeURIComponent(t));
  return base + '?' + parts.join('&') + hash;
}

/** A copy of the body with the "_mvkToken" member set (the body itself is not changed). */
export function withTokenBody<T extends object>(body: T, token: string): T & { _mvkToken?: string } {
  const copy: any = { ...(body || {}) };
  const t = (token || '').trim();
  if (t) copy[TOKEN_BODY] = t;
  else delete copy[TOKEN_BODY];
  return copy;
}

/** Builds a query string from defined, non-empty values. */
export function query(params: Record<string, string | number | undefined | null>): string {
  const parts: string[] = [];
  for (const [k, v] of Object.entries(params)) {
    if (v === undefined || v === null || v === '') continue;
    parts.push(encodeURIComponent(k) + '=' + encodeURIComponent(String(v)));
  }
  return parts.length ? '?' + parts.join('&') : '';
}

/** Turns an HTTP status and body text into a result, keeping the engine's own sentence. */
export function interpret<T = any>(status: number, text: string): ApiResult<T> {
  let data: any = undefined;
  try {
    data = text ? JSON.parse(text) : undefined;
  } catch {
    data = undefined;
  }
  const isObj = data !== null && typeof data === 'object' && !Array.isArray(data);
  if (status >= 200 && status < 300 && isObj && data.ok !== false) {
    return { ok: true, status, data };
  }
  let error = '';
  if (isObj && typeof data.error === 'string' && data.error.trim()) error = data.error;
  else if (status === 0) error = 'The workshop engine cannot be reached. Check that it is running.';
  else if (text && !isObj) error = `The engine answered ${status}: ${text.slice(0, 200)}`;
  else error = `The engine answered with status ${status}.`;
  return {
    ok: false,
    status,
    error,
    rbacRequired: isObj && data.rbacRequired === true ? true : undefined,
    rbacDenied: isObj && data.rbacDenied === true ? true : undefined,
    data: isObj ? data : undefined,
  };
}

interface KeyStore {
  getItem(k: string): string | null;
  setItem(k: string, v: string): void;
  removeItem(k: string): void;
}

/** Holds the staff session token: for this tab only, or remembered across browser restarts. */
export class TokenStore {
  private value = '';
  constructor(private session?: KeyStore, private local?: KeyStore) {
    this.value = (session?.getItem(STORE_KEY) || local?.getItem(STORE_KEY) || '').trim();
  }
  get(): string {
    return this.value;
  }
  set(token: string, remember: boolean): void {
    this.value = (token || '').trim();
    this.session?.removeItem(STORE_KEY);
    this.local?.removeItem(STORE_KEY);
    if (!this.value) return;
    this.session?.setItem(STORE_KEY, this.value);
    if (remember) this.local?.setItem(STORE_KEY, this.value);
  }
  clear(): void {
    this.set('', false);
  }
}

function safeStorage(kind: 'sessionStorage' | 'localStorage'): KeyStore | undefined {
  try {
    const s = (globalThis as any)[kind] as KeyStore | undefined;
    if (!s) return undefined;
    s.getItem('x');
    return s;
  } catch {
    return undefined;
  }
}

export const tokens = new TokenStore(safeStorage('sessionStorage'), safeStorage('localStorage'));

type Listener = (r: ApiFail, path: string) => void;
const authListeners: Listener[] = [];
/** Called when the engine asks for a sign-in (401 with "rbacRequired"). */
export function onSignInRequired(l: Listener): void {
  authListeners.push(l);
}

async function send<T>(method: string, path: string, body?: object): Promise<ApiResult<T>> {
  const tok = tokens.get();
  let url = path;
  const init: RequestInit = { method, headers: {}, cache: 'no-store' };
  if (method === 'GET') {
    url = withTokenQuery(path, tok);
  } else {
    (init.headers as any)['Content-Type'] = 'application/json';
    init.body = JSON.stringify(withTokenBody(body || {}, tok));
  }
  let res: ApiResult<T>;
  try {
    const r = await fetch(url, init);
    res = interpret<T>(r.status, await r.text());
  } catch {
    res = interpret<T>(0, '');
  }
  if (!res.ok && res.status === 401 && res.rbacRequired) authListeners.forEach((l) => l(res as ApiFail, path));
  return res;
}

export function apiGet<T = any>(path: string): Promise<ApiResult<T>> {
  return send<T>('GET', path);
}

export function apiPost<T = any>(path: string, body?: object): Promise<ApiResult<T>> {
  return send<T>('POST', path, body);
}
