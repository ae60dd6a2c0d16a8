// Display formats that match the printed documents, independent of the browser's locale.

function group(intDigits: string): string {
  let out = '';
  for (let i = 0; i < intDigits.length; i++) {
    if (i > 0 && (intDigits.length - i) % 3 === 0) out += ',';
    out += intDigits[i];
  }
  return out;
}

/** "#,##0.00" with fixed separators; the sign is not included. */
export function fixed2(abs: number): string {
  const cents = Math.round(abs * 100 + 1e-9);
  const whole = Math.floor(cents / 100);
  const frac = String(cents % 100).padStart(2, '0');
  return group(String(whole)) + '.' + frac;
}

/** "KES 1,234.50"; "-KES 250.00" for amounts below -0.004. */
export function formatKes(amount: number | null | undefined): string {
  const v = typeof amount === 'number' && isFinite(amount) ? amount : 0;
  const prefix = v < -0.004 ? '-KES ' : 'KES ';
  return prefix + fixed2(Math.abs(v));
}

/** 2 -> "2", 2.5 -> "2.50", 1500 -> "1,500". */
export function formatQty(q: number | null | undefined): string {
  const v = typeof q === 'number' && isFinite(q) ? q : 0;
  const sign = v < 0 ? '-' : '';
  const a = Math.abs(v);
  if (Math.abs(a - Math.round(a)) >= 0.001) return sign + fixed2(a);
  return sign + group(String(Math.round(a)));
}

/** 12345 -> "12,345 km". */
export function formatKm(km: number | null | undefined): string {
  const v = typeof km === 'number' && isFinite(km) ? Math.trunc(km) : 0;
  return (v < 0 ? '-' : '') + group(String(Math.abs(v))) + ' km';
}

/** Percent with up to two decimals: 15 -> "15%", 12.5 -> "12.5%". */
export function formatPct(p: number | null | undefined): string {
  const v = typeof p === 'number' && isFinite(p) ? p : 0;
  return String(Math.round(v * 100) / 100) + '%';
}

/** Registration plates as the engine stores them: "kda123a" -> "KDA 123A". */
export function normalisePlate(text: string): string {
  let compact = '';
  let spaced = '';
  for (const ch0 of text || '') {
    const ch = ch0.length === 1 && ch0 >= 'a' && ch0 <= 'z' ? ch0.toUpperCase() : ch0;
    if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
      compact += ch;
      spaced += ch;
    } else if (ch === ' ' || ch === '-') {
      if (spaced !== '' && !spaced.endsWith(' ')) spaced += ' ';
    }
  }
  spaced = spaced.trim();
  if (/^[A-Z]{3}[0-9]{3}[A-Z]$/.test(compact)) return compact.slice(0, 3) + ' ' + compact.slice(3);
  if (/^[A-Z]{3}[0-9]{3}$/.test(compact)) return compact.slice(0, 3) + ' ' + compact.slice(3);
  return spaced;
}

/** Parses a typed number ("1,200.50", " 12 ", "45 000"); empty or invalid gives null. */
export function parseNumber(text: string | number | null | undefined): number | null {
  if (typeof text === 'number') return isFinite(text) ? text : null;
  const t = String(text ?? '').replace(/[,\s\u00a0\u202f]/g, '');
  if (t === '') return null;
  const n = Number(t);
  return isFinite(n) ? n : null;
}
