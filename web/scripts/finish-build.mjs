// After the bundle: put the icon font and the app icon beside it in dist/ui.
import { copyFileSync, existsSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { appIconPng } from './app-icon.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, '../../dist/ui');
const font = join(here, '../node_modules/@fortawesome/fontawesome-free/webfonts/fa-solid-900.ttf');
if (!existsSync(font)) {
  console.error('fa-solid-900.ttf not found; run npm ci');
  process.exit(1);
}
copyFileSync(font, join(out, 'fontawesome.ttf'));
writeFileSync(join(out, 'app-icon.png'), appIconPng(192));
console.log('dist/ui: fontawesome.ttf, app-icon.png written');
