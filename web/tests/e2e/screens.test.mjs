// Every screen at the sizes kiosks really have: each control inside the
// window and large enough to touch, no text outside its card, with service
// names of 40 characters among the services and the welcome screen in each
// language; and the touch that ends the attract loop does nothing else.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { layoutProblems } from './fit.mjs';
import { screenshot, settled, startKiosk } from './harness.mjs';

let kiosk;
before(async () => {
  kiosk = await startKiosk();
  // Beside the demo's own 40-character name, one that wraps into three lines.
  await kiosk.addService('demo-norte', {
    name: LONG_NAMES[1],
    prefix: 'I',
    color: '#0e7490',
    description: 'Cadastro Único e benefícios',
  });
});
after(async () => {
  await kiosk?.stop();
});

export const SIZES = [
  { width: 1920, height: 1080 },
  { width: 1080, height: 1920 },
  { width: 1366, height: 768 },
  { width: 1280, height: 1024 },
  { width: 800, height: 600 },
];
const PRINTED = { selected_printer: 'EPSON TM-T20' };
const LONG_NAMES = ['Regularização Fundiária e Obras Privadas', 'Inscrição, atualização cadastral e outros'];
const LONG_NAME = LONG_NAMES[0];

const tag = ({ width, height }) => `${width}x${height}`;

async function assertFits(page, screen, size, options = {}) {
  // Let the entry animation end: it moves the screen 16 px.
  await settled(page);
  const problems = await page.evaluate(layoutProblems, options);
  assert.deepEqual(problems, [], `${screen} at ${tag(size)}`);
}

/** Presses a touch screen at `point` for `holdMs`, as a finger does. */
async function touchTap(page, point, holdMs) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await page.waitForTimeout(holdMs);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

describe('every screen fits', () => {
  for (const size of SIZES) {
    it(`at ${tag(size)}`, async () => {
      // Unidade Norte has the long service name and no PIN.
      const page = await kiosk.openPage({ token: 'demo-norte', storage: PRINTED, viewport: size, hasTouch: true });
      await page.clock.install();
      await page.goto(kiosk.pageOrigin);
      // Where the welcome screen's button lies, to touch the loop's button there.
      await page.locator('.attract-ad-frame').waitFor();
      await page.mouse.move(10, 10);
      await page.mouse.move(20, 20);
      const start = page.getByRole('button', { name: 'Toque para retirar sua senha →' });
      await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();
      await settled(page);
      const under = await start.boundingBox();
      await page.clock.runFor(30_000);

      const cta = page.getByRole('button', { name: 'Toque para retirar sua senha →' });
      await page.locator('.attract-ad-frame').waitFor();
      await assertFits(page, 'attract loop', size);
      if (size.height > size.width) {
        // the advert shows whole: a square, never cropped
        const frame = await page.locator('.attract-ad-frame').boundingBox();
        assert.ok(Math.abs(frame.width - frame.height) < 2, `advert frame ${frame.width} x ${frame.height}`);
        assert.equal(await page.locator('.ad-slide.active').evaluate((e) => getComputedStyle(e).backgroundSize), 'contain');
      }
      await screenshot(page, `${tag(size)}-attract`);

      // A finger held on the loop's button, where the welcome screen's button
      // will be when they overlap, ends the loop and does nothing else.
      const button = await cta.boundingBox();
      const top = Math.max(button.y, under.y);
      const bottom = Math.min(button.y + button.height, under.y + under.height);
      const y = bottom - top >= 2 ? (top + bottom) / 2 : button.y + button.height / 2;
      await touchTap(page, { x: button.x + button.width / 2, y }, 150);
      await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();
      await page.waitForTimeout(400);
      assert.equal(await page.getByRole('heading', { name: 'Qual atendimento você procura?' }).count(), 0, 'the tap went through to the welcome screen');
      await assertFits(page, 'welcome', size);
      await screenshot(page, `${tag(size)}-welcome`);
      for (const [language, welcome] of [['Español', 'Bienvenido.'], ['English', 'Welcome.'], ['Português', 'Bem-vindo.']]) {
        await page.getByRole('button', { name: language }).click();
        await page.getByRole('heading', { name: welcome }).waitFor();
        await assertFits(page, `welcome in ${language}`, size);
      }

      await page.getByRole('button', { name: 'Acessibilidade' }).click();
      await page.getByRole('switch', { name: 'Alto contraste e letras grandes' }).waitFor();
      await assertFits(page, 'welcome in accessibility mode', size);
      await page.getByRole('button', { name: 'Acessibilidade' }).click({ clickCount: 1 });
      await page.getByRole('button', { name: 'Acessibilidade' }).click({ clickCount: 1 });
      await page.getByRole('switch').waitFor({ state: 'detached' });

      await page.getByRole('button', { name: 'Toque para retirar sua senha →' }).click();
      await page.getByRole('heading', { name: 'Qual atendimento você procura?' }).waitFor();
      for (const name of LONG_NAMES) await page.getByText(name).waitFor();
      await assertFits(page, 'services', size);
      await screenshot(page, `${tag(size)}-service`);

      await page.getByRole('button', { name: new RegExp(LONG_NAME) }).click();
      await page.getByRole('heading', { name: 'Você se enquadra em atendimento prioritário?' }).waitFor();
      await assertFits(page, 'priorities', size);
      await screenshot(page, `${tag(size)}-priority`);
      if (size.height > size.width) {
        const choices = await page.locator('.priority-btn').evaluateAll((buttons) => buttons.map((b) => b.getBoundingClientRect().height));
        assert.ok(choices.every((h) => h >= 200 && h <= 480), `priority buttons ${choices} px high`);
      }

      await kiosk.fault({ route: 'POST /api/tickets', status: 500, times: 1 });
      await page.getByRole('button', { name: /Senha comum/ }).click();
      await page.getByText('Não foi possível gerar a senha. Tente novamente.').waitFor();
      await assertFits(page, 'priorities with the error', size);

      await kiosk.fault({ route: 'POST /api/tickets', delay_ms: 800, times: 1 });
      await page.getByRole('button', { name: /Senha prioritária/ }).click();
      await page.getByRole('heading', { name: 'Gerando sua senha...' }).waitFor();
      await assertFits(page, 'issuing', size);
      await page.locator('.ticket-number').waitFor();
      await assertFits(page, 'ticket issued', size);
      await screenshot(page, `${tag(size)}-success`);
      await page.getByRole('button', { name: 'Concluir' }).click();
      await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();

      await page.getByRole('button', { name: 'Abrir menu de configuração' }).click();
      await page.getByRole('menu').waitFor();
      await assertFits(page, 'settings menu', size);
      await page.getByRole('menuitem', { name: 'Trocar impressora' }).click();
      await page.getByRole('dialog', { name: 'Selecionar Impressora' }).waitFor();
      await assertFits(page, 'printer modal', size);
      await page.context().close();
    });
  }
});

describe('the screens of a unit with a PIN and of the operator fit', () => {
  for (const size of SIZES) {
    it(`at ${tag(size)}`, async () => {
      const page = await kiosk.openPage({ token: 'demo-centro', storage: PRINTED, viewport: size });
      await page.goto(kiosk.pageOrigin);
      await page.locator('.attract-ad-frame').waitFor();
      await page.mouse.move(10, 10);
      await page.mouse.move(20, 20);
      await page.getByRole('button', { name: 'Abrir menu de configuração' }).click();
      const pad = page.getByRole('dialog', { name: 'Digite o PIN de acesso' });
      await pad.waitFor();
      for (const digit of '1357') await pad.getByRole('button', { name: digit, exact: true }).click();
      await pad.getByRole('button', { name: 'Confirmar' }).click();
      await pad.getByText('PIN incorreto. Tente novamente.').waitFor();
      // Only below 768 px high may the pad scroll.
      await assertFits(page, 'PIN pad', size, { controlsMayScroll: size.height < 768 });
      await screenshot(page, `${tag(size)}-pin-pad`);

      await page.evaluate(() => sessionStorage.removeItem('__standin_token'));
      await page.reload();
      await page.getByRole('heading', { name: 'Configuração do Totem' }).waitFor();
      await page.getByPlaceholder('Cole o token de acesso aqui').fill('não-existe');
      await page.getByRole('button', { name: 'Salvar e Iniciar' }).click();
      await page.getByText('Token inválido ou servidor indisponível. Verifique e tente novamente.').waitFor();
      await assertFits(page, 'setup', size);

      await kiosk.fault({ route: 'GET /api/totem', status: 500, times: 1 });
      await page.evaluate(() => sessionStorage.setItem('__standin_token', 'demo-centro'));
      await page.reload();
      await page.getByText('Não foi possível carregar os dados do totem. Verifique a conexão.').waitFor();
      await assertFits(page, 'load error', size);
      await page.context().close();
    });
  }
});
