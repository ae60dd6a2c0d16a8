import { useEffect, useMemo, useState } from 'preact/hooks';
import { apiGet, apiPost, query } from '../lib/api';
import { formatKes, formatKm, formatQty, normalisePlate, parseNumber } from '../lib/format';
import { jobCardRequest, jobCompleteRequest, numberProblem, type CompleteForm, type JobForm } from '../lib/forms';
import { JOB_STATUSES, PAYMENT_MODES, VEHICLE_CLASSES, type JobDocs } from '../lib/types';
import { waLink } from '../lib/whatsapp';
import { may } from '../lib/access';
import { reload, useApp } from '../store';
import { Area, Btn, Card, DocFrame, Empty, Field, Icon, Money, Notice, Select, Slip, useAction, useForm, setFlash, takeFlash, type Msg } from '../ui';

const EMPTY_JOB: JobForm = {
  plateNo: '', makeModel: '', vehicleClass: 'Saloon', ownerName: '', ownerPhone: '', mileageKm: '', nextServiceKm: '',
  mechanicId: '', mechanicName: '', partId: '', partQty: '1', extraPartsKES: '', laborFeeKES: '', diagnosticNotes: '',
  status: 'Diagnosing', paymentMode: 'M-Pesa', paymentRef: '',
};

export function Jobs({ sub }: { sub: string[] }) {
  if (sub[0] === 'new') return <NewJob />;
  if (sub[0]) return <JobView id={sub[0]} />;
  return <JobList />;
}

function JobList() {
  const app = useApp();
  const [tab, setTab] = useState<'open' | 'released'>('open');
  const [q, setQ] = useState('');
  const jobs = app.data!.jobCards.filter((j) => (tab === 'open' ? !j.isCompleted : j.isCompleted));
  const needle = q.trim().toLowerCase();
  const shown = needle ? jobs.filter((j) => (j.jobNo + ' ' + j.plateNo + ' ' + j.ownerName + ' ' + j.makeModel).toLowerCase().includes(needle)) : jobs;
  const canCreate = may(app.access, app.user, 'canCreate');
  return (
    <div class="stack">
      <div class="page-head">
        <h1 class="page-title"><Icon name="fa-screwdriver-wrench" /> Job cards</h1>
        {canCreate ? <a class="btn primary" href="#/jobs/new"><Icon name="fa-plus" /> <span>Open job card</span></a> : null}
      </div>
      <div class="tabs" role="tablist">
        <button role="tab" aria-selected={tab === 'open'} class={tab === 'open' ? 'on' : ''} onClick={() => setTab('open')}>Open ({app.data!.jobCards.filter((j) => !j.isCompleted).length})</button>
        <button role="tab" aria-selected={tab === 'released'} class={tab === 'released' ? 'on' : ''} onClick={() => setTab('released')}>Released ({app.data!.jobCards.filter((j) => j.isCompleted).length})</button>
      </div>
      <Field label="Search job no., plate or owner" type="search" value={q} onValue={setQ} />
      {shown.length === 0 ? <Empty>{tab === 'open' ? 'No open job cards.' : 'No released job cards yet.'}</Empty> : (
        <ul class="rows" data-testid="job-list">
          {shown.map((j) => (
            <li>
              <a class="row" href={`#/jobs/${j.id}`}>
                <span class="row-main"><strong>{j.jobNo}</strong> · {j.plateNo}<small>{j.makeModel} · {j.ownerName} · {j.mechanicName}</small></span>
                <span class="row-side"><Money v={j.totalKES} /><small class={'status s-' + j.status.replace(/\W/g, '')}>{j.status}{j.isCompleted ? ' · ' + j.paymentMode : ''}</small></span>
              </a>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function NewJob() {
  const app = useApp();
  const d = app.data!;
  const { form, set, setForm } = useForm<JobForm>({ ...EMPTY_JOB });
  const act = useAction();
  const [known, setKnown] = useState<string>('');

  const part = d.parts.find((p) => String(p.id) === form.partId);
  const qty = parseNumber(form.partQty) ?? 1;
  const estimate = (part ? Math.round(qty * part.sellingPriceKES * 100) / 100 : 0) + (parseNumber(form.extraPartsKES) ?? 0) + (parseNumber(form.laborFeeKES) ?? 0);

  function lookupPlate() {
    const plate = normalisePlate(form.plateNo);
    const v = d.vehicles.find((x) => x.plateNo === plate);
    if (!v) {
      setKnown(plate.length >= 3 ? 'New vehicle: it will be registered with this job card.' : '');
      return;
    }
    setKnown(`Known vehicle: ${v.totalVisits} visit(s), odometer ${formatKm(v.currentOdometerKm)}${v.nextServiceKm > 0 ? ', next service at ' + formatKm(v.nextServiceKm) : ''}.`);
    setForm((f) => ({
      ...f,
      plateNo: plate,
      makeModel: f.makeModel || v.makeModel,
      vehicleClass: v.vehicleClass || f.vehicleClass,
      ownerName: f.ownerName || v.ownerName,
      ownerPhone: f.ownerPhone || v.ownerPhone,
      mileageKm: f.mileageKm || (v.currentOdometerKm ? String(v.currentOdometerKm) : ''),
    }));
  }

  async function submit(e: Event) {
    e.preventDefault();
    const bad = numberProblem(form, { mileageKm: 'Mileage (km)', nextServiceKm: 'Next service at (km)', ...(part ? { partQty: 'Quantity' } : {}), extraPartsKES: 'Extra parts (KES)', laborFeeKES: 'Labour (KES)' });
    if (bad) return act.setMsg({ kind: 'error', text: bad });
    const r = await act.run('Opening the job card', () => apiPost<JobDocs & { totalKES: number }>('/api/job-card', jobCardRequest(form)), (j) => `Job card ${j.jobNo} opened: ${formatKes(j.totalKES)}.`);
    if (r && r.ok) {
      setFlash(act.msgFor(r));
      await reload();
      location.hash = `#/jobs/${r.data.id}`;
    }
  }

  const mechanics = [...d.mechanics].sort((a, b) => Number(/wash/i.test(a.role)) - Number(/wash/i.test(b.role)));
  return (
    <form class="stack" onSubmit={submit} aria-label="Open a job card">
      <div class="page-head">
        <h1 class="page-title"><Icon name="fa-screwdriver-wrench" /> Open job card</h1>
        <a class="btn secondary" href="#/jobs"><Icon name="fa-arrow-left" /> <span>Job list</span></a>
      </div>
      <Card title="Vehicle" icon="fa-car-side">
        <div class="grid">
          <Field label="Number plate" value={form.plateNo} onValue={set('plateNo')} onBlur={lookupPlate} required autoComplete="off" placeholder="KDA 123A" list="known-plates" hint={known} name="plateNo" />
          <datalist id="known-plates">{d.vehicles.map((v) => <option value={v.plateNo}>{v.makeModel} · {v.ownerName}</option>)}</datalist>
          <Field label="Make and model" value={form.makeModel} onValue={set('makeModel')} placeholder="Toyota Fielder" name="makeModel" />
          <Select label="Class" value={form.vehicleClass} onValue={set('vehicleClass')} options={VEHICLE_CLASSES} name="vehicleClass" />
          <Field label="Owner" value={form.ownerName} onValue={set('ownerName')} name="ownerName" />
          <Field label="Owner phone" type="tel" inputMode="tel" value={form.ownerPhone} onValue={set('ownerPhone')} placeholder="0712 345 678" name="ownerPhone" />
          <Field label="Mileage (km)" inputMode="numeric" value={form.mileageKm} onValue={set('mileageKm')} name="mileageKm" />
          <Field label="Next service at (km)" inputMode="numeric" value={form.nextServiceKm} onValue={set('nextServiceKm')} hint={`Blank: mileage + ${formatKm(d.settings.defaultServiceIntervalKm)}`} name="nextServiceKm" />
        </div>
      </Card>
      <Card title="Work and charges" icon="fa-wrench">
        <div class="grid">
          <Select label="Mechanic" value={form.mechanicId} name="mechanicId" onValue={(v) => setForm((f) => ({ ...f, mechanicId: v, mechanicName: d.mechanics.find((m) => String(m.id) === v)?.fullName || '' }))}
            options={[{ value: '', label: d.mechanics.length ? '— choose —' : 'No staff yet (add on Staff)' }, ...mechanics.map((m) => ({ value: String(m.id), label: `${m.fullName} (${m.role}, ${m.commissionPct}%)` }))]} />
          <Select label="Spare part from store" value={form.partId} onValue={set('partId')} name="partId" wide
            options={[{ value: '', label: '— no store part —' }, ...d.parts.map((p) => ({ value: String(p.id), label: `${p.partName} (${p.sku}) · ${formatQty(p.stockQty)} in stock · ${formatKes(p.sellingPriceKES)}` }))]}
            hint={part ? <span class={qty > part.stockQty + 0.0001 ? 'warn-text' : ''} data-testid="part-stock">{formatQty(part.stockQty)} in stock{part.isLowStock ? ' (low)' : ''}; {formatKes(part.sellingPriceKES)} each</span> : undefined} />
          {part ? <Field label="Quantity" inputMode="decimal" value={form.partQty} onValue={set('partQty')} name="partQty" /> : null}
          <Field label="Extra parts (KES)" inputMode="decimal" value={form.extraPartsKES} onValue={set('extraPartsKES')} hint="Parts bought outside the store" name="extraPartsKES" />
          <Field label="Labour (KES)" inputMode="decimal" value={form.laborFeeKES} onValue={set('laborFeeKES')} name="laborFeeKES" />
          <Area label="Diagnostic notes" value={form.diagnosticNotes} onValue={set('diagnosticNotes')} />
          <Select label="Status" value={form.status} onValue={set('status')} options={JOB_STATUSES} name="status" />
          {form.status === 'Released' ? (
            <>
              <Select label="Payment mode" value={form.paymentMode} onValue={set('paymentMode')} options={PAYMENT_MODES.filter((m) => m !== 'Pending')} name="paymentMode" />
              <Field label="Payment reference" value={form.paymentRef} onValue={set('paymentRef')} placeholder="M-Pesa code" name="paymentRef" />
            </>
          ) : null}
        </div>
        <p class="estimate">Estimated total (VAT inclusive): <strong>{formatKes(estimate)}</strong></p>
      </Card>
      <div class="form-actions">
        <Btn type="submit" busy={act.busy} icon="fa-floppy-disk">Open job card</Btn>
        <Notice msg={act.msg} />
      </div>
    </form>
  );
}

function JobView({ id }: { id: string }) {
  const app = useApp();
  const [docs, setDocs] = useState<JobDocs | null>(null);
  const load = useAction();
  const idNum = parseInt(id, 10);
  const rec = app.data!.jobCards.find((j) => j.id === idNum);

  async function fetchDocs() {
    const r = await load.run('Loading the job card', () => apiGet<JobDocs>('/api/job-view' + query(idNum > 0 ? { id: idNum } : { no: id })));
    if (r && r.ok) setDocs(r.data);
  }
  useEffect(() => { setDocs(null); fetchDocs(); }, [id]);

  const phone = docs?.ownerPhone || rec?.ownerPhone || '';
  const completed = !!rec?.isCompleted || docs?.status === 'Released';
  const [doneMsg, setDoneMsg] = useState<Msg>(() => takeFlash());
  return (
    <div class="stack">
      <div class="page-head">
        <h1 class="page-title"><Icon name="fa-file-invoice" /> {docs?.jobNo || rec?.jobNo || 'Job card'}</h1>
        <a class="btn secondary" href="#/jobs"><Icon name="fa-arrow-left" /> <span>Job list</span></a>
      </div>
      <Notice msg={load.msg} />
      {!docs && load.msg?.kind === 'error' ? <Btn icon="fa-rotate" onClick={fetchDocs}>Try again</Btn> : null}
      {rec ? (
        <div class="facts">
          <span><b>Plate</b> {rec.plateNo}</span><span><b>Status</b> <span class={'status s-' + rec.status.replace(/\W/g, '')} data-testid="job-status">{rec.status}</span></span>
          <span><b>Total</b> <Money v={rec.totalKES} /></span><span><b>Mechanic</b> {rec.mechanicName}</span>
          {rec.partName ? <span><b>Part</b> {rec.partName} × {formatQty(rec.partQty)}</span> : null}
          {rec.isCompleted ? <span><b>Paid</b> {rec.paymentMode}{rec.paymentRef ? ' · ' + rec.paymentRef : ''}</span> : null}
        </div>
      ) : null}
      {docs && !completed && (may(app.access, app.user, 'canEdit') || may(app.access, app.user, 'canCreate')) ? (
        <CompleteForm id={docs.id} rec={rec} onDone={(d, text) => { setDocs({ ...docs, ...d }); setDoneMsg({ kind: 'ok', text }); }} />
      ) : null}
      <Notice msg={doneMsg} />
      {docs ? (
        <>
          <div class="doc-actions">
            <a class="btn whatsapp" href={waLink(phone, docs.whatsappText)} target="_blank" rel="noopener noreferrer" data-testid="wa-link">
              <Icon name="fa-paper-plane" /> <span>WhatsApp pickup message</span>
            </a>
          </div>
          <div class="doc-grid">
            <DocFrame html={docs.jobHTML} title={`Document ${docs.jobNo}`} label={completed ? 'Print tax invoice' : 'Print job card'} />
            <Slip text={docs.thermal80mm} />
          </div>
        </>
      ) : null}
    </div>
  );
}

function CompleteForm({ id, rec, onDone }: { id: number; rec?: { laborFeeKES: number; mileageKm: number; nextServiceKm: number; status: string }; onDone: (d: JobDocs, text: string) => void }) {
  const init = useMemo(() => ({
    status: 'Released', paymentMode: 'M-Pesa', paymentRef: '', laborFeeKES: rec ? String(rec.laborFeeKES) : '', extraPartsKES: '',
    mileageKm: '', nextServiceKm: '', notes: '',
  }), [id]);
  const { form, set, setForm } = useForm(init);
  const act = useAction();
  async function submit(e: Event) {
    e.preventDefault();
    const bad = numberProblem(form, { laborFeeKES: 'Labour (KES)', extraPartsKES: 'Extra parts (KES)', mileageKm: 'Mileage (km)', nextServiceKm: 'Next service at (km)' });
    if (bad) return act.setMsg({ kind: 'error', text: bad });
    const body: CompleteForm = { id, ...form };
    const r = await act.run(form.status === 'Released' ? 'Releasing the job card' : 'Updating the job card', () => apiPost<JobDocs & { totalKES: number }>('/api/job-complete', jobCompleteRequest(body)));
    if (r && r.ok) {
      const j = r.data;
      onDone(j, j.status === 'Released' ? `Job card ${j.jobNo} released: ${formatKes(j.totalKES ?? 0)} paid by ${form.paymentMode}.` : `Job card ${j.jobNo} updated: ${j.status}, ${formatKes(j.totalKES ?? 0)}.`);
      // The engine appends notes on every call: clear what was just saved so a later release does not add it again.
      setForm((f) => ({ ...f, paymentRef: '', extraPartsKES: '', mileageKm: '', nextServiceKm: '', notes: '' }));
      await reload();
    }
  }
  const releasing = form.status === 'Released';
  return (
    <Card title="Update or release" icon="fa-money-bill-wave">
      <form onSubmit={submit} aria-label="Update or release the job card">
        <div class="grid">
          <Select label="New status" value={form.status} onValue={set('status')} options={JOB_STATUSES} name="status" />
          {releasing ? <Select label="Payment mode" value={form.paymentMode} onValue={set('paymentMode')} options={PAYMENT_MODES.filter((m) => m !== 'Pending')} name="paymentMode" /> : null}
          {releasing ? <Field label="Payment reference" value={form.paymentRef} onValue={set('paymentRef')} placeholder="e.g. QK7X91ABCD" name="paymentRef" autoComplete="off" /> : null}
          <Field label="Labour (KES)" inputMode="decimal" value={form.laborFeeKES} onValue={set('laborFeeKES')} hint="Blank keeps the current fee" name="laborFeeKES" />
          <Field label="Extra parts (KES)" inputMode="decimal" value={form.extraPartsKES} onValue={set('extraPartsKES')} hint="Blank keeps the current amount" name="extraPartsKES" />
          <Field label="Mileage (km)" inputMode="numeric" value={form.mileageKm} onValue={set('mileageKm')} hint={rec ? 'Now ' + formatKm(rec.mileageKm) : undefined} name="mileageKm" />
          <Field label="Next service at (km)" inputMode="numeric" value={form.nextServiceKm} onValue={set('nextServiceKm')} hint={rec ? 'Now ' + formatKm(rec.nextServiceKm) : undefined} name="nextServiceKm" />
          <Area label="Notes to add" value={form.notes} onValue={set('notes')} />
        </div>
        <div class="form-actions">
          <Btn type="submit" busy={act.busy} icon={releasing ? 'fa-circle-check' : 'fa-floppy-disk'}>{releasing ? 'Release and invoice' : 'Save update'}</Btn>
          <Notice msg={act.msg} />
        </div>
      </form>
    </Card>
  );
}
