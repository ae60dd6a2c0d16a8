// Browser tests of the interface against the real engine.
// Starts the engine from a temporary copy of dist/ (the executable and ui/), drives Chromium through it,
// prints "N passed, N failed" and exits non-zero when a scenario fails.
// E2E_BASE_URL=http://127.0.0.1:PORT/ uses an engine that is already running instead.
import { spawn } from 'node:child_process';
import { cpSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const engineBin = process.env.E2E_ENGINE || join(root, 'dist/morvek-garage');
const uiDir = join(root, 'dist/ui');
const artifacts = join(root, 'test-artifacts');
const startPort = process.env.E2E_PORT || String(19200 + Math.floor(Math.random() * 400));
const CHROME_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];

function startEngine() {
  return new Promise((resolveStart, rejectStart) => {
    if (!existsSync(engineBin)) return rejectStart(new Error(`engine not found: ${engineBin}`));
    if (!existsSync(join(uiDir, 'index.html'))) return rejectStart(new Error('dist/ui is not built: run npm run build'));
    const dir = mkdtempSync(join(tmpdir(), 'mvk-e2e-'));
    copyFileSync(engineBin, join(dir, 'morvek-garage'));
    cpSync(uiDir, join(dir, 'ui'), { recursive: true });
    const child = spawn(join(dir, 'morvek-garage'), ['--headless'], {
      cwd: dir,
      env: { ...process.env, MORVEK_PORT: startPort, MORVEK_HEADLESS: '1' },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      rejectStart(new Error(`engine printed no listening line within 20 s\nstdout: ${out.slice(-500)}\nstderr: ${err.slice(-500)}`));
    }, 20000);
    child.stdout.on('data', (d) => {
      out += d;
      const m = /Local engine listening at (http:\/\/[^\s]+\/)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolveStart({ url: m[1], stop: () => { child.kill('SIGTERM'); setTimeout(() => rmSync(dir, { recursive: true, force: true }), 300); } });
      }
    });
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code) => {
      clearTimeout(timer);
      rejectStart(new Error(`engine exited (code ${code}) before listening\nstdout: ${out.slice(-500)}\nstderr: ${err.slice(-500)}`));
    });
  });
}

async function api(base, method, path, body) {
  const r = await fetch(base.replace(/\/$/, '') + path, {
    method,
    headers: body ? { 'Content-Type': 'application/json' } : {},
    body: body ? JSON.stringify(body) : undefined,
  });
  const data = await r.json().catch(() => ({}));
  if (!r.ok || data.ok === false) throw new Error(`${method} ${path} -> ${r.status} ${JSON.stringify(data)}`);
  return data;
}

function expect(cond, message) {
  if (!cond) throw new Error(message);
}

const results = [];
async function scenario(name, fn) {
  const t0 = Date.now();
  try {
    await fn();
    results.push([name, true]);
    console.log(`ok   - ${name} (${Date.now() - t0} ms)`);
  } catch (e) {
    results.push([name, false]);
    console.log(`FAIL - ${name}\n       ${String(e && e.stack || e).split('\n').slice(0, 4).join('\n       ')}`);
  }
}

async function noticeText(page, kind, timeout = 15000) {
  const loc = page.locator(`[data-testid="notice-${kind}"]`).first();
  await loc.waitFor({ state: 'visible', timeout });
  return (await loc.innerText()).trim();
}

async function frameText(page) {
  const frameEl = page.locator('iframe.doc').first();
  await frameEl.waitFor({ state: 'attached', timeout: 15000 });
  const frame = await (await frameEl.elementHandle()).contentFrame();
  await frame.waitForLoadState();
  return frame.locator('body').innerText();
}

async function main() {
  let engine = null;
  let base = process.env.E2E_BASE_URL;
  if (!base) {
    try {
      engine = await startEngine();
      base = engine.url;
    } catch (e) {
      console.log(`FAIL - engine start\n       ${e.message}`);
      console.log('0 passed, 1 failed');
      process.exit(1);
    }
  }
  console.log(`engine at ${base}`);
  mkdirSync(artifacts, { recursive: true });
  const browser = await chromium.launch({ executablePath: process.env.E2E_CHROMIUM || '/usr/bin/chromium', args: CHROME_ARGS });
  const pc = await browser.newContext({ viewport: { width: 1366, height: 800 } });
  const phone = await browser.newContext({ viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  const outside = [];
  for (const ctx of [pc, phone]) {
    await ctx.route('**/*', (route) => {
      const u = new URL(route.request().url());
      if (u.protocol === 'data:' || u.hostname === '127.0.0.1' || u.hostname === 'localhost' || u.protocol === 'about:') return route.continue();
      outside.push(u.href);
      return route.abort();
    });
  }
  const page = await pc.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  const url = (hash) => base.replace(/\/$/, '') + '/#/' + hash;
  const sku = 'OF-' + Date.now().toString().slice(-5);
  const ref = 'QK' + Date.now().toString().slice(-8);

  await scenario('seed staff and a part through the engine routes', async () => {
    await api(base, 'POST', '/api/mechanic', { fullName: 'Peter Mwangi', role: 'Mechanic', phone: '0712 000 111', commissionPct: 15 });
    await api(base, 'POST', '/api/mechanic', { fullName: 'Grace Wanjiru', role: 'Wash Attendant', phone: '0712 000 222', commissionPct: 20 });
    await api(base, 'POST', '/api/part', { sku, partName: 'Oil Filter ' + sku, category: 'Filters', buyingPriceKES: 500, sellingPriceKES: 850, stockQty: 10, reorderLevel: 3 });
  });

  let jobUrl = '';
  await scenario('open a job card using a store part; stock falls on the Store screen', async () => {
    await page.goto(url('jobs/new'));
    await page.getByLabel('Number plate').fill('kda 123a');
    await page.getByLabel('Make and model').fill('Toyota Fielder');
    await page.getByLabel('Number plate').blur();
    await page.getByLabel('Owner', { exact: true }).fill('Jane Wambui');
    await page.getByLabel('Owner phone').fill('0712 345 678');
    await page.getByLabel('Mileage (km)').fill('45000');
    await page.getByLabel('Mechanic').selectOption({ label: 'Peter Mwangi (Mechanic, 15%)' });
    const partOption = page.locator('select[name="partId"] option', { hasText: sku });
    await page.locator('select[name="partId"]').selectOption(await partOption.getAttribute('value'));
    await page.getByLabel('Quantity').fill('2');
    await page.getByLabel('Labour (KES)').fill('1500');
    await page.getByRole('button', { name: 'Open job card' }).click();
    await page.waitForURL(/#\/jobs\/\d+$/, { timeout: 15000 });
    jobUrl = page.url();
    const text = await frameText(page);
    expect(/JOB CARD/i.test(text), 'job card document not shown: ' + text.slice(0, 200));
    await page.goto(url('store'));
    const stock = await page.locator(`tr[data-sku="${sku}"] td.stock`).innerText();
    expect(stock.trim() === '8', `stock should be 8 after using 2, got ${stock}`);
  });

  await scenario('release with an M-Pesa reference and see the tax invoice', async () => {
    expect(jobUrl, 'no job card from the previous scenario');
    await page.goto(jobUrl);
    await page.locator('select[name="paymentMode"]').selectOption('M-Pesa');
    await page.getByLabel('Payment reference').fill(ref);
    await page.getByRole('button', { name: 'Release and invoice' }).click();
    const ok = await noticeText(page, 'ok');
    expect(/released/i.test(ok), 'no release confirmation: ' + ok);
    await page.waitForFunction(() => /TAX INVOICE/i.test(document.querySelector('iframe.doc')?.getAttribute('srcdoc') || ''), null, { timeout: 15000 });
    const text = await frameText(page);
    expect(/TAX INVOICE/i.test(text), 'tax invoice not shown');
    const wa = await page.getByTestId('wa-link').getAttribute('href');
    expect(wa.startsWith('https://wa.me/254712345678?text='), 'WhatsApp link: ' + wa);
  });

  await scenario('refusals are shown with the engine sentence (stock shield, duplicate reference)', async () => {
    await page.goto(url('jobs/new'));
    await page.getByLabel('Number plate').fill('KBZ 456B');
    await page.getByLabel('Make and model').fill('Nissan Note');
    const partOption = page.locator('select[name="partId"] option', { hasText: sku });
    await page.locator('select[name="partId"]').selectOption(await partOption.getAttribute('value'));
    await page.getByLabel('Quantity').fill('999');
    await page.getByRole('button', { name: 'Open job card' }).click();
    const err = await noticeText(page, 'error');
    expect(err.startsWith('NEGATIVE-STOCK SHIELD: Only 8 in stock for'), 'stock shield: ' + err);
    await page.getByLabel('Quantity').fill('1');
    await page.getByRole('button', { name: 'Open job card' }).click();
    await page.waitForURL(/#\/jobs\/\d+$/, { timeout: 15000 });
    await page.getByLabel('Payment reference').fill(ref.toLowerCase());
    await page.getByRole('button', { name: 'Release and invoice' }).click();
    const dup = await noticeText(page, 'error');
    expect(dup.startsWith('DUPLICATE PAYMENT REF: Code ' + ref), 'duplicate reference: ' + dup);
  });

  const mob = await phone.newPage();
  mob.on('pageerror', (e) => pageErrors.push(String(e)));
  await scenario('log a wash ticket from a 360 px phone', async () => {
    await mob.goto(url('wash'));
    await mob.getByLabel('Number plate').fill('KCA 777C');
    await mob.getByRole('button', { name: 'Full Valet' }).tap();
    await mob.getByRole('button', { name: 'SUV' }).tap();
    await mob.getByRole('button', { name: 'Grace Wanjiru' }).tap();
    await mob.getByRole('button', { name: 'M-Pesa' }).tap();
    await mob.getByLabel('Payment reference').fill('W' + ref.slice(1));
    const submit = mob.getByRole('button', { name: /^Log wash/ });
    const box = await submit.boundingBox();
    expect(box && box.width <= 360 && box.height >= 44, 'submit button should be thumb-sized and fit');
    await submit.tap();
    await mob.waitForURL(/#\/wash\/\d+$/, { timeout: 15000 });
    const slip = await mob.locator('pre.slip').innerText();
    expect(/WSH-/.test(slip), 'slip without ticket number: ' + slip.slice(0, 100));
    const overflow = await mob.evaluate(() => document.documentElement.scrollWidth);
    expect(overflow <= 362, 'page wider than the phone: ' + overflow);
    expect(await mob.locator('nav.tabbar').isVisible(), 'bottom tab bar missing on phone');
  });

  await scenario('phone screenshots of the dashboard and a job card', async () => {
    await mob.goto(url('dashboard'));
    await mob.locator('[data-testid="kpis"]').waitFor();
    await mob.waitForTimeout(300);
    await mob.screenshot({ path: join(artifacts, 'dashboard-phone.png'), fullPage: true });
    const milestones = await mob.locator('.milestones li').count();
    expect(milestones === 5, 'five milestones expected, got ' + milestones);
    await mob.goto(jobUrl.replace(/^.*#/, base.replace(/\/$/, '') + '/#'));
    await mob.locator('iframe.doc').waitFor();
    await mob.waitForTimeout(500);
    await mob.screenshot({ path: join(artifacts, 'job-card-phone.png'), fullPage: true });
  });

  await scenario('an update then a release add the typed notes once, and the update keeps no payment code', async () => {
    const opened = await api(base, 'POST', '/api/job-card', { plateNo: 'KBX 909X', makeModel: 'Probox', laborFeeKES: 1000, diagnosticNotes: 'Brake noise', status: 'In Bay' });
    await page.goto(url('jobs/' + opened.id));
    const form = page.getByRole('form', { name: 'Update or release the job card' });
    await form.waitFor({ timeout: 15000 });
    await form.locator('select[name="paymentMode"]').selectOption('M-Pesa');
    await form.getByLabel('Payment reference').fill('QZ' + ref.slice(2));
    await form.locator('select[name="status"]').selectOption('Ready');
    await form.getByLabel('Notes to add').fill('Pads replaced');
    await form.getByRole('button', { name: 'Save update' }).click();
    const upd = await noticeText(page, 'ok');
    expect(/updated: Ready/.test(upd), 'update: ' + upd);
    expect((await form.getByLabel('Notes to add').inputValue()) === '', 'notes box should be empty after saving');
    await form.locator('select[name="status"]').selectOption('Released');
    await form.getByRole('button', { name: 'Release and invoice' }).click();
    await page.waitForFunction(() => /released/i.test(document.querySelector('[data-testid="notice-ok"]')?.textContent || ''), null, { timeout: 15000 });
    const card = (await api(base, 'GET', '/api/state')).jobCards.find((j) => j.id === opened.id);
    expect(card.status === 'Released', 'status: ' + card.status);
    expect(card.diagnosticNotes === 'Brake noise | Pads replaced', 'notes: ' + card.diagnosticNotes);
    expect(card.paymentRef === '', 'a code typed before choosing Ready was stored: ' + card.paymentRef);
  });

  // A second workstation opened while staff access is still off.
  const desk = await (await browser.newContext({ viewport: { width: 1024, height: 768 } })).newPage();
  desk.on('pageerror', (e) => pageErrors.push(String(e)));
  await desk.context().route('**/*', (route) => {
    const u = new URL(route.request().url());
    if (u.protocol === 'data:' || u.hostname === '127.0.0.1' || u.hostname === 'localhost' || u.protocol === 'about:') return route.continue();
    outside.push(u.href);
    return route.abort();
  });
  await desk.goto(url('vehicles'));
  await desk.getByRole('form', { name: 'Register or update a vehicle' }).waitFor({ timeout: 15000 });

  await scenario('staff access: turn on, sign in with a PIN, cashier kept out of Settings', async () => {
    await page.goto(url('access'));
    await page.locator('input[name="user-pin-0"]').fill('1234');
    await page.getByRole('button', { name: 'Add user' }).click();
    await page.locator('input[name="user-name-1"]').fill('Mary Cashier');
    await page.locator('input[name="user-username-1"]').fill('mary');
    await page.locator('select[name="user-role-1"]').selectOption('cashier');
    await page.locator('input[name="user-pin-1"]').fill('2468');
    await page.locator('input[name="enabled"]').check();
    await page.getByRole('button', { name: 'Save users and roles' }).click();
    const ok = await noticeText(page, 'ok');
    expect(/Staff access is on/.test(ok), 'save: ' + ok);
    await page.getByRole('button', { name: 'Lock the workstation' }).click();
    await page.getByRole('form', { name: 'Staff sign-in' }).waitFor();
    await page.getByRole('button', { name: /Mary Cashier/ }).click();
    await page.getByLabel(/^PIN/).fill('0000');
    await page.getByRole('button', { name: 'Sign in' }).click();
    const wrong = await noticeText(page, 'error');
    expect(wrong === 'Incorrect PIN. Please try again.', 'wrong PIN: ' + wrong);
    await page.getByLabel(/^PIN/).fill('2468');
    await page.getByRole('button', { name: 'Sign in' }).click();
    await page.getByTestId('signed-in-user').waitFor({ timeout: 15000 });
    expect((await page.getByTestId('signed-in-user').innerText()).includes('Mary Cashier'), 'signed-in name');
    const nav = await page.locator('nav.sidenav').innerText();
    expect(!/Settings/.test(nav) && /Job cards/.test(nav), 'cashier nav: ' + nav);
    await page.goto(url('settings'));
    await page.getByTestId('view-denied').waitFor();
    const tok = await page.evaluate(() => sessionStorage.getItem('mvk.staffToken'));
    expect(tok, 'no staff token kept');
    const denied = await page.evaluate(async (t) => {
      const r = await fetch('/api/settings', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ tagline: 'x', _mvkToken: t }) });
      return [r.status, (await r.json()).error];
    }, tok);
    expect(denied[0] === 403 && denied[1] === 'This action is restricted by your administrator.', 'engine gate: ' + denied);
    await page.goto(url('wash'));
    await page.getByLabel('Number plate').fill('KDD 100D');
    await page.getByRole('button', { name: 'Log wash' }).click();
    await page.waitForURL(/#\/wash\/\d+$/, { timeout: 15000 });
  });

  await scenario('a workstation opened before staff access was on locks on its next save and lists the new accounts', async () => {
    await desk.getByLabel('Number plate').fill('KDE 500E');
    await desk.getByLabel('Make and model').fill('Honda Fit');
    await desk.getByRole('button', { name: 'Register vehicle' }).click();
    await desk.getByRole('form', { name: 'Staff sign-in' }).waitFor({ timeout: 15000 });
    const why = await desk.locator('.lock-card').innerText();
    expect(why.includes('Please sign in with your staff account to perform this action.'), 'engine sentence on the lock screen: ' + why.slice(0, 200));
    await desk.getByRole('button', { name: /Mary Cashier/ }).waitFor({ timeout: 15000 });
    await desk.getByRole('button', { name: /Mary Cashier/ }).click();
    await desk.getByLabel(/^PIN/).fill('2468');
    await desk.getByRole('button', { name: 'Sign in' }).click();
    await desk.getByTestId('signed-in-user').waitFor({ timeout: 15000 });
  });

  await scenario('no request left the machine and no script error', async () => {
    expect(outside.length === 0, 'outside requests: ' + outside.join(', '));
    expect(pageErrors.length === 0, 'page errors: ' + pageErrors.join(' | '));
  });

  await browser.close();
  if (engine) engine.stop();
  const passed = results.filter((r) => r[1]).length;
  const failed = results.length - passed;
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.log('FAIL - harness\n       ' + (e && e.stack || e));
  console.log('0 passed, 1 failed');
  process.exit(1);
});
