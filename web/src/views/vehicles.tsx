import { useState } from 'preact/hooks';
import { apiPost } from '../lib/api';
import { formatKm, normalisePlate } from '../lib/format';
import { numberProblem, toForm, vehicleRequest } from '../lib/forms';
import { VEHICLE_CLASSES, type Vehicle } from '../lib/types';
import { may } from '../lib/access';
import { reload, useApp } from '../store';
import { Area, Btn, Card, Empty, Field, Icon, Money, Notice, Select, useAction, useForm } from '../ui';

const KEYS = ['plateNo', 'makeModel', 'vehicleClass', 'ownerName', 'ownerPhone', 'currentOdometerKm', 'nextServiceKm', 'notes'];
const empty = () => ({ ...toForm(null, KEYS), vehicleClass: 'Saloon' });

export function serviceFlag(v: Vehicle): { label: string; tone: string } {
  if (v.isOverdue) return { label: `Overdue by ${formatKm(-v.remainingKm)}`, tone: 'bad' };
  if (v.isServiceDue) return { label: `Service due in ${formatKm(v.remainingKm)}`, tone: 'warn' };
  if (v.nextServiceKm > 0) return { label: `${formatKm(v.remainingKm)} to service`, tone: 'good' };
  return { label: 'No service scheduled', tone: '' };
}

export function Vehicles() {
  const app = useApp();
  const d = app.data!;
  const [q, setQ] = useState('');
  const [dueOnly, setDueOnly] = useState(false);
  const { form, set, setForm } = useForm<Record<string, string>>(empty());
  const act = useAction();
  const canWrite = may(app.access, app.user, 'canCreate') || may(app.access, app.user, 'canEdit');
  const fin = may(app.access, app.user, 'canViewFinancials');
  const needle = q.trim().toLowerCase();
  const list = d.vehicles.filter((v) => (!dueOnly || v.isServiceDue) && (!needle || (v.plateNo + ' ' + v.makeModel + ' ' + v.ownerName + ' ' + v.ownerPhone).toLowerCase().includes(needle)));
  const existing = d.vehicles.find((v) => v.plateNo === normalisePlate(form.plateNo));

  async function submit(e: Event) {
    e.preventDefault();
    const bad = numberProblem(form, { currentOdometerKm: 'Current odometer (km)', nextServiceKm: 'Next service at (km)' });
    if (bad) return act.setMsg({ kind: 'error', text: bad });
    const r = await act.run('Saving the vehicle', () => apiPost('/api/vehicle', vehicleRequest(form)), () => `Vehicle ${normalisePlate(form.plateNo)} saved.`);
    if (r && r.ok) {
      setForm(empty());
      await reload();
    }
  }

  return (
    <div class="stack">
      <h1 class="page-title"><Icon name="fa-car" /> Vehicles</h1>
      <Card title={`Registered vehicles (${d.kpis.vehiclesCount})`} icon="fa-list">
        <div class="filters">
          <Field label="Search plate, model, owner or phone" type="search" value={q} onValue={setQ} />
          <label class="check"><input type="checkbox" checked={dueOnly} onChange={(e) => setDueOnly((e.currentTarget as HTMLInputElement).checked)} /> Service due only ({d.kpis.serviceDueCount})</label>
        </div>
        {list.length === 0 ? <Empty>{d.vehicles.length ? 'No vehicle matches.' : 'No vehicles yet. They are added with job cards and wash tickets, or below.'}</Empty> : (
          <ul class="rows" data-testid="vehicle-list">
            {list.map((v) => {
              const f = serviceFlag(v);
              return (
                <li class="row">
                  <span class="row-main"><strong>{v.plateNo}</strong> · {v.makeModel} <span class="tag">{v.vehicleClass}</span>
                    <small>{v.ownerName} · {v.ownerPhone} · odometer {formatKm(v.currentOdometerKm)}{v.nextServiceKm > 0 ? ' · next ' + formatKm(v.nextServiceKm) : ''} · {v.totalVisits} visit(s){v.lastServiceDate ? ' · last service ' + v.lastServiceDate : ''}</small>
                  </span>
                  <span class="row-side">
                    <span class={'badge ' + f.tone}>{f.label}</span>
                    {fin ? <small>Spent <Money v={v.totalSpentKES} /></small> : null}
                    {canWrite ? <button class="icon-btn" type="button" aria-label={`Edit ${v.plateNo}`} title="Edit" onClick={() => { setForm(toForm(v as any, KEYS)); document.getElementById('vehicle-form')?.scrollIntoView({ behavior: 'smooth' }); }}><Icon name="fa-pen" /></button> : null}
                  </span>
                </li>
              );
            })}
          </ul>
        )}
      </Card>
      {canWrite ? (
        <Card title={existing ? `Update ${existing.plateNo}` : 'Register a vehicle'} icon="fa-car-side">
          <form id="vehicle-form" onSubmit={submit} aria-label="Register or update a vehicle">
            <div class="grid">
              <Field label="Number plate" value={form.plateNo} onValue={set('plateNo')} required placeholder="KDA 123A" name="plateNo" hint={existing ? 'Known plate: saving updates this vehicle.' : undefined} />
              <Field label="Make and model" value={form.makeModel} onValue={set('makeModel')} required placeholder="Toyota Fielder" name="makeModel" />
              <Select label="Class" value={form.vehicleClass} onValue={set('vehicleClass')} options={VEHICLE_CLASSES} name="vehicleClass" />
              <Field label="Owner" value={form.ownerName} onValue={set('ownerName')} name="ownerName" />
              <Field label="Owner phone" type="tel" inputMode="tel" value={form.ownerPhone} onValue={set('ownerPhone')} name="ownerPhone" />
              <Field label="Current odometer (km)" inputMode="numeric" value={form.currentOdometerKm} onValue={set('currentOdometerKm')} name="currentOdometerKm" />
              <Field label="Next service at (km)" inputMode="numeric" value={form.nextServiceKm} onValue={set('nextServiceKm')} hint={`Blank: odometer + ${formatKm(d.settings.defaultServiceIntervalKm)}`} name="nextServiceKm" />
              <Area label="Notes" value={form.notes} onValue={set('notes')} />
            </div>
            <div class="form-actions">
              <Btn type="submit" busy={act.busy} icon="fa-floppy-disk">{existing ? 'Update vehicle' : 'Register vehicle'}</Btn>
              <Notice msg={act.msg} />
            </div>
          </form>
        </Card>
      ) : null}
    </div>
  );
}
