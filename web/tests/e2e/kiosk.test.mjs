import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { hostCalls, screenshot, startKiosk } from './harness.mjs';

let kiosk;
before(async () => {
  kiosk = await startKiosk();
});
after(async () => {
  await kiosk?.stop();
});

const PRINTED = { selected_printer: 'EPSON TM-T20' };

/** Any pointer movement ends the attract loop and shows the welcome stage. */
async function dismissAttract(page) {
  await page.locator('.attract-ad-frame').waitFor();
  await page.mouse.move(400, 300);
  await page.mouse.move(420, 320);
  await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();
}

describe('the kiosk against the development central server', () => {
  it('goes from a first start to an issued and printed ticket', async () => {
    const page = await kiosk.openPage();
    await page.clock.install();
    await kiosk.fault({ route: 'GET /api/totem', delay_ms: 1500, times: 1 });
    await page.goto(kiosk.pageOrigin);

    await page.getByRole('heading', { name: 'Configuração do Totem' }).waitFor();
    await screenshot(page, 'setup');
    await page.getByPlaceholder('Cole o token de acesso aqui').fill('  demo-centro ');
    await page.getByRole('button', { name: 'Salvar e Iniciar' }).click();
    await page.getByRole('button', { name: 'Validando...' }).waitFor();

    const modal = page.getByRole('dialog', { name: 'Selecionar Impressora' });
    await modal.waitFor();
    const select = modal.getByRole('combobox');
    assert.deepEqual(await select.locator('option').allTextContents(), [
      '(Selecione uma impressora)',
      'Térmica Balcão',
      'EPSON TM-T20 (padrão)',
    ]);
    await screenshot(page, 'printer-modal');
    await select.selectOption('EPSON TM-T20');
    await modal.getByRole('button', { name: 'Confirmar e Continuar' }).click();
    await modal.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => localStorage.getItem('selected_printer')), 'EPSON TM-T20');

    // the clicks on the modal hid the attract loop; 30 s without input bring it back
    await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();
    await page.clock.runFor(30_000);
    await page.locator('.attract-ad-frame').waitFor();
    // it turns every 8 s and starts at the first advert
    const caption = page.locator('.attract-eyebrow');
    const activeSlide = () => page.locator('.ad-slide.active').evaluate((el) => el.style.backgroundImage);
    assert.equal(await caption.textContent(), 'Parceiro da unidade');
    assert.match(await activeSlide(), /ad_coffee\.png/);
    await screenshot(page, 'attract');
    await page.clock.runFor(8_000);
    assert.match(await activeSlide(), /ad_dental\.png/);
    await page.clock.runFor(8_000);
    assert.equal(await caption.textContent(), 'Campanha de saúde pública');
    await page.clock.runFor(8_000);
    assert.match(await activeSlide(), /ad_coffee\.png/);

    await dismissAttract(page);
    assert.equal(await page.locator('.stage-eyebrow').textContent(), 'Unidade Centro');
    await screenshot(page, 'welcome');

    await page.getByRole('button', { name: 'Toque para retirar sua senha →' }).click();
    await page.getByRole('heading', { name: 'Qual atendimento você procura?' }).waitFor();
    await screenshot(page, 'service');
    await page.getByRole('button', { name: /Emissão de Documentos/ }).click();
    await page.getByRole('heading', { name: 'Você se enquadra em atendimento prioritário?' }).waitFor();
    await screenshot(page, 'priority');

    await kiosk.fault({ route: 'POST /api/tickets', delay_ms: 1500, times: 1 });
    const answered = page.waitForResponse((r) => r.url().endsWith('/api/tickets') && r.request().method() === 'POST');
    await page.getByRole('button', { name: /Senha prioritária/ }).click();
    await page.getByRole('heading', { name: 'Gerando sua senha...' }).waitFor();
    await screenshot(page, 'waiting');
    const response = await answered;
    const request = JSON.parse(response.request().postData());
    assert.equal(request.printer_name, 'EPSON TM-T20');
    assert.equal(response.request().headers().authorization, 'Bearer demo-centro');
    const { ticket, tracking_url } = await response.json();

    await page.locator('.ticket-number').waitFor();
    assert.equal(await page.locator('.ticket-number').textContent(), ticket.label);
    assert.equal(await page.locator('.ticket-service').textContent(), 'Prioritário · Emissão de Documentos');
    await screenshot(page, 'success');

    // This stand-in has no get_printer_status: the page asks, is refused, and
    // prints as before; the last question is about the chosen printer, just
    // before the ticket.
    const allCalls = await hostCalls(page);
    const beforeTicket = allCalls.at(-2);
    assert.deepEqual(beforeTicket, { cmd: 'get_printer_status', args: { printer_name: 'EPSON TM-T20' } });
    const calls = allCalls.filter((c) => c.cmd !== 'get_printer_status');
    assert.deepEqual(
      calls.map((c) => c.cmd),
      ['get_totem_token', 'get_printers', 'save_totem_token', 'get_printers', 'print_ticket'],
    );
    assert.deepEqual(calls[2].args, { token: 'demo-centro' });
    assert.deepEqual(calls[4].args.payload, {
      printer_name: 'EPSON TM-T20',
      ticket_id: ticket.id,
      ticket_number: ticket.number,
      ticket_label: ticket.label,
      service_name: ticket.service.name,
      service_color: ticket.service.color,
      priority_name: ticket.priority.name,
      unit_name: 'Unidade Centro',
      workspace_name: 'Prefeitura de Exemplo',
      created_at: ticket.created_at,
      tracking_url,
      language: 'pt-BR',
    });

    await page.clock.runFor(10_000);
    await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();
    await page.context().close();
  });

  it('reports a failed load, loads again on "Tentar novamente", and "Reconfigurar token" leads to setup', async () => {
    const page = await kiosk.openPage({ token: 'demo-norte', storage: PRINTED });
    await kiosk.fault({ route: 'GET /api/totem', delay_ms: 1500, status: 500, times: 1 });
    await page.goto(kiosk.pageOrigin);
    await page.getByText('Carregando dados do totem...').waitFor();
    await screenshot(page, 'loading');
    const message = page.getByText('Não foi possível carregar os dados do totem. Verifique a conexão.');
    await message.waitFor();
    await screenshot(page, 'error');
    await page.getByRole('button', { name: 'Tentar novamente' }).click();
    await page.locator('.attract-ad-frame').waitFor();

    await kiosk.fault({ route: 'GET /api/totem', status: 503, times: 1 });
    await page.reload();
    await message.waitFor();
    await page.getByRole('button', { name: 'Reconfigurar token' }).click();
    await page.getByRole('heading', { name: 'Configuração do Totem' }).waitFor();
    assert.ok((await hostCalls(page)).some((c) => c.cmd === 'remove_totem_token'));
    await page.reload();
    await page.getByRole('heading', { name: 'Configuração do Totem' }).waitFor();
    await page.context().close();
  });

  it('guards the settings menu with the unit PIN, also in the first 800 x 600 window', async () => {
    // At the host's first window size the pad is taller than the window: its
    // keys and "Confirmar" must still be reachable.
    const page = await kiosk.openPage({ token: 'demo-centro', storage: PRINTED, viewport: { width: 800, height: 600 } });
    await page.goto(kiosk.pageOrigin);
    await dismissAttract(page);
    await page.getByRole('button', { name: 'Abrir menu de configuração' }).click();
    const pad = page.getByRole('dialog', { name: 'Digite o PIN de acesso' });
    await pad.waitFor();
    const press = async (digits) => {
      for (const d of digits) await pad.getByRole('button', { name: d, exact: true }).click();
    };
    await press('1111');
    assert.equal(await pad.locator('.pin-slot.filled').count(), 4);
    await screenshot(page, 'pin-pad');
    await pad.getByRole('button', { name: 'Confirmar' }).click();
    await pad.getByText('PIN incorreto. Tente novamente.').waitFor();
    assert.equal(await pad.locator('.pin-slot.filled').count(), 0);
    await press('2468');
    await pad.getByRole('button', { name: 'Confirmar' }).click();
    const menu = page.getByRole('menu', { name: 'Configurações rápidas' });
    await menu.waitFor();
    assert.equal(await page.getByRole('button', { name: 'Abrir menu de configuração' }).getAttribute('aria-expanded'), 'true');
    await screenshot(page, 'menu-open');
    await menu.getByRole('menuitem', { name: 'Trocar impressora' }).click();
    const modal = page.getByRole('dialog', { name: 'Selecionar Impressora' });
    await modal.waitFor();
    assert.equal(await modal.getByRole('combobox').inputValue(), '');
    // the menu stays usable above the modal and asks for the PIN again
    await page.getByRole('button', { name: 'Abrir menu de configuração' }).click();
    await pad.waitFor();
    await page.context().close();
  });
});

describe("the visitor's language", () => {
  it('takes a ticket in Spanish, with Spanish speech and print, and is Portuguese again on the attract loop', async () => {
    const page = await kiosk.openPage({ token: 'demo-centro', storage: PRINTED, viewport: { width: 800, height: 600 } });
    await page.clock.install();
    await page.goto(kiosk.pageOrigin);
    await dismissAttract(page);
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'pt-BR');

    await page.getByRole('group', { name: 'Idioma' }).getByRole('button', { name: 'Español' }).click();
    await page.getByRole('heading', { name: 'Bienvenido.' }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'es');
    await screenshot(page, 'welcome-es');
    await page.getByRole('button', { name: 'Accesibilidad' }).click();
    await page.getByRole('switch', { name: 'Alto contraste y letras grandes' }).waitFor();
    // a touch reads, a second one chooses
    const start = page.getByRole('button', { name: 'Toque para obtener su turno →' });
    await start.click();
    await start.click();
    await page.getByRole('heading', { name: '¿Qué servicio busca?' }).waitFor();
    const service = page.getByRole('button', { name: /Emissão de Documentos/ });
    await service.click();
    await service.click();
    await page.getByText('Paso 2 de 2 · Emissão de Documentos').waitFor();
    const common = page.getByRole('button', { name: /Turno común/ });
    await common.click();
    await common.click();
    await page.getByText('Turno emitido').waitFor();
    const label = await page.locator('.ticket-number').textContent();
    assert.equal(await page.locator('.ticket-service').textContent(), 'Turno · Emissão de Documentos');
    await screenshot(page, 'success-es');

    const calls = await hostCalls(page);
    const print = calls.find((c) => c.cmd === 'print_ticket');
    assert.equal(print.args.payload.ticket_label, label);
    assert.equal(print.args.payload.language, 'es');
    const speech = calls.filter((c) => c.cmd === 'speak' && c.args.text !== '');
    // everything after the choice of Spanish is said in Spanish
    assert.ok(speech.length > 3, JSON.stringify(speech));
    assert.deepEqual([...new Set(speech.map((c) => c.args.language))], ['es']);
    assert.ok(speech.some((c) => c.args.text.includes('Su turno es ')), JSON.stringify(speech));

    await page.clock.runFor(30_000);
    await page.locator('.attract-ad-frame').waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'pt-BR');
    await dismissAttract(page);
    assert.equal(await page.getByRole('button', { name: 'Português' }).getAttribute('aria-pressed'), 'true');
    await page.context().close();
  });
});

describe('layout', () => {
  it('clamps the five viewport-following font sizes', async () => {
    const page = await kiosk.openPage({ token: 'demo-norte', storage: PRINTED });
    await page.goto(kiosk.pageOrigin);
    await page.locator('.attract-ad-frame').waitFor();
    const sizes = async (height) => {
      await page.setViewportSize({ width: 1280, height });
      return page.evaluate(() =>
        ['welcome-title', 'welcome-subtitle', 'big-btn', 'stage-title', 'done-headline'].map((name) => {
          const probe = document.createElement(name === 'big-btn' ? 'button' : 'div');
          probe.className = name;
          document.body.append(probe);
          const size = getComputedStyle(probe).fontSize;
          probe.remove();
          return size;
        }),
      );
    };
    assert.deepEqual(await sizes(600), ['48px', '20px', '24px', '36px', '32px']);
    assert.deepEqual(await sizes(1080), ['86.4px', '32px', '36.72px', '59.4px', '48.6px']);
    assert.deepEqual(await sizes(1920), ['96px', '32px', '40px', '64px', '56px']);
    await page.context().close();
  });

  it('fits as many service columns as the width allows', async () => {
    const page = await kiosk.openPage({ token: 'demo-norte', storage: PRINTED });
    await page.goto(kiosk.pageOrigin);
    await dismissAttract(page);
    await page.getByRole('button', { name: 'Toque para retirar sua senha →' }).click();
    const grid = page.locator('.services-grid');
    await grid.waitFor();
    const columns = {};
    for (const width of [800, 1024, 1080, 1366, 1920]) {
      await page.setViewportSize({ width, height: 900 });
      columns[width] = await grid.evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(' ').length);
    }
    assert.deepEqual(columns, { 800: 2, 1024: 3, 1080: 4, 1366: 5, 1920: 7 });
    await page.context().close();
  });
});
