// The kiosk against a central server that misbehaves: hung requests, an
// outage it recovers from by itself, and a service added during the day.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';
import { healthReports, hostCalls, screenshot, startKiosk } from './harness.mjs';

let kiosk;
before(async () => {
  kiosk = await startKiosk();
});
afterEach(async () => {
  await kiosk.fault(null); // clears every rule and releases held requests
});
after(async () => {
  await kiosk?.stop();
});

const PRINTED = { selected_printer: 'EPSON TM-T20' };
const LOAD_ERROR = 'Não foi possível carregar os dados do totem. Verifique a conexão.';

async function startVisit(page) {
  await page.locator('.attract-ad-frame').waitFor();
  await page.mouse.move(400, 300);
  await page.mouse.move(420, 320);
  await page.getByRole('button', { name: 'Toque para retirar sua senha →' }).click();
}

describe('a central server that misbehaves', () => {
  it('a hung load ends on the error screen after 10 s, and the kiosk recovers by itself', async () => {
    // Real time, no fake clock: the time limit as the kiosk really runs it.
    const page = await kiosk.openPage({ token: 'demo-norte', storage: PRINTED });
    await kiosk.fault({ route: 'GET /api/totem', hold: true });
    const started = Date.now();
    await page.goto(kiosk.pageOrigin);
    await page.getByText('Carregando dados do totem...').waitFor();
    await page.getByText(LOAD_ERROR).waitFor({ timeout: 20_000 });
    assert.ok(Date.now() - started >= 9_900, `the error came after ${Date.now() - started} ms`);
    const note = page.locator('.error-retry-note');
    assert.match(await note.textContent(), /^Nova tentativa automática em [1-5] s$/);
    await screenshot(page, 'load-error-retry');

    await kiosk.fault(null); // the server answers again
    await page.locator('.attract-ad-frame').waitFor({ timeout: 15_000 });
    const reports = await healthReports(page);
    assert.deepEqual(
      reports.filter((r) => 'server_ok' in r || 'server_error' in r),
      [{ server_error: 'sem resposta em 10 s' }, { server_ok: true }],
    );
    assert.deepEqual(
      reports.filter((r) => 'screen' in r).map((r) => r.screen),
      ['loading', 'error', 'attract'],
    );
    await page.context().close();
  });

  it('a hung ticket request ends in the issuance failure, and its late answer prints nothing', async () => {
    const page = await kiosk.openPage({ token: 'demo-norte', storage: PRINTED });
    const consoleLines = [];
    page.on('console', (message) => consoleLines.push(message.text()));
    await page.clock.install();
    await page.goto(kiosk.pageOrigin);
    await startVisit(page);
    await page.getByRole('button', { name: /Atendimento Geral/ }).click();

    await kiosk.fault({ route: 'POST /api/tickets', hold: true, times: 1 });
    const sent = page.waitForRequest((r) => r.url().endsWith('/api/tickets'));
    await page.getByRole('button', { name: /Comum/ }).click();
    await sent;
    await page.getByRole('heading', { name: 'Gerando sua senha...' }).waitFor();
    // The page's clock also runs on by itself, so the check before the limit keeps a margin.
    await page.clock.runFor(12_000);
    assert.equal(await page.getByText('Não foi possível gerar a senha. Tente novamente.').count(), 0);
    await page.clock.runFor(3_000);
    await page.getByText('Não foi possível gerar a senha. Tente novamente.').waitFor();

    const answered = page.waitForResponse((r) => r.url().endsWith('/api/tickets'));
    await kiosk.fault(null); // released: the server issues the ticket and answers late
    const { ticket } = await (await answered).json();
    const logged = () =>
      consoleLines.some(
        (line) => line.startsWith('[App] a senha chegou depois do tempo limite e não foi impressa') && line.includes(ticket.label),
      );
    for (let waited = 0; !logged() && waited < 5_000; waited += 50) await new Promise((done) => setTimeout(done, 50));
    assert.ok(logged(), consoleLines.join('\n'));
    assert.ok(!(await hostCalls(page)).some((c) => c.cmd === 'print_ticket'), 'nothing printed');
    assert.equal(await page.locator('.ticket-number').count(), 0);
    await page.context().close();
  });

  it('a service added on the server appears after a refresh, and takes tickets', async () => {
    const page = await kiosk.openPage({ token: 'demo-norte', storage: PRINTED });
    await page.clock.install();
    await page.goto(kiosk.pageOrigin);
    await page.locator('.attract-ad-frame').waitFor();
    await kiosk.addService('demo-norte', { name: 'Vacinação', prefix: 'V', color: '#2E7D32' });

    const refreshed = page.waitForResponse((r) => r.url().includes('/api/totem/'));
    await page.clock.runFor(5 * 60_000);
    await refreshed;
    await startVisit(page);
    await page.getByRole('button', { name: /Vacinação/ }).click();
    await page.getByRole('button', { name: /Comum/ }).click();
    await page.locator('.ticket-number').waitFor();
    assert.match(await page.locator('.ticket-number').textContent(), /^V\d{3}$/);
    const print = (await hostCalls(page)).find((c) => c.cmd === 'print_ticket');
    assert.equal(print.args.payload.service_name, 'Vacinação');
    await page.context().close();
  });
});
