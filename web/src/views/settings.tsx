import { useEffect } from 'preact/hooks';
import { apiPost } from '../lib/api';
import { numberProblem, settingsRequest, toForm } from '../lib/forms';
import { logoDataUri } from '../lib/image';
import { PRESETS } from '../lib/types';
import { reload, useApp } from '../store';
import { Area, Btn, Card, Field, Icon, Notice, Select, useAction, useForm } from '../ui';

const KEYS = ['workshopName', 'tagline', 'addressLine', 'phoneEmail', 'kraPin', 'paybillTill', 'defaultCommissionPct', 'vatRate',
  'defaultServiceIntervalKm', 'receiptFooter', 'brandColor', 'logoDataURI', 'sign1Title', 'sign2Title', 'sign3Title'];

export function SettingsView() {
  const app = useApp();
  const s = app.data!.settings;
  const { form, set, setForm } = useForm<Record<string, string>>(toForm(s as any, KEYS));
  const save = useAction();
  const preset = useAction();
  const logo = useAction();
  useEffect(() => setForm(toForm(app.data!.settings as any, KEYS)), [app.data!.settings]);

  async function submit(e: Event) {
    e.preventDefault();
    const bad = numberProblem(form, { defaultCommissionPct: 'Default commission (%)', defaultServiceIntervalKm: 'Service interval (km)' });
    if (bad) return save.setMsg({ kind: 'error', text: bad });
    const r = await save.run('Saving the settings', () => apiPost('/api/settings', settingsRequest(form)), () => 'Settings saved.');
    if (r && r.ok) await reload();
  }
  async function applyPreset(key: string, title: string) {
    const r = await preset.run(`Applying the ${title} preset`, () => apiPost('/api/preset', { presetType: key }), () => `${title} preset applied.`);
    if (r && r.ok) await reload();
  }
  async function pickLogo(e: Event) {
    const input = e.currentTarget as HTMLInputElement;
    const file = input.files?.[0];
    if (!file) return;
    logo.setMsg({ kind: 'busy', text: 'Preparing the logo…' });
    try {
      const uri = await logoDataUri(file);
      setForm((f) => ({ ...f, logoDataURI: uri }));
      logo.setMsg({ kind: 'info', text: `Logo ready (${Math.round(uri.length / 1024)} KB). Save the settings to keep it.` });
    } catch (err) {
      logo.setMsg({ kind: 'error', text: (err as Error).message });
    }
    input.value = '';
  }

  return (
    <div class="stack">
      <h1 class="page-title"><Icon name="fa-gear" /> Settings</h1>
      <Card title="Business preset" icon="fa-sliders">
        <p class="muted">A preset sets the tagline, commission, VAT, service interval, brand colour and signature titles. Name, contacts, footer and logo stay.</p>
        <div class="preset-row">
          {PRESETS.map((p) => (
            <Btn kind={s.presetType === p.key ? 'primary' : 'secondary'} icon={p.icon} busy={preset.busy} aria-pressed={s.presetType === p.key ? 'true' : 'false'} onClick={() => applyPreset(p.key, p.title)}>{p.title}</Btn>
          ))}
        </div>
        <Notice msg={preset.msg} />
      </Card>
      <form onSubmit={submit} aria-label="Workshop settings" class="stack">
        <Card title="Workshop details" icon="fa-wrench">
          <div class="grid">
            <Field label="Workshop name" value={form.workshopName} onValue={set('workshopName')} required name="workshopName" />
            <Field label="Tagline" value={form.tagline} onValue={set('tagline')} wide name="tagline" />
            <Field label="Address" value={form.addressLine} onValue={set('addressLine')} wide name="addressLine" />
            <Field label="Phone and e-mail" value={form.phoneEmail} onValue={set('phoneEmail')} name="phoneEmail" />
            <Field label="KRA PIN line" value={form.kraPin} onValue={set('kraPin')} name="kraPin" />
            <Field label="M-Pesa Paybill / Till line" value={form.paybillTill} onValue={set('paybillTill')} name="paybillTill" />
          </div>
        </Card>
        <Card title="Money and service" icon="fa-percent">
          <div class="grid">
            <Select label="VAT rate" value={String(Number(form.vatRate) || 0)} onValue={set('vatRate')} options={[{ value: '16', label: '16 % (prices include VAT)' }, { value: '0', label: '0 % (not VAT registered)' }]} name="vatRate" />
            <Field label="Default commission (%)" inputMode="decimal" value={form.defaultCommissionPct} onValue={set('defaultCommissionPct')} name="defaultCommissionPct" />
            <Field label="Service interval (km)" inputMode="numeric" value={form.defaultServiceIntervalKm} onValue={set('defaultServiceIntervalKm')} name="defaultServiceIntervalKm" />
            <Area label="Receipt footer" value={form.receiptFooter} onValue={set('receiptFooter')} />
          </div>
        </Card>
        <Card title="Brand and documents" icon="fa-palette">
          <div class="grid">
            <div class="field">
              <label for="brand-color">Brand colour</label>
              <div class="color-row">
                <input id="brand-color" type="color" value={/^#[0-9a-f]{6}$/i.test(form.brandColor) ? form.brandColor : '#ea580c'} onInput={(e) => set('brandColor')((e.currentTarget as HTMLInputElement).value)} />
                <input aria-label="Brand colour code" value={form.brandColor} onInput={(e) => set('brandColor')((e.currentTarget as HTMLInputElement).value)} />
              </div>
            </div>
            <div class="field">
              <label for="logo-file">Logo</label>
              <div class="logo-row">
                {form.logoDataURI ? <img class="logo-preview" src={form.logoDataURI} alt="Current logo" /> : <span class="muted">No logo</span>}
                <input id="logo-file" type="file" accept="image/*" onChange={pickLogo} />
                {form.logoDataURI ? <Btn type="button" kind="secondary" icon="fa-xmark" onClick={() => { setForm((f) => ({ ...f, logoDataURI: '' })); logo.setMsg({ kind: 'info', text: 'Logo removed. Save the settings to confirm.' }); }}>Remove</Btn> : null}
              </div>
              <Notice msg={logo.msg} />
            </div>
            <Field label="Signature 1 title" value={form.sign1Title} onValue={set('sign1Title')} name="sign1Title" />
            <Field label="Signature 2 title" value={form.sign2Title} onValue={set('sign2Title')} name="sign2Title" />
            <Field label="Signature 3 title" value={form.sign3Title} onValue={set('sign3Title')} name="sign3Title" />
          </div>
        </Card>
        <div class="form-actions sticky">
          <Btn type="submit" busy={save.busy} icon="fa-floppy-disk">Save settings</Btn>
          <Notice msg={save.msg} />
        </div>
      </form>
    </div>
  );
}
