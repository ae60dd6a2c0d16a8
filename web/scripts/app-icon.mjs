// Draws the app icon (a rounded orange tile with a white spanner-and-droplet mark) as a PNG, no image library needed.
import { deflateSync } from 'node:zlib';

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}

export function encodePng(w, h, rgba) {
  const raw = Buffer.alloc((w * 4 + 1) * h);
  for (let y = 0; y < h; y++) {
    raw[y * (w * 4 + 1)] = 0;
    rgba.copy(raw, y * (w * 4 + 1) + 1, y * w * 4, (y + 1) * w * 4);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8; ihdr[9] = 6; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

export function appIconPng(size = 192) {
  const px = Buffer.alloc(size * size * 4);
  const s = size / 64; // designed on a 64-unit grid
  const inRounded = (x, y) => {
    const r = 14, m = 0;
    const cx = Math.min(Math.max(x, m + r), 64 - m - r);
    const cy = Math.min(Math.max(y, m + r), 64 - m - r);
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
  };
  const inMark = (x, y) => {
    // spanner: a diagonal bar with a ring head
    const d = Math.abs((x - y)) / Math.SQRT2; // distance to the diagonal
    const along = (x + y) / 2;
    const bar = d < 4.2 && along > 20 && along < 48;
    const hx = 22, hy = 22;
    const rr = (x - hx) ** 2 + (y - hy) ** 2;
    const ring = rr < 12 ** 2 && !(rr < 5.5 ** 2) && !(x < hx && y < hy && Math.abs(x - y) < 5);
    // droplet at bottom right
    const dx = x - 46, dy = y - 44;
    const drop = dx * dx + dy * dy < 7.5 ** 2 || (dy < 0 && dy > -15 && Math.abs(dx) < (dy + 15) * 0.5);
    return bar || ring || drop;
  };
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let acc = 0, mark = 0;
      for (let sy = 0; sy < 2; sy++) for (let sx = 0; sx < 2; sx++) {
        const u = (x + 0.25 + sx * 0.5) / s, v = (y + 0.25 + sy * 0.5) / s;
        if (inRounded(u, v)) { acc++; if (inMark(u, v)) mark++; }
      }
      const i = (y * size + x) * 4;
      const t = acc ? mark / acc : 0;
      px[i] = Math.round(234 + (255 - 234) * t);
      px[i + 1] = Math.round(88 + (255 - 88) * t);
      px[i + 2] = Math.round(12 + (255 - 12) * t);
      px[i + 3] = Math.round((acc / 4) * 255);
    }
  }
  return encodePng(size, size, px);
}
