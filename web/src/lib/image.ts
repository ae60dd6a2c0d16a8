// Logo upload: read a picture and bring big ones down to a small data URI.

export const LOGO_MAX_SIDE = 320;

/** Width and height that fit within max on the longer side, keeping the proportions. */
export function fitWithin(w: number, h: number, max: number): { w: number; h: number } {
  if (w <= max && h <= max) return { w, h };
  const k = max / Math.max(w, h);
  return { w: Math.max(1, Math.round(w * k)), h: Math.max(1, Math.round(h * k)) };
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const r = new FileReader();
    r.onload = () => resolve(String(r.result || ''));
    r.onerror = () => reject(new Error('The picture could not be read.'));
    r.readAsDataURL(file);
  });
}

export async function logoDataUri(file: File): Promise<string> {
  if (!/^image\//.test(file.type)) throw new Error('Please choose a picture file (PNG, JPEG, SVG or WebP).');
  const original = await readAsDataUrl(file);
  if (file.type === 'image/svg+xml' && file.size < 60000) return original;
  const img = new Image();
  await new Promise<void>((resolve, reject) => {
    img.onload = () => resolve();
    img.onerror = () => reject(new Error('The picture could not be opened.'));
    img.src = original;
  });
  const size = fitWithin(img.naturalWidth || 1, img.naturalHeight || 1, LOGO_MAX_SIDE);
  if (size.w === img.naturalWidth && size.h === img.naturalHeight && file.size < 80000) return original;
  const c = document.createElement('canvas');
  c.width = size.w;
  c.height = size.h;
  const ctx = c.getContext('2d');
  if (!ctx) return original;
  ctx.drawImage(img, 0, 0, size.w, size.h);
  const png = c.toDataURL('image/png');
  if (png.length < 120000) return png;
  return c.toDataURL('image/jpeg', 0.85);
}
