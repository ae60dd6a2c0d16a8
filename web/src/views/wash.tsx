import { useEffect, useState } from 'preact/hooks';
import { apiGet, apiPost, query } from '../lib/api';
import { formatKes, normalisePlate, parseNumber } from '../lib/format';
import { numberProblem, washTicketRequest, type WashForm } from '../lib/forms';
import { PAYMENT_MODES, VEHICLE_CLASSES, type WashDocs } from '../lib/types';
import { may } from '../lib/access';
import { reload, useApp } from '../store';
import { Btn, Card, Chips, DocFrame, Empty, Field, Icon, Money, Notice, Slip, useAction, useForm, setFlash, takeFlash, type Msg } from '../ui';

/** Quick-pick packages with suggested prices; the price stays editable. */
export const WASH_PACKAGES = [
  { name: 'Body Wash', price: 300 },
  { name: 'Full Valet', price: 800 },
  { name: 'Interior Detailing', price: 1500 },
  { name: 'Engine Wash', price: 500 },
  { name: 'Boda Wash', price: 150 },
];

const EMPTY: WashForm = {
  plateNo: '', vehicleClass: 'Saloon', packageName: 'Body Wash', attendantId: '', attendantName: '', priceKES: '300',
  paymentMode: 'Cash', paymentRef: '', ownerPhone: '', notes: '',
};

export function Wash({ sub }: { sub: string[] }) {
  if (sub[0]) return <WashView id={sub[0]} />;
  return <WashDesk />;
}

function WashDesk() {
  const app = useApp();
  const d = app.data!;
  const { form, set, setForm } = useForm<WashForm>({ ...EMPTY });
  const act = useAction();
  const attendants = d.mechanics.filter((m) => /wash|attend|valet/i.test(m.role));
  const people = attendants.length ? attendants : d.mechanics;
  const canCreate = may(app.access, app.user, 'canCreate');

  async function submit(e: Event) {
    e.preventDefault();
    const bad = numberProblem(form, { priceKES: 'Price (KES)' });
    if (bad) return act.setMsg({ kind: 'error', text: bad });
    const r = await act.run('Logging the wash ticket', () => apiPost<WashDocs & { priceKES: number }>('/api/wash-ticket', washTicketRequest(form)),
      (t) => `Wash ticket ${t.ticketNo} logged: ${formatKes(t.priceKES ?? 0)}.`);
    if (r && r.ok) {
      setFlash(act.msgFor(r));
      await reload();
      location.hash = `#/wash/${r.data.id}`;
    }
  }

  return (
    <div class="stack">
      <h1 class="page-title"><Icon name="fa-soap" /> Wash desk</h1>
      {canCreate ? (
        <form class="card wash-form" onSubmit={submit} aria-label="Quick wash ticket">
          <Field label="Number plate" value={form.plateNo} onValue={set('plateNo')} onBlur={() => {
            const p = normalisePlate(form.plateNo);
            const v = d.vehicles.find((x) => x.plateNo === p);
            setForm((f) => ({ ...f, plateNo: p || f.plateNo, vehicleClass: v?.vehicleClass || f.vehicleClass, ownerPhone: f.ownerPhone || v?.ownerPhone || '' }));
          }} required autoComplete="off" autoCapitalize="characters" placeholder="KDA 123A" name="plateNo" />
          <Chips label="Package" value={form.packageName} options={WASH_PACKAGES.map((p) => p.name)}
            onValue={(v) => setForm((f) => ({ ...f, packageName: v, priceKES: String(WASH_PACKAGES.find((p) => p.name === v)?.price ?? f.priceKES) }))} />
          <Chips label="Vehicle class" value={form.vehicleClass} onValue={set('vehicleClass')} options={VEHICLE_CLASSES} />
          <Chips label="Attendant" value={form.attendantId} options={people.length ? people.map((m) => ({ value: String(m.id), label: m.fullName })) : [{ value: '', label: 'No attendants yet' }]}
            onValue={(v) => setForm((f) => ({ ...f, attendantId: v, attendantName: d.mechanics.find((m) => String(m.id) === v)?.fullName || '' }))} />
          <div class="grid two">
            <Field label="Price (KES)" inputMode="decimal" value={form.priceKES} onValue={set('priceKES')} required name="priceKES" />
            <Field label="Owner phone (optional)" type="tel" inputMode="tel" value={form.ownerPhone} onValue={set('ownerPhone')} name="ownerPhone" />
          </div>
          <Chips label="Payment" value={form.paymentMode} onValue={set('paymentMode')} options={PAYMENT_MODES.filter((m) => m !== 'Pending')} />
          {form.paymentMode !== 'Cash' ? <Field label="Payment reference" value={form.paymentRef} onValue={set('paymentRef')} autoComplete="off" name="paymentRef" /> : null}
          <div class="form-actions">
            <Btn type="submit" class="btn primary big" busy={act.busy} icon="fa-bolt">Log wash · {formatKes(parseNumber(form.priceKES) ?? 0)}</Btn>
            <Notice msg={act.msg} />
          </div>
        </form>
      ) : null}
      <Card title="Recent wash tickets" icon="fa-list">
        {d.washTickets.length === 0 ? <Empty>No wash tickets yet.</Empty> : (
          <ul class="rows" data-testid="wash-list">
            {d.washTickets.map((t) => (
              <li>
                <a class="row" href={`#/wash/${t.id}`}>
                  <span class="row-main"><strong>{t.ticketNo}</strong> · {t.plateNo}<small>{t.packageName} · {t.vehicleClass} · {t.attendantName} · {t.createdAt}</small></span>
                  <span class="row-side"><Money v={t.priceKES} /><small>{t.paymentMode}</small></span>
                </a>
              </li>
            ))}
          </ul>
        )}
      </Card>
    </div>
  );
}

function WashView({ id }: { id: string }) {
  const [docs, setDocs] = useState<WashDocs | null>(null);
  const act = useAction();
  const [flashMsg] = useState<Msg>(() => takeFlash());
  const n = parseInt(id, 10);
  async function fetchDocs() {
    const r = await act.run('Loading the wash ticket', () => apiGet<WashDocs>('/api/wash-view' + query(n > 0 ? { id: n } : { no: id })));
    if (r && r.ok) setDocs(r.data);
  }
  useEffect(() => { setDocs(null); fetchDocs(); }, [id]);
  return (
    <div class="stack">
      <div class="page-head">
        <h1 class="page-title"><Icon name="fa-receipt" /> {docs?.ticketNo || 'Wash ticket'}</h1>
        <a class="btn secondary" href="#/wash"><Icon name="fa-arrow-left" /> <span>Wash desk</span></a>
      </div>
      <Notice msg={flashMsg} />
      <Notice msg={act.msg} />
      {!docs && act.msg?.kind === 'error' ? <Btn icon="fa-rotate" onClick={fetchDocs}>Try again</Btn> : null}
      {docs ? (
        <div class="doc-grid">
          <DocFrame html={docs.ticketHTML} title={`Wash ticket ${docs.ticketNo}`} label="Print wash ticket" />
          <Slip text={docs.thermal80mm} />
        </div>
      ) : null}
    </div>
  );
}
