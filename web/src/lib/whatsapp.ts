// Pickup-message links for WhatsApp.

/** Kenyan numbers in international digits ("0712 345 678" -> "254712345678"); other numbers keep their digits. */
export function waDigits(phone: string): string {
  const d = (phone || '').replace(/\D/g, '');
  if (d.length === 10 && d[0] === '0') return '254' + d.slice(1);
  if (d.length === 9 && (d[0] === '7' || d[0] === '1')) return '254' + d;
  return d;
}

/** https://wa.me/<digits>?text=<message>; without a usable number the link lets the user pick a chat. */
export function waLink(phone: string, text: string): string {
  const digits = waDigits(phone);
  const base = digits.length >= 7 ? 'https://wa.me/' + digits : 'https://wa.me/';
  return base + '?text=' + encodeURIComponent(text || '');
}
