import { describe, expect, it } from 'vitest';
import { formatKes, formatKm, formatQty, normalisePlate, parseNumber } from '../src/lib/format';

describe('money and numbers as the documents show them', () => {
  it('formats shillings with fixed separators', () => {
    expect(formatKes(1234.5)).toBe('KES 1,234.50');
    expect(formatKes(-250)).toBe('-KES 250.00');
    expect(formatKes(0)).toBe('KES 0.00');
    expect(formatKes(1000000)).toBe('KES 1,000,000.00');
    expect(formatKes(999.999)).toBe('KES 1,000.00');
    expect(formatKes(0.1 + 0.2)).toBe('KES 0.30');
  });
  it('treats tiny negatives as zero but keeps the sign below -0.004', () => {
    expect(formatKes(-0.004)).toBe('KES 0.00');
    expect(formatKes(-0.0045)).toBe('-KES 0.00');
  });
  it('does not depend on the locale', () => {
    const orig = Number.prototype.toLocaleString;
    Number.prototype.toLocaleString = function () { return 'X'; };
    try { expect(formatKes(1234567.891)).toBe('KES 1,234,567.89'); } finally { Number.prototype.toLocaleString = orig; }
  });
  it('survives missing values', () => {
    expect(formatKes(undefined)).toBe('KES 0.00');
    expect(formatKes(NaN)).toBe('KES 0.00');
  });
  it('formats quantities and kilometres', () => {
    expect(formatQty(2)).toBe('2');
    expect(formatQty(2.5)).toBe('2.50');
    expect(formatQty(1500)).toBe('1,500');
    expect(formatQty(2.0004)).toBe('2');
    expect(formatQty(-3)).toBe('-3');
    expect(formatKm(12345)).toBe('12,345 km');
    expect(formatKm(0)).toBe('0 km');
    expect(formatKm(-3000)).toBe('-3,000 km');
  });
  it('reads typed numbers', () => {
    expect(parseNumber('1,200.50')).toBe(1200.5);
    expect(parseNumber(' 12 ')).toBe(12);
    expect(parseNumber('')).toBeNull();
    expect(parseNumber('abc')).toBeNull();
  });
  it('normalises plates like the engine for the vehicle lookup', () => {
    expect(normalisePlate('kda123a')).toBe('KDA 123A');
    expect(normalisePlate('KDA-123A')).toBe('KDA 123A');
    expect(normalisePlate('kda / 123a')).toBe('KDA 123A');
    expect(normalisePlate('KBZ123')).toBe('KBZ 123');
    expect(normalisePlate('KMEA 123A')).toBe('KMEA 123A');
    expect(normalisePlate('GK  B--123')).toBe('GKB 123');
    expect(normalisePlate('')).toBe('');
  });
});
