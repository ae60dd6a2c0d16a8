import { useState } from 'preact/hooks';
import { apiPost } from '../lib/api';
import { formatKes, formatQty } from '../lib/format';
import { numberProblem, partRequest, restockRequest, toForm } from '../lib/forms';
import { PART_CATEGORIES, type Part } from '../lib/types';
import { may } from '../lib/access';
import { reload, useApp } from '../store';
import { Btn, Card, Empty, Field, Icon, Money, Notice, Select, useAction, useForm } from '../ui';

const PART_KEYS = ['sku', 'partName', 'category', 'buyingPriceKES', 'sellingPriceKES', 'stockQty', 'reorderLevel'];
const emptyPart = () => ({ ...toForm(null, PART_KEYS), category: 'General', reorderLevel: '5' });

export function Store() {
  const app = useApp();
  const d = app.data!;
  const [q, setQ] = useState('');
  const [lowOnly, setLowOnly] = useState(false);
  const { form, set, setForm } = useForm<Record<string, string>>(emptyPart());
  const rs = useForm<Record<string, string>>({ partId: '', addQty: '', newBuyingPriceKES: '' });
  const save = useAction();
  const restock = useAction();
  const canWrite = may(app.access, app.user, 'canCreate') || may(app.access, app.user, 'canEdit');
  const fin = may(app.access, app.user, 'canViewFinancials');
  const existing = d.parts.find((p) => p.sku.toUpperCase() === form.sku.trim().toUpperCase());

  const needle = q.trim().toLowerCase();
  const parts = d.parts.filter((p) => (!lowOnly || p.isLowStock) && (!needle || (p.sku + ' ' + p.partName + ' ' + p.category).toLowerCase().includes(needle)));

  function edit(p: Part) {
    setForm(toForm(p as any, PART_KEYS));
    document.getElementById('part-form')?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }

  async function submitPart(e: Event) {
    e.preventDefault();
    const bad = numberProblem(form, { buyingPriceKES: 'Buying price (KES)', sellingPriceKES: 'Selling price (KES)', stockQty: 'Quantity on hand', reorderLevel: 'Reorder alert level' });
    if (bad) return save.setMsg({ kind: 'error', text: bad });
    const r = await save.run('Saving the part', () => apiPost('/api/part', partRequest(form)), () => `Part ${form.sku.trim().toUpperCase()} saved.`);
    if (r && r.ok) {
      setForm(emptyPart());
      await reload();
    }
  }
  async function submitRestock(e: Event) {
    e.preventDefault();
    const bad = numberProblem(rs.form, { addQty: 'Quantity to add', newBuyingPriceKES: 'New buying price (KES)' });
    if (bad) return restock.setMsg({ kind: 'error', text: bad });
    const p = d.parts.find((x) => String(x.id) === rs.form.partId);
    const r = await restock.run('Restocking', () => apiPost<{ newStockQty: number }>('/api/restock', restockRequest(rs.form)),
      (a) => `${p ? p.partName : 'Part'} now has ${formatQty(a.newStockQty)} in stock.`);
    if (r && r.ok) {
      rs.setForm({ partId: rs.form.partId, addQty: '', newBuyingPriceKES: '' });
      await reload();
    }
  }

  return (
    <div class="stack">
      <h1 class="page-title"><Icon name="fa-boxes-stacked" /> Store</h1>
      <div class="kpis small">
        <div class="kpi"><span class="kpi-label">Parts</span><strong class="kpi-value">{d.kpis.partsCount}</strong></div>
        <div class={'kpi ' + (d.kpis.lowStockPartsCount ? 'warn' : '')}><span class="kpi-label">Low stock</span><strong class="kpi-value">{d.kpis.lowStockPartsCount}</strong></div>
        {fin ? <div class="kpi"><span class="kpi-label">Stock at cost</span><strong class="kpi-value">{formatKes(d.kpis.partsCostValueKES)}</strong></div> : null}
        {fin ? <div class="kpi"><span class="kpi-label">Stock at retail</span><strong class="kpi-value">{formatKes(d.kpis.partsRetailValueKES)}</strong></div> : null}
      </div>
      <Card title="Parts and lubricants" icon="fa-list">
        <div class="filters">
          <Field label="Search SKU, name or category" type="search" value={q} onValue={setQ} />
          <label class="check"><input type="checkbox" checked={lowOnly} onChange={(e) => setLowOnly((e.currentTarget as HTMLInputElement).checked)} /> Low stock only</label>
        </div>
        {parts.length === 0 ? <Empty>{d.parts.length ? 'No part matches.' : 'No parts yet. Add the first one below.'}</Empty> : (
          <div class="table-wrap">
            <table class="table" data-testid="parts-table">
              <thead><tr><th scope="col">SKU</th><th scope="col">Part</th><th scope="col">Category</th><th scope="col" class="num">In stock</th><th scope="col" class="num">Reorder at</th><th scope="col" class="num">Price</th>{fin ? <th scope="col" class="num">Cost</th> : null}<th scope="col" class="num">Used</th>{canWrite ? <th scope="col"><span class="sr">Actions</span></th> : null}</tr></thead>
              <tbody>
                {parts.map((p) => (
                  <tr class={p.isLowStock ? 'low' : ''} data-sku={p.sku}>
                    <td>{p.sku}</td>
                    <td>{p.partName} {p.isLowStock ? <span class="badge warn">Low stock</span> : null}</td>
                    <td>{p.category}</td>
                    <td class="num stock">{formatQty(p.stockQty)}</td>
                    <td class="num">{formatQty(p.reorderLevel)}</td>
                    <td class="num"><Money v={p.sellingPriceKES} /></td>
                    {fin ? <td class="num"><Money v={p.buyingPriceKES} /></td> : null}
                    <td class="num">{formatQty(p.usedQty)}</td>
                    {canWrite ? (
                      <td class="actions">
                        <button class="icon-btn" type="button" aria-label={`Edit ${p.partName}`} title="Edit" onClick={() => edit(p)}><Icon name="fa-pen" /></button>
                        <button class="icon-btn" type="button" aria-label={`Restock ${p.partName}`} title="Restock" onClick={() => { rs.setForm({ ...rs.form, partId: String(p.id) }); document.getElementById('restock-form')?.scrollIntoView({ behavior: 'smooth' }); }}><Icon name="fa-cart-plus" /></button>
                      </td>
                    ) : null}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        )}
      </Card>
      {canWrite ? (
        <div class="two-col">
          <Card title={existing ? `Edit ${existing.sku}` : 'Add a part'} icon="fa-plus">
            <form id="part-form" onSubmit={submitPart} aria-label="Add or edit a part">
              <div class="grid">
                <Field label="SKU / code" value={form.sku} onValue={set('sku')} required hint={existing ? 'Existing SKU: saving updates it and sets its stock to the quantity below.' : 'A new SKU adds a part.'} name="sku" />
                <Field label="Part name" value={form.partName} onValue={set('partName')} required name="partName" />
                <Select label="Category" value={form.category} onValue={set('category')} options={PART_CATEGORIES} name="category" />
                <Field label="Buying price (KES)" inputMode="decimal" value={form.buyingPriceKES} onValue={set('buyingPriceKES')} name="buyingPriceKES" />
                <Field label="Selling price (KES)" inputMode="decimal" value={form.sellingPriceKES} onValue={set('sellingPriceKES')} required name="sellingPriceKES" />
                <Field label="Quantity on hand" inputMode="decimal" value={form.stockQty} onValue={set('stockQty')} name="stockQty" />
                <Field label="Reorder alert level" inputMode="decimal" value={form.reorderLevel} onValue={set('reorderLevel')} name="reorderLevel" />
              </div>
              <div class="form-actions">
                <Btn type="submit" busy={save.busy} icon="fa-floppy-disk">{existing ? 'Update part' : 'Add part'}</Btn>
                {existing || form.sku ? <Btn type="button" kind="secondary" onClick={() => setForm(emptyPart())}>Clear</Btn> : null}
                <Notice msg={save.msg} />
              </div>
            </form>
          </Card>
          <Card title="Restock" icon="fa-cart-plus">
            <form id="restock-form" onSubmit={submitRestock} aria-label="Restock a part">
              <div class="grid">
                <Select label="Part" value={rs.form.partId} onValue={rs.set('partId')} wide name="partId"
                  options={[{ value: '', label: '— choose a part —' }, ...d.parts.map((p) => ({ value: String(p.id), label: `${p.partName} (${p.sku}) · ${formatQty(p.stockQty)} in stock` }))]} />
                <Field label="Quantity to add" inputMode="decimal" value={rs.form.addQty} onValue={rs.set('addQty')} required name="addQty" />
                <Field label="New buying price (KES)" inputMode="decimal" value={rs.form.newBuyingPriceKES} onValue={rs.set('newBuyingPriceKES')} hint="Blank keeps the current price" name="newBuyingPriceKES" />
              </div>
              <div class="form-actions">
                <Btn type="submit" busy={restock.busy} icon="fa-cart-plus">Restock</Btn>
                <Notice msg={restock.msg} />
              </div>
            </form>
          </Card>
        </div>
      ) : null}
    </div>
  );
}
