// Turning what was typed into the request bodies the engine reads.
import { parseNumber } from './format';

export type Form = Record<string, string>;

const txt = (v: string | undefined) => (v ?? '').trim();
const num = (v: string | undefined): number | undefined => {
  const n = parseNumber(v ?? '');
  return n === null ? undefined : n;
};
const int = (v: string | undefined): number | undefined => {
  const n = num(v);
  return n === undefined ? undefined : Math.round(n);
};
/** The first filled-in number field that is not a number, as a sentence for the user; empty when all are fine.
 * Such a value would otherwise be left out of the request and silently replaced by the engine's default. */
export function numberProblem(f: object, labels: Record<string, string>): string {
  for (const [k, label] of Object.entries(labels)) {
    const v = (f as Record<string, unknown>)[k];
    if (typeof v !== 'string' || v.trim() === '') continue;
    if (parseNumber(v) === null) return `${label}: please enter a number (for example 1500 or 1,500.50).`;
  }
  return '';
}

/** Drops members whose value is undefined so the engine applies its own default. */
function clean<T extends Record<string, unknown>>(o: T): Partial<T> {
  const out: any = {};
  for (const [k, v] of Object.entries(o)) if (v !== undefined) out[k] = v;
  return out;
}

export interface JobForm {
  plateNo: string; makeModel: string; vehicleClass: string; ownerName: string; ownerPhone: string;
  mileageKm: string; nextServiceKm: string; mechanicId: string; mechanicName: string; partId: string; partQty: string;
  extraPartsKES: string; laborFeeKES: string; diagnosticNotes: string; status: string; paymentMode: string; paymentRef: string;
}

export function jobCardRequest(f: JobForm) {
  const partId = int(f.partId) ?? 0;
  const released = f.status === 'Released';
  return clean({
    plateNo: txt(f.plateNo),
    makeModel: txt(f.makeModel),
    vehicleClass: txt(f.vehicleClass) || 'Saloon',
    ownerName: txt(f.ownerName),
    ownerPhone: txt(f.ownerPhone),
    mileageKm: int(f.mileageKm) ?? 0,
    nextServiceKm: int(f.nextServiceKm),
    mechanicId: int(f.mechanicId) ?? 0,
    mechanicName: txt(f.mechanicName),
    partId,
    partQty: partId > 0 ? num(f.partQty) ?? 1 : undefined,
    customPartsKES: num(f.extraPartsKES) ?? 0,
    laborFeeKES: num(f.laborFeeKES) ?? 0,
    diagnosticNotes: txt(f.diagnosticNotes),
    status: txt(f.status) || 'Diagnosing',
    paymentMode: released ? txt(f.paymentMode) || 'Cash' : 'Pending',
    // The reference field is only shown for a release; a code typed before switching back to an open
    // status would otherwise be stored on the open card and refuse its own release later as a duplicate.
    paymentRef: released ? txt(f.paymentRef) : '',
  });
}

export interface CompleteForm {
  id: number; status: string; paymentMode: string; paymentRef: string; laborFeeKES: string; extraPartsKES: string;
  mileageKm: string; nextServiceKm: string; notes: string;
}

/** Blank charges and readings are left out so the card keeps its stored values. */
export function jobCompleteRequest(f: CompleteForm) {
  const status = txt(f.status) || 'Released';
  return clean({
    id: f.id,
    status,
    paymentMode: txt(f.paymentMode) || 'M-Pesa',
    // Hidden unless releasing: a leftover code must not be stored on a card that stays open.
    paymentRef: status === 'Released' ? txt(f.paymentRef) : '',
    laborFeeKES: num(f.laborFeeKES),
    customPartsKES: num(f.extraPartsKES),
    mileageKm: int(f.mileageKm),
    nextServiceKm: int(f.nextServiceKm),
    notes: txt(f.notes) || undefined,
  });
}

export interface WashForm {
  plateNo: string; vehicleClass: string; packageName: string; attendantId: string; attendantName: string;
  priceKES: string; paymentMode: string; paymentRef: string; ownerPhone: string; notes: string;
}

export function washTicketRequest(f: WashForm) {
  return clean({
    plateNo: txt(f.plateNo),
    vehicleClass: txt(f.vehicleClass) || 'Saloon',
    packageName: txt(f.packageName) || 'Body Wash',
    attendantId: int(f.attendantId) ?? 0,
    attendantName: txt(f.attendantName),
    priceKES: num(f.priceKES) ?? 0,
    paymentMode: txt(f.paymentMode) || 'Cash',
    // The reference field is hidden for cash; a code typed before switching to cash is not sent.
    paymentRef: (txt(f.paymentMode) || 'Cash') === 'Cash' ? '' : txt(f.paymentRef),
    ownerPhone: txt(f.ownerPhone),
    notes: txt(f.notes),
  });
}

export function partRequest(f: Form) {
  return clean({
    sku: txt(f.sku),
    partName: txt(f.partName),
    category: txt(f.category) || 'General',
    buyingPriceKES: num(f.buyingPriceKES) ?? 0,
    sellingPriceKES: num(f.sellingPriceKES) ?? 0,
    stockQty: num(f.stockQty) ?? 0,
    reorderLevel: num(f.reorderLevel) ?? 5,
  });
}

export function restockRequest(f: Form) {
  return clean({
    partId: int(f.partId) ?? 0,
    addQty: num(f.addQty) ?? 0,
    newBuyingPriceKES: num(f.newBuyingPriceKES),
  });
}

export function vehicleRequest(f: Form) {
  return clean({
    plateNo: txt(f.plateNo),
    makeModel: txt(f.makeModel),
    vehicleClass: txt(f.vehicleClass) || 'Saloon',
    ownerName: txt(f.ownerName),
    ownerPhone: txt(f.ownerPhone),
    currentOdometerKm: int(f.currentOdometerKm) ?? 0,
    nextServiceKm: int(f.nextServiceKm) ?? 0,
    notes: txt(f.notes),
  });
}

export function mechanicRequest(f: Form) {
  return clean({
    id: int(f.id) ?? 0,
    staffCode: txt(f.staffCode),
    fullName: txt(f.fullName),
    role: txt(f.role) || 'Mechanic',
    phone: txt(f.phone),
    specialty: txt(f.specialty),
    commissionPct: num(f.commissionPct),
  });
}

export const SETTINGS_TEXT = [
  'workshopName', 'tagline', 'addressLine', 'phoneEmail', 'kraPin', 'paybillTill', 'receiptFooter',
  'brandColor', 'logoDataURI', 'sign1Title', 'sign2Title', 'sign3Title',
] as const;

export function settingsRequest(f: Form) {
  const out: Record<string, unknown> = {};
  for (const k of SETTINGS_TEXT) if (f[k] !== undefined) out[k] = k === 'logoDataURI' ? f[k] : txt(f[k]);
  out.defaultCommissionPct = num(f.defaultCommissionPct);
  out.vatRate = num(f.vatRate);
  out.defaultServiceIntervalKm = int(f.defaultServiceIntervalKm);
  return clean(out);
}

/** A form filled from a record: numbers become text, missing values empty. */
export function toForm(o: Record<string, unknown> | null | undefined, keys: string[]): Form {
  const f: Form = {};
  for (const k of keys) {
    const v = o ? o[k] : undefined;
    f[k] = v === undefined || v === null ? '' : String(v);
  }
  return f;
}
