// Which screens and actions the signed-in staff account may use.
import type { AccessConfig, ActionName, Role, StaffUser } from './types';

export const VIEWS = [
  { id: 'dashboard', title: 'Dashboard', icon: 'fa-gauge' },
  { id: 'jobs', title: 'Job cards', icon: 'fa-screwdriver-wrench' },
  { id: 'wash', title: 'Wash desk', icon: 'fa-soap' },
  { id: 'store', title: 'Store', icon: 'fa-boxes-stacked' },
  { id: 'vehicles', title: 'Vehicles', icon: 'fa-car' },
  { id: 'staff', title: 'Staff', icon: 'fa-users' },
  { id: 'reports', title: 'Reports', icon: 'fa-chart-line' },
  { id: 'settings', title: 'Settings', icon: 'fa-gear' },
  { id: 'access', title: 'Staff access', icon: 'fa-user-shield' },
] as const;
export type ViewId = (typeof VIEWS)[number]['id'];

/** Screen sets named by the stored role lists. */
export const VIEW_PRESETS: Record<string, ViewId[]> = {
  __preset_frontdesk__: ['dashboard', 'jobs', 'wash', 'vehicles', 'store'],
  __preset_finance__: ['dashboard', 'jobs', 'wash', 'store', 'vehicles', 'staff', 'reports'],
};

export function findRole(cfg: Pick<AccessConfig, 'roles'> | null, roleId: string | undefined): Role | undefined {
  const id = (roleId || '').toLowerCase();
  return cfg?.roles?.find((r) => (r.id || '').toLowerCase() === id);
}

/** The same rule the engine applies to its requests. */
export function hasPermission(cfg: Pick<AccessConfig, 'roles'> | null, user: StaffUser | null, name: ActionName): boolean {
  if (!user || user.active === false) return false;
  const role = findRole(cfg, user.roleId);
  if (role && role.fullAccess) return true;
  if ((user.roleId || '').toLowerCase() === 'admin') return true;
  if (user.useCustomPermissions && user.actions && typeof user.actions === 'object') return !!user.actions[name];
  if (role && role.actions && typeof role.actions === 'object') return !!role.actions[name];
  return false;
}

function expand(list: string[] | undefined): Set<string> | 'all' {
  const out = new Set<string>();
  for (const v of list || []) {
    if (v === '*') return 'all';
    if (VIEW_PRESETS[v]) VIEW_PRESETS[v].forEach((x) => out.add(x));
    else out.add(v);
  }
  return out;
}

/** Screens open to the user. With staff access off every screen is open. */
export function allowedViews(cfg: AccessConfig | null, user: StaffUser | null): ViewId[] {
  const all = VIEWS.map((v) => v.id) as ViewId[];
  if (!cfg || !cfg.enabled) return all;
  if (!user) return [];
  const role = findRole(cfg, user.roleId);
  if ((role && role.fullAccess) || (user.roleId || '').toLowerCase() === 'admin') return all;
  const list = user.useCustomPermissions && Array.isArray(user.allowedViews) ? user.allowedViews : role?.allowedViews;
  const set = expand(list);
  let views: ViewId[] = set === 'all' ? all.filter((v) => v !== 'access') : all.filter((v) => set.has(v));
  if (!views.includes('dashboard')) views = ['dashboard', ...views];
  if (hasPermission(cfg, user, 'canManageSettings') && !views.includes('settings')) views.push('settings');
  if (hasPermission(cfg, user, 'canManageUsers') && !views.includes('access')) views.push('access');
  if (!hasPermission(cfg, user, 'canManageSettings')) views = views.filter((v) => v !== 'settings');
  if (!hasPermission(cfg, user, 'canManageUsers')) views = views.filter((v) => v !== 'access');
  return views;
}

/** With staff access off, or for a signed-in account holding the permission. */
export function may(cfg: AccessConfig | null, user: StaffUser | null, name: ActionName): boolean {
  if (!cfg || !cfg.enabled) return true;
  return hasPermission(cfg, user, name);
}
