import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { apiPost, tokens } from '../lib/api';
import { hasPermission } from '../lib/access';
import { ACTION_NAMES, type AccessConfig, type ActionName, type Role, type StaffUser } from '../lib/types';
import { applyAccess, getState, loadAccess, reload, signOut, useApp } from '../store';
import { Btn, Card, Empty, Field, Icon, Notice, Select, useAction } from '../ui';

const ACTION_LABELS: Record<ActionName, string> = {
  canCreate: 'Create', canEdit: 'Edit', canDelete: 'Delete', canExport: 'Export', canPrint: 'Print',
  canViewFinancials: 'See money', canManageSettings: 'Settings', canManageUsers: 'Users',
};

/** Locks the workstation after the configured idle minutes. */
export function useAutoLock() {
  const app = useApp();
  const minutes = app.access?.enabled && app.user ? Number(app.access.autoLockMinutes) || 0 : 0;
  useEffect(() => {
    if (minutes <= 0) return;
    let timer = 0;
    const arm = () => {
      clearTimeout(timer);
      timer = window.setTimeout(() => {
        if (getState().user) signOut(`Locked after ${minutes} idle minute${minutes === 1 ? '' : 's'}.`);
      }, minutes * 60000);
    };
    const events = ['pointerdown', 'keydown', 'wheel', 'touchstart'];
    events.forEach((e) => addEventListener(e, arm, { passive: true }));
    arm();
    return () => {
      clearTimeout(timer);
      events.forEach((e) => removeEventListener(e, arm));
    };
  }, [minutes, app.user?.id]);
}

export function LockScreen() {
  const app = useApp();
  const cfg = app.access;
  const users = (cfg?.users || []).filter((u) => u.active !== false);
  const [userId, setUserId] = useState('');
  const [pin, setPin] = useState('');
  const act = useAction();
  const pinRef = useRef<HTMLInputElement>(null);
  const chosen = users.find((u) => u.id === userId);

  async function submit(e: Event) {
    e.preventDefault();
    if (!userId) {
      act.setMsg({ kind: 'error', text: 'Choose your account first.' });
      return;
    }
    const r = await act.run('Signing in', () => apiPost<{ token: string; user: StaffUser; config: AccessConfig }>('/api/morvek/rbac/login', { userId, pin }));
    setPin('');
    if (r && r.ok) {
      applyAccess(r.data.config, r.data.token);
      await reload();
    }
  }

  return (
    <main class="lock" id="main-content">
      <form class="lock-card" onSubmit={submit} aria-label="Staff sign-in">
        <div class="lock-head">
          {app.data?.settings.logoDataURI ? <img class="logo" src={app.data.settings.logoDataURI} alt="" /> : <span class="logo-fallback" aria-hidden="true"><Icon name="fa-lock" /></span>}
          <div>
            <h1>{app.data?.settings.workshopName || 'Workshop'}</h1>
            <p class="muted">Sign in with your staff account</p>
          </div>
        </div>
        {app.lockReason ? <p class="notice info" role="status">{app.lockReason}</p> : null}
        <fieldset class="accounts">
          <legend>Account</legend>
          {users.length === 0 ? <Empty>No active accounts.</Empty> : users.map((u) => (
            <button type="button" class={'account' + (u.id === userId ? ' on' : '')} aria-pressed={u.id === userId ? 'true' : 'false'}
              onClick={() => { setUserId(u.id); setTimeout(() => pinRef.current?.focus(), 0); }}>
              <Icon name="fa-user" /> <span><strong>{u.name || u.username}</strong><small>{cfg?.roles.find((r) => r.id.toLowerCase() === (u.roleId || '').toLowerCase())?.name || u.roleId}</small></span>
            </button>
          ))}
        </fieldset>
        <div class="field">
          <label for="lock-pin">PIN{chosen && chosen.hasPin === false ? ' (this account has no PIN)' : ''}</label>
          <input id="lock-pin" ref={pinRef} type="password" inputMode="numeric" autoComplete="off" value={pin} onInput={(e) => setPin((e.currentTarget as HTMLInputElement).value)} />
        </div>
        <Btn type="submit" busy={act.busy} icon="fa-unlock" class="btn primary big">Sign in</Btn>
        <Notice msg={act.msg} />
      </form>
    </main>
  );
}

type EditUser = StaffUser & { pin?: string };

export function AccessView() {
  const app = useApp();
  const cfg = app.access;
  const [users, setUsers] = useState<EditUser[]>([]);
  const [roles, setRoles] = useState<Role[]>([]);
  const [enabled, setEnabled] = useState(false);
  const [requireLogin, setRequireLogin] = useState(false);
  const [autoLock, setAutoLock] = useState('0');
  const [adminPin, setAdminPin] = useState('');
  const save = useAction();
  const out = useAction();

  const reset = (c: AccessConfig | null) => {
    if (!c) return;
    setUsers(c.users.map((u) => ({ ...u, pin: '' })));
    setRoles(c.roles.map((r) => ({ ...r, actions: { ...(r.actions || {}) } })));
    setEnabled(!!c.enabled);
    setRequireLogin(!!c.requireLoginOnStart);
    setAutoLock(String(c.autoLockMinutes || 0));
  };
  useEffect(() => reset(cfg), [cfg]);
  const isAdmin = useMemo(() => !cfg?.enabled || hasPermission(cfg, app.user, 'canManageUsers'), [cfg, app.user]);

  if (!cfg) {
    return (
      <div class="stack">
        <h1 class="page-title"><Icon name="fa-user-shield" /> Staff access</h1>
        <Card><p role="alert">{app.accessError || 'Staff access settings are not available.'}</p><Btn icon="fa-rotate" onClick={() => loadAccess()}>Try again</Btn></Card>
      </div>
    );
  }

  const upd = (i: number, patch: Partial<EditUser>) => setUsers((l) => l.map((u, k) => (k === i ? { ...u, ...patch } : u)));
  const updRole = (i: number, name: ActionName, v: boolean) => setRoles((l) => l.map((r, k) => (k === i ? { ...r, actions: { ...r.actions, [name]: v } } : r)));

  async function submit(e: Event) {
    e.preventDefault();
    const body = {
      token: tokens.get(),
      adminPin: adminPin.trim() || undefined,
      enabled,
      requireLoginOnStart: requireLogin,
      autoLockMinutes: Math.max(0, parseInt(autoLock, 10) || 0),
      roles,
      users: users.map(({ hasPin, ...u }) => ({ ...u, pin: (u.pin || '').trim() || undefined })),
      auditNote: enabled && !cfg!.enabled ? 'Turned on staff access' : !enabled && cfg!.enabled ? 'Turned off staff access' : undefined,
    };
    const r = await save.run('Saving users and roles', () => apiPost<AccessConfig>('/api/morvek/rbac/save', body),
      (c) => c.enabled ? 'Saved. Staff access is on.' : 'Saved. Staff access is off.');
    if (r && r.ok) {
      setAdminPin('');
      const tok = r.data.token;
      if (tok) applyAccess(r.data, tok);
      else applyAccess(r.data);
    }
  }

  return (
    <div class="stack">
      <div class="page-head">
        <h1 class="page-title"><Icon name="fa-user-shield" /> Staff access</h1>
        {cfg.enabled && app.user ? <Btn kind="secondary" icon="fa-right-from-bracket" busy={out.busy} onClick={() => out.run('Signing out', async () => { await signOut('Signed out.'); return { ok: true, status: 200, data: {} }; })}>Sign out {app.user.name}</Btn> : null}
      </div>
      {!isAdmin ? <Card><p>Only an administrator can change users and roles.</p></Card> : (
        <form onSubmit={submit} class="stack" aria-label="Users and roles">
          <Card title="Staff access" icon="fa-lock">
            <label class="check big"><input type="checkbox" checked={enabled} onChange={(e) => setEnabled((e.currentTarget as HTMLInputElement).checked)} name="enabled" /> Staff must sign in with a PIN</label>
            <label class="check"><input type="checkbox" checked={requireLogin} onChange={(e) => setRequireLogin((e.currentTarget as HTMLInputElement).checked)} /> Ask again whenever the browser is reopened (do not remember sign-ins)</label>
            <div class="grid">
              <Field label="Auto-lock after idle minutes (0 = never)" inputMode="numeric" value={autoLock} onValue={setAutoLock} name="autoLockMinutes" />
              {cfg.enabled && !app.user ? <Field label="Administrator PIN" type="password" inputMode="numeric" value={adminPin} onValue={setAdminPin} /> : null}
            </div>
          </Card>
          <Card title="Users" icon="fa-users" actions={<Btn type="button" kind="secondary" icon="fa-user-plus" onClick={() => setUsers((l) => [...l, { id: '', name: '', username: '', roleId: 'cashier', active: true, useCustomPermissions: false, allowedViews: [], allowedSuiteTabs: [], pin: '' }])}>Add user</Btn>}>
            <ul class="user-list">
              {users.map((u, i) => (
                <li class="user-row" data-user={u.username || u.name}>
                  <Field label="Name" value={u.name} onValue={(v) => upd(i, { name: v })} name={`user-name-${i}`} />
                  <Field label="Username" value={u.username} onValue={(v) => upd(i, { username: v })} autoCapitalize="none" name={`user-username-${i}`} />
                  <Select label="Role" value={u.roleId} onValue={(v) => upd(i, { roleId: v })} options={roles.map((r) => ({ value: r.id, label: r.name }))} name={`user-role-${i}`} />
                  <Field label={u.hasPin ? 'New PIN (blank keeps it)' : 'PIN (4-8 digits)'} type="password" inputMode="numeric" autoComplete="new-password" value={u.pin || ''} onValue={(v) => upd(i, { pin: v.replace(/\D/g, '').slice(0, 8) })} name={`user-pin-${i}`} />
                  <label class="check"><input type="checkbox" checked={u.active !== false} onChange={(e) => upd(i, { active: (e.currentTarget as HTMLInputElement).checked })} /> Active</label>
                  <span class={'badge ' + (u.hasPin ? 'good' : 'warn')}>{u.hasPin ? 'PIN set' : 'No PIN'}</span>
                  {u.id !== 'usr-admin' ? <button type="button" class="icon-btn" aria-label={`Remove ${u.name || 'user'}`} title="Remove" onClick={() => setUsers((l) => l.filter((_, k) => k !== i))}><Icon name="fa-xmark" /></button> : null}
                </li>
              ))}
            </ul>
          </Card>
          <Card title="Roles" icon="fa-id-badge">
            <div class="table-wrap">
              <table class="table roles">
                <thead><tr><th scope="col">Role</th>{ACTION_NAMES.map((a) => <th scope="col" class="c">{ACTION_LABELS[a]}</th>)}</tr></thead>
                <tbody>
                  {roles.map((r, i) => (
                    <tr>
                      <th scope="row">{r.name}<small class="block">{r.description}</small></th>
                      {ACTION_NAMES.map((a) => (
                        <td class="c"><input type="checkbox" aria-label={`${r.name}: ${ACTION_LABELS[a]}`} checked={r.fullAccess || !!r.actions?.[a]} disabled={r.fullAccess} onChange={(e) => updRole(i, a, (e.currentTarget as HTMLInputElement).checked)} /></td>
                      ))}
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
          </Card>
          <div class="form-actions sticky">
            <Btn type="submit" busy={save.busy} icon="fa-floppy-disk">Save users and roles</Btn>
            <Btn type="button" kind="secondary" onClick={() => reset(cfg)}>Undo changes</Btn>
            <Notice msg={save.msg} />
          </div>
        </form>
      )}
      {isAdmin ? (
        <Card title="Audit log" icon="fa-clock-rotate-left" actions={<Btn kind="secondary" icon="fa-rotate" onClick={() => loadAccess()}>Refresh</Btn>}>
          {cfg.auditLog.length === 0 ? <Empty>No entries yet.</Empty> : (
            <div class="table-wrap">
              <table class="table" data-testid="audit-log">
                <thead><tr><th scope="col">Time</th><th scope="col">Who</th><th scope="col">What</th></tr></thead>
                <tbody>{cfg.auditLog.map((a) => <tr><td class="nowrap">{a.ts}</td><td>{a.actor}</td><td>{a.event}</td></tr>)}</tbody>
              </table>
            </div>
          )}
        </Card>
      ) : null}
    </div>
  );
}
