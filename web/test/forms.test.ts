import { describe, expect, it } from 'vitest';
import { jobCardRequest, jobCompleteRequest, mechanicRequest, numberProblem, partRequest, restockRequest, settingsRequest, toForm, vehicleRequest, washTicketRequest } from '../src/lib/forms';

const job = {
  plateNo: ' kda 123a ', makeModel: 'Toyota Fielder', vehicleClass: 'Saloon', ownerName: 'Jane', ownerPhone: '0712 345 678',
  mileageKm: '45,000', nextServiceKm: '', mechanicId: '2', mechanicName: 'Peter', partId: '5', partQty: '2', extraPartsKES: '',
  laborFeeKES: '1,500', diagnosticNotes: ' noisy brakes ', status: 'Diagnosing', paymentMode: 'M-Pesa', paymentRef: '',
};

describe('job card requests', () => {
  it('maps the open form with numbers as JSON numbers', () => {
    expect(jobCardRequest(job)).toEqual({
      plateNo: 'kda 123a', makeModel: 'Toyota Fielder', vehicleClass: 'Saloon', ownerName: 'Jane', ownerPhone: '0712 345 678',
      mileageKm: 45000, mechanicId: 2, mechanicName: 'Peter', partId: 5, partQty: 2, customPartsKES: 0, laborFeeKES: 1500,
      diagnosticNotes: 'noisy brakes', status: 'Diagnosing', paymentMode: 'Pending', paymentRef: '',
    });
  });
  it('leaves the quantity out without a part and sends payment only when released', () => {
    const r = jobCardRequest({ ...job, partId: '', status: 'Released', paymentMode: 'Cash', paymentRef: 'qk7 x91' });
    expect(r.partId).toBe(0);
    expect('partQty' in r).toBe(false);
    expect(r.paymentMode).toBe('Cash');
    expect(r.paymentRef).toBe('qk7 x91');
  });
  it('keeps charges on release when the fields are blank', () => {
    const r = jobCompleteRequest({ id: 12, status: 'Released', paymentMode: 'M-Pesa', paymentRef: ' QK7X91 ', laborFeeKES: '', extraPartsKES: '', mileageKm: '', nextServiceKm: '', notes: '' });
    expect(r).toEqual({ id: 12, status: 'Released', paymentMode: 'M-Pesa', paymentRef: 'QK7X91' });
  });
  it('sends changed charges and readings', () => {
    const r = jobCompleteRequest({ id: 3, status: 'In Bay', paymentMode: '', paymentRef: '', laborFeeKES: '0', extraPartsKES: '250.5', mileageKm: '46000', nextServiceKm: '51000', notes: 'pads fitted' });
    expect(r).toMatchObject({ id: 3, status: 'In Bay', laborFeeKES: 0, customPartsKES: 250.5, mileageKm: 46000, nextServiceKm: 51000, notes: 'pads fitted' });
  });
});

describe('other record requests', () => {
  it('wash ticket', () => {
    expect(washTicketRequest({ plateNo: 'KCA 777C', vehicleClass: 'SUV', packageName: 'Full Valet', attendantId: '4', attendantName: 'Grace', priceKES: '800', paymentMode: 'M-Pesa', paymentRef: 'AB12', ownerPhone: '', notes: '' }))
      .toEqual({ plateNo: 'KCA 777C', vehicleClass: 'SUV', packageName: 'Full Valet', attendantId: 4, attendantName: 'Grace', priceKES: 800, paymentMode: 'M-Pesa', paymentRef: 'AB12', ownerPhone: '', notes: '' });
  });
  it('part, restock, vehicle and staff', () => {
    expect(partRequest({ sku: 'of-01', partName: 'Oil Filter', category: 'Filters', buyingPriceKES: '500', sellingPriceKES: '850', stockQty: '10', reorderLevel: '' }))
      .toEqual({ sku: 'of-01', partName: 'Oil Filter', category: 'Filters', buyingPriceKES: 500, sellingPriceKES: 850, stockQty: 10, reorderLevel: 5 });
    expect(restockRequest({ partId: '3', addQty: '4', newBuyingPriceKES: '' })).toEqual({ partId: 3, addQty: 4 });
    expect(vehicleRequest({ plateNo: 'KDA 123A', makeModel: 'Fielder', vehicleClass: '', ownerName: '', ownerPhone: '', currentOdometerKm: '12000', nextServiceKm: '', notes: '' }))
      .toEqual({ plateNo: 'KDA 123A', makeModel: 'Fielder', vehicleClass: 'Saloon', ownerName: '', ownerPhone: '', currentOdometerKm: 12000, nextServiceKm: 0, notes: '' });
    const m = mechanicRequest({ id: '', staffCode: '', fullName: 'Peter', role: 'Mechanic', phone: '', specialty: '', commissionPct: '' });
    expect(m).toEqual({ id: 0, staffCode: '', fullName: 'Peter', role: 'Mechanic', phone: '', specialty: '' });
  });
  it('settings keep the logo as given and send numbers', () => {
    const f = toForm({ workshopName: ' Garage ', vatRate: 16, defaultCommissionPct: 15, defaultServiceIntervalKm: 5000, logoDataURI: ' data:image/png;base64,AA ' }, ['workshopName', 'vatRate', 'defaultCommissionPct', 'defaultServiceIntervalKm', 'logoDataURI']);
    expect(settingsRequest(f)).toEqual({ workshopName: 'Garage', logoDataURI: ' data:image/png;base64,AA ', vatRate: 16, defaultCommissionPct: 15, defaultServiceIntervalKm: 5000 });
  });
});

describe('hidden payment references and typed numbers', () => {
  it('does not store a reference typed for a release on a card opened with an open status', () => {
    const r = jobCardRequest({ ...job, status: 'In Bay', paymentMode: 'M-Pesa', paymentRef: 'QK7X91' });
    expect(r.paymentMode).toBe('Pending');
    expect(r.paymentRef).toBe('');
  });
  it('sends the reference on update only when releasing', () => {
    const base = { id: 7, paymentMode: 'M-Pesa', paymentRef: 'QK7X91', laborFeeKES: '', extraPartsKES: '', mileageKm: '', nextServiceKm: '', notes: '' };
    expect(jobCompleteRequest({ ...base, status: 'Ready' }).paymentRef).toBe('');
    expect(jobCompleteRequest({ ...base, status: 'Released' }).paymentRef).toBe('QK7X91');
    expect(jobCompleteRequest({ ...base, status: '' }).paymentRef).toBe('QK7X91');
  });
  it('drops a wash reference left over from a non-cash choice when paid in cash', () => {
    const w = { plateNo: 'KCA 777C', vehicleClass: 'SUV', packageName: 'Full Valet', attendantId: '', attendantName: '', priceKES: '800', paymentMode: 'Cash', paymentRef: 'AB12', ownerPhone: '', notes: '' };
    expect(washTicketRequest(w).paymentRef).toBe('');
    expect(washTicketRequest({ ...w, paymentMode: 'Card / Bank' }).paymentRef).toBe('AB12');
  });
  it('reads numbers typed with spaces as thousands separators', () => {
    expect(vehicleRequest({ plateNo: 'KDA 123A', makeModel: 'x', vehicleClass: 'SUV', ownerName: '', ownerPhone: '', currentOdometerKm: '12 000', nextServiceKm: '17\u00a0000', notes: '' }))
      .toMatchObject({ currentOdometerKm: 12000, nextServiceKm: 17000 });
  });
  it('names the first filled-in field that is not a number', () => {
    expect(numberProblem({ a: '1,500', b: '', c: '12km' }, { a: 'Labour', b: 'Mileage', c: 'Next service' })).toBe('Next service: please enter a number (for example 1500 or 1,500.50).');
    expect(numberProblem({ a: ' 45 000 ' }, { a: 'Mileage' })).toBe('');
  });
});
