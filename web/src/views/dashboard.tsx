import { may } from '../lib/access';
import { formatKes } from '../lib/format';
import { useApp } from '../store';
import { Card, Empty, Icon, Money } from '../ui';

function Kpi({ icon, label, value, sub, tone, href }: { icon: string; label: string; value: string; sub?: string; tone?: string; href?: string }) {
  const inner = (
    <>
      <span class="kpi-icon"><Icon name={icon} /></span>
      <span class="kpi-label">{label}</span>
      <strong class="kpi-value">{value}</strong>
      {sub ? <span class="kpi-sub">{sub}</span> : null}
    </>
  );
  return href ? <a class={'kpi ' + (tone || '')} href={href}>{inner}</a> : <div class={'kpi ' + (tone || '')}>{inner}</div>;
}

export function Dashboard() {
  const app = useApp();
  const d = app.data!;
  const k = d.kpis;
  const fin = may(app.access, app.user, 'canViewFinancials');
  const hidden = 'Hidden for your role';
  return (
    <div class="stack">
      <h1 class="page-title"><Icon name="fa-gauge" /> Dashboard</h1>
      <div class="kpis" data-testid="kpis">
        <Kpi icon="fa-sack-dollar" label="Revenue" value={fin ? formatKes(k.workshopRevenueKES) : '—'} sub={fin ? `Jobs ${formatKes(k.releasedJobRevenueKES)} · Wash ${formatKes(k.washRevenueKES)}` : hidden} />
        <Kpi icon="fa-screwdriver-wrench" label="Open jobs" value={String(k.openJobsCount)} sub={fin ? `Worth ${formatKes(k.openJobsValueKES)}` : undefined} href="#/jobs" />
        <Kpi icon="fa-boxes-stacked" label="Low stock" value={String(k.lowStockPartsCount)} sub={`of ${k.partsCount} parts`} tone={k.lowStockPartsCount > 0 ? 'warn' : ''} href="#/store" />
        <Kpi icon="fa-calendar-check" label="Service due" value={String(k.serviceDueCount)} sub={`of ${k.vehiclesCount} vehicles`} tone={k.serviceDueCount > 0 ? 'warn' : ''} href="#/vehicles" />
        <Kpi icon="fa-hand-holding-dollar" label="Commissions" value={fin ? formatKes(k.totalCommissionsKES) : '—'} sub={`${k.mechanicsCount} staff`} />
        <Kpi icon="fa-chart-line" label="Net profit" value={fin ? formatKes(k.netWorkshopProfitKES) : '—'} sub={fin ? `VAT ${formatKes(k.totalVatKES)}` : hidden} tone={fin && k.netWorkshopProfitKES < 0 ? 'bad' : 'good'} />
      </div>

      <Card title="Setup progress" icon="fa-bolt">
        <div class="progress-head">
          <strong>{d.progress.statusLabel}</strong>
          <span>{Math.round(d.progress.healthPct)}%</span>
        </div>
        <div class="bar" role="progressbar" aria-valuenow={d.progress.healthPct} aria-valuemin={0} aria-valuemax={100} aria-label="Setup progress">
          <span style={{ width: Math.max(0, Math.min(100, d.progress.healthPct)) + '%' }} />
        </div>
        <ul class="milestones">
          {d.progress.milestones.map((m) => (
            <li class={m.unlocked ? 'on' : 'off'} data-code={m.code}>
              <span class="m-icon"><i class={'fa ' + m.icon} aria-hidden="true" /></span>
              <div>
                <strong>{m.title}</strong>
                <small>{m.desc}</small>
              </div>
              <span class="m-state">{m.unlocked ? <><Icon name="fa-circle-check" /> Active</> : <><Icon name="fa-lock" /> Locked</>}</span>
            </li>
          ))}
        </ul>
      </Card>

      <Card title="Recent activity" icon="fa-clock-rotate-left">
        {d.recentActivity.length === 0 ? <Empty>No job cards or wash tickets yet.</Empty> : (
          <ul class="rows">
            {d.recentActivity.slice(0, 15).map((a) => (
              <li>
                <a class="row" href={a.kind === 'job' ? `#/jobs/${a.id}` : `#/wash/${a.id}`}>
                  <span class={'kind ' + a.kind}><Icon name={a.kind === 'job' ? 'fa-screwdriver-wrench' : 'fa-soap'} /></span>
                  <span class="row-main"><strong>{a.docNo}</strong> · {a.plateNo}<small>{a.subtitle} · {a.technician} · {a.date}</small></span>
                  <span class="row-side"><Money v={a.totalKES} /><small class={'status s-' + a.status.replace(/\W/g, '')}>{a.status} · {a.paymentMode}</small></span>
                </a>
              </li>
            ))}
          </ul>
        )}
      </Card>
    </div>
  );
}
