// Small building blocks shared by the screens.
import type { ComponentChildren, JSX } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ApiResult } from './lib/api';
import { formatKes } from './lib/format';
import { A4_HEIGHT_PX, A4_WIDTH_PX, a4Document, contentHeight, docScale, printFrame, printHtml, slipDocument } from './lib/print';

let uid = 0;
const nextId = (p: string) => `${p}-${++uid}`;

export function Icon({ name, label }: { name: string; label?: string }) {
  return <i class={'fa ' + name} aria-hidden={label ? undefined : 'true'} aria-label={label} role={label ? 'img' : undefined} />;
}

export function Money({ v }: { v: number }) {
  return <span class={'money' + (v < -0.004 ? ' neg' : '')}>{formatKes(v)}</span>;
}

export type Msg = { kind: 'ok' | 'error' | 'busy' | 'info'; text: string } | null;

export function Notice({ msg }: { msg: Msg }) {
  const ref = useRef<HTMLDivElement>(null);
  // An answer that appears below the fold (e.g. under a long phone form) is brought into view.
  useEffect(() => {
    if (msg && (msg.kind === 'error' || msg.kind === 'ok')) ref.current?.scrollIntoView?.({ block: 'nearest', behavior: 'smooth' });
  }, [msg]);
  if (!msg) return <div class="notice-slot" role="status" aria-live="polite" />;
  const icon = msg.kind === 'ok' ? 'fa-circle-check' : msg.kind === 'error' ? 'fa-triangle-exclamation' : msg.kind === 'busy' ? 'fa-spinner spin' : 'fa-circle-info';
  return (
    <div ref={ref} class={'notice ' + msg.kind} role={msg.kind === 'error' ? 'alert' : 'status'} aria-live="polite" data-testid={'notice-' + msg.kind}>
      <Icon name={icon} /> <span class="notice-text">{msg.text}</span>
    </div>
  );
}

/** Runs one engine call at a time, showing progress and the engine's answer. */
export function useAction() {
  const [busy, setBusy] = useState(false);
  const [msg, setMsg] = useState<Msg>(null);
  let lastOk: Msg = null;
  async function run<T>(label: string, call: () => Promise<ApiResult<T>>, ok?: (data: T) => string | void): Promise<ApiResult<T> | null> {
    if (busy) return null;
    setBusy(true);
    setMsg({ kind: 'busy', text: label + '…' });
    let r: ApiResult<T>;
    try {
      r = await call();
    } catch (e) {
      setBusy(false);
      setMsg({ kind: 'error', text: (e as Error)?.message || 'Something went wrong.' });
      return null;
    }
    setBusy(false);
    if (r.ok) {
      const text = ok ? ok(r.data) : undefined;
      lastOk = text ? { kind: 'ok', text } : null;
      setMsg(lastOk);
    } else {
      setMsg({ kind: 'error', text: r.error });
    }
    return r;
  }
  /** The success message of the call just made (for carrying it to the next screen). */
  const msgFor = (_r: ApiResult<any>): Msg => lastOk;
  return { busy, msg, setMsg, run, msgFor };
}

type InputProps = Omit<JSX.InputHTMLAttributes<HTMLInputElement>, 'onInput' | 'value' | 'label'> & {
  label: string;
  value: string;
  onValue: (v: string) => void;
  hint?: ComponentChildren;
  wide?: boolean;
};

export function Field({ label, value, onValue, hint, wide, ...rest }: InputProps) {
  const [id] = useState(() => nextId('f'));
  return (
    <div class={'field' + (wide ? ' wide' : '')}>
      <label for={id}>{label}</label>
      <input id={id} value={value} onInput={(e) => onValue((e.currentTarget as HTMLInputElement).value)} {...(rest as any)} />
      {hint ? <div class="hint">{hint}</div> : null}
    </div>
  );
}

export function Area({ label, value, onValue, wide = true }: { label: string; value: string; onValue: (v: string) => void; wide?: boolean }) {
  const [id] = useState(() => nextId('a'));
  return (
    <div class={'field' + (wide ? ' wide' : '')}>
      <label for={id}>{label}</label>
      <textarea id={id} rows={2} value={value} onInput={(e) => onValue((e.currentTarget as HTMLTextAreaElement).value)} />
    </div>
  );
}

export type Opt = { value: string; label: string };
export function Select({ label, value, onValue, options, hint, wide, name }: {
  label: string; value: string; onValue: (v: string) => void; options: (Opt | string)[]; hint?: ComponentChildren; wide?: boolean; name?: string;
}) {
  const [id] = useState(() => nextId('s'));
  return (
    <div class={'field' + (wide ? ' wide' : '')}>
      <label for={id}>{label}</label>
      <select id={id} name={name} value={value} onChange={(e) => onValue((e.currentTarget as HTMLSelectElement).value)}>
        {options.map((o) => (typeof o === 'string' ? <option value={o}>{o}</option> : <option value={o.value}>{o.label}</option>))}
      </select>
      {hint ? <div class="hint">{hint}</div> : null}
    </div>
  );
}

/** A row of big toggle buttons for one choice (thumb-friendly). */
export function Chips({ label, value, onValue, options }: { label: string; value: string; onValue: (v: string) => void; options: (Opt | string)[] }) {
  return (
    <fieldset class="chips">
      <legend>{label}</legend>
      <div class="chip-row">
        {options.map((o) => {
          const v = typeof o === 'string' ? o : o.value;
          const l = typeof o === 'string' ? o : o.label;
          return (
            <button type="button" class={'chip' + (v === value ? ' on' : '')} aria-pressed={v === value ? 'true' : 'false'} onClick={() => onValue(v)}>
              {l}
            </button>
          );
        })}
      </div>
    </fieldset>
  );
}

export function Btn({ busy, icon, children, kind = 'primary', ...rest }: JSX.ButtonHTMLAttributes<HTMLButtonElement> & { busy?: boolean; icon?: string; kind?: string }) {
  return (
    <button class={'btn ' + kind} disabled={busy || (rest as any).disabled} aria-busy={busy ? 'true' : undefined} {...(rest as any)}>
      {busy ? <Icon name="fa-spinner spin" /> : icon ? <Icon name={icon} /> : null}
      <span>{children}</span>
    </button>
  );
}

export function useForm<T extends { [K in keyof T]: string }>(initial: T) {
  const [form, setForm] = useState<T>(initial);
  const set = (k: keyof T) => (v: string) => setForm((f) => ({ ...f, [k]: v }));
  return { form, set, setForm };
}

export function Card({ title, icon, children, actions, class: cls }: { title?: ComponentChildren; icon?: string; children: ComponentChildren; actions?: ComponentChildren; class?: string }) {
  return (
    <section class={'card ' + (cls || '')}>
      {title ? (
        <header class="card-head">
          <h2>{icon ? <Icon name={icon} /> : null} {title}</h2>
          {actions ? <div class="card-actions">{actions}</div> : null}
        </header>
      ) : null}
      {children}
    </section>
  );
}

/** A printable engine document in a sandboxed frame, with its print button.
 * The frame lays the document out at its real A4 width and is shrunk as a whole to fit narrow screens. */
export function DocFrame({ html, title, label = 'Print document' }: { html: string; title: string; label?: string }) {
  const ref = useRef<HTMLIFrameElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const [msg, setMsg] = useState<Msg>(null);
  const [boxW, setBoxW] = useState(0);
  const [docH, setDocH] = useState(A4_HEIGHT_PX);
  const [full, setFull] = useState(false);
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setBoxW(el.clientWidth);
    measure();
    if (typeof ResizeObserver === 'undefined') {
      addEventListener('resize', measure);
      return () => removeEventListener('resize', measure);
    }
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, []);
  const fit = docScale(boxW);
  const s = full ? 1 : fit;
  const onLoad = () => {
    const h = contentHeight(ref.current?.contentDocument);
    if (h > 0) setDocH(h);
  };
  return (
    <div class="docframe">
      <div class="doc-actions">
        <Btn icon="fa-print" onClick={() => setMsg(printFrame(ref.current) ? null : { kind: 'error', text: 'The browser did not allow printing from here. Use the browser menu to print.' })}>{label}</Btn>
        {fit < 1 ? (
          <Btn kind="secondary" icon={full ? 'fa-compress' : 'fa-magnifying-glass-plus'} aria-pressed={full ? 'true' : 'false'} onClick={() => setFull(!full)}>
            {full ? 'Fit to screen' : 'Actual size'}
          </Btn>
        ) : null}
        <Notice msg={msg} />
      </div>
      <div ref={box} class={'doc-box' + (full ? ' full' : '')} style={{ height: Math.ceil(docH * s) + 2 + 'px' }}>
        <div class="doc-page" style={{ width: A4_WIDTH_PX + 'px', transform: s < 1 ? `scale(${s})` : undefined }}>
          <iframe ref={ref} class="doc" title={title} sandbox="allow-same-origin allow-modals" srcdoc={a4Document(html)} onLoad={onLoad} style={{ height: docH + 'px' }} />
        </div>
      </div>
    </div>
  );
}

export function Slip({ text, title = '80 mm slip' }: { text: string; title?: string }) {
  const [msg, setMsg] = useState<Msg>(null);
  return (
    <div class="slip-box">
      <div class="doc-actions">
        <Btn kind="secondary" icon="fa-receipt" onClick={async () => setMsg((await printHtml(slipDocument(text))) ? null : { kind: 'error', text: 'The browser did not allow printing the slip.' })}>Print 80 mm slip</Btn>
        <Notice msg={msg} />
      </div>
      <pre class="slip" aria-label={title} tabIndex={0}>{text}</pre>
    </div>
  );
}

export function Empty({ children }: { children: ComponentChildren }) {
  return <p class="empty">{children}</p>;
}

let flash: Msg = null;
/** A message carried over to the next screen (e.g. after saving and moving on). */
export function setFlash(m: Msg): void {
  flash = m;
}
export function takeFlash(): Msg {
  const m = flash;
  flash = null;
  return m;
}
