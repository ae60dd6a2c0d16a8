import { useEffect, useState } from 'preact/hooks';
import { allowedViews, VIEWS, type ViewId } from './lib/access';
import { useApp, reload, loadAccess, signOut } from './store';
import { Btn, Icon } from './ui';
import { Dashboard } from './views/dashboard';
import { Jobs } from './views/jobs';
import { Wash } from './views/wash';
import { Store } from './views/store';
import { Vehicles } from './views/vehicles';
import { Staff } from './views/staff';
import { Reports } from './views/reports';
import { SettingsView } from './views/settings';
import { AccessView, LockScreen, useAutoLock } from './views/access';

function parseHash(): string[] {
  const h = (location.hash || '').replace(/^#\/?/, '');
  const parts = h.split('/').filter(Boolean).map(decodeURIComponent);
  return parts.length ? parts : ['dashboard'];
}

export function useRoute(): string[] {
  const [r, setR] = useState(parseHash());
  useEffect(() => {
    const f = () => setR(parseHash());
    addEventListener('hashchange', f);
    return () => removeEventListener('hashchange', f);
  }, []);
  return r;
}

export function go(path: string) {
  location.hash = '#/' + path;
}

function contrastOn(hex: string): string {
  const m = /^#?([0-9a-f]{6})$/i.exec((hex || '').trim());
  if (!m) return '#fff';
  const n = parseInt(m[1], 16);
  const y = (0.299 * (n >> 16) + 0.587 * ((n >> 8) & 255) + 0.114 * (n & 255)) / 255;
  return y > 0.62 ? '#111' : '#fff';
}

export function App() {
  const app = useApp();
  const route = useRoute();
  const [more, setMore] = useState(false);
  useAutoLock();

  useEffect(() => {
    loadAccess().then(() => reload());
  }, []);

  const brand = app.data?.settings.brandColor || '#ea580c';
  useEffect(() => {
    document.documentElement.style.setProperty('--brand', /^#[0-9a-f]{3,8}$/i.test(brand) ? brand : '#ea580c');
    document.documentElement.style.setProperty('--on-brand', contrastOn(brand));
    if (app.data?.settings.workshopName) document.title = app.data.settings.workshopName;
  }, [brand, app.data?.settings.workshopName]);

  useEffect(() => setMore(false), [route.join('/')]);
  useEffect(() => {
    if (!more) return;
    const onKey = (e: KeyboardEvent) => { if (e.key === 'Escape') setMore(false); };
    addEventListener('keydown', onKey);
    return () => removeEventListener('keydown', onKey);
  }, [more]);

  if (app.locked) return <LockScreen />;

  const views = allowedViews(app.access, app.user);
  const view = route[0] as ViewId;
  const known = VIEWS.some((v) => v.id === view);
  const allowed = views.includes(view);
  const s = app.data?.settings;
  const navItems = VIEWS.filter((v) => views.includes(v.id));
  const phoneMain = navItems.slice(0, 4);
  const phoneMore = navItems.slice(4);

  let body;
  if (!known) body = <p class="empty">This screen does not exist. <a href="#/dashboard">Back to the dashboard</a>.</p>;
  else if (!allowed) body = (
    <div class="card denied" role="alert" data-testid="view-denied">
      <h2><Icon name="fa-lock" /> Not available for your account</h2>
      <p>Your staff role does not include the {VIEWS.find((v) => v.id === view)?.title} screen. Ask your administrator.</p>
    </div>
  );
  else if (!app.data && (view !== 'access')) body = app.loadError ? (
    <div class="card" role="alert">
      <h2><Icon name="fa-triangle-exclamation" /> The workshop data could not be loaded</h2>
      <p>{app.loadError}</p>
      <Btn icon="fa-rotate" onClick={() => reload()}>Try again</Btn>
    </div>
  ) : <p class="loading"><Icon name="fa-spinner spin" /> Loading the workshop…</p>;
  else {
    const rest = route.slice(1);
    body = {
      dashboard: () => <Dashboard />,
      jobs: () => <Jobs sub={rest} />,
      wash: () => <Wash sub={rest} />,
      store: () => <Store />,
      vehicles: () => <Vehicles />,
      staff: () => <Staff />,
      reports: () => <Reports />,
      settings: () => <SettingsView />,
      access: () => <AccessView />,
    }[view]();
  }

  return (
    <div class="shell">
      <a class="skip" href="#main-content" onClick={(e) => { e.preventDefault(); document.getElementById('main-content')?.focus(); }}>Skip to content</a>
      <header class="topbar">
        <div class="brandmark">
          {s?.logoDataURI ? <img class="logo" src={s.logoDataURI} alt="" /> : <span class="logo-fallback" aria-hidden="true"><Icon name="fa-wrench" /></span>}
          <div class="brand-text">
            <strong>{s?.workshopName || 'Workshop'}</strong>
            {s?.tagline ? <small>{s.tagline}</small> : null}
          </div>
        </div>
        <div class="top-actions">
          {app.loading ? <span class="sync" title="Refreshing"><Icon name="fa-spinner spin" label="Refreshing" /></span> : null}
          {app.access?.enabled && app.user ? (
            <div class="who" data-testid="signed-in-user">
              <Icon name="fa-user" /> <span class="who-name">{app.user.name || app.user.username}</span>
              <button class="icon-btn" title="Lock" aria-label="Lock the workstation" onClick={() => signOut('Workstation locked.')}><Icon name="fa-lock" /></button>
            </div>
          ) : null}
        </div>
      </header>
      <nav class="sidenav" aria-label="Main">
        {navItems.map((v) => (
          <a href={'#/' + v.id} class={v.id === view ? 'active' : ''} aria-current={v.id === view ? 'page' : undefined}>
            <Icon name={v.icon} /> <span>{v.title}</span>
          </a>
        ))}
      </nav>
      <main id="main-content" tabIndex={-1} class="main">{body}</main>
      <nav class="tabbar" aria-label="Main (phone)">
        {phoneMain.map((v) => (
          <a href={'#/' + v.id} class={v.id === view ? 'active' : ''} aria-current={v.id === view ? 'page' : undefined}>
            <Icon name={v.icon} /><span>{v.title}</span>
          </a>
        ))}
        {phoneMore.length ? (
          <button type="button" class={'more' + (phoneMore.some((v) => v.id === view) ? ' active' : '')} aria-expanded={more ? 'true' : 'false'} aria-controls="more-menu" onClick={() => setMore(!more)}>
            <Icon name="fa-list" /><span>More</span>
          </button>
        ) : null}
      </nav>
      {more ? <div class="more-backdrop" aria-hidden="true" onClick={() => setMore(false)} /> : null}
      {more ? (
        <div id="more-menu" class="more-menu" role="menu">
          {phoneMore.map((v) => (
            <a role="menuitem" href={'#/' + v.id} class={v.id === view ? 'active' : ''}><Icon name={v.icon} /> {v.title}</a>
          ))}
        </div>
      ) : null}
    </div>
  );
}
