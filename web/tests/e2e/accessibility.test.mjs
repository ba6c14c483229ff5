// Accessibility: axe-core finds nothing serious on any screen, in the normal
// look and in accessibility mode with high contrast and large text; speech
// reads each screen and each choice, a second touch chooses; a ticket can be
// taken with the keyboard alone.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { after, before, describe, it } from 'node:test';
import { layoutProblems } from './fit.mjs';
import { hostCalls, screenshot, settled, startKiosk } from './harness.mjs';

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

let kiosk;
before(async () => {
  kiosk = await startKiosk();
});
after(async () => {
  await kiosk?.stop();
});

const PRINTED = { selected_printer: 'EPSON TM-T20' };
const FULL_HD = { width: 1920, height: 1080 };

/** The serious and critical violations axe-core finds on the page as it is. */
async function axeViolations(page) {
  await settled(page); // the entry animation fades the screen in
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ path: AXE });
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      nodes: v.nodes.map((n) => `${n.target.join(' ')}: ${n.failureSummary.split('\n').slice(1, 2).join('')}`),
    }));
  });
  return violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
}

const spoken = async (page) => (await hostCalls(page)).filter((c) => c.cmd === 'speak').map((c) => c.args.text);

/** A touch in accessibility mode reads the control; a second one chooses it. */
async function chooseByTouch(page, locator) {
  await locator.click();
  await locator.click();
}

describe('accessibility', () => {
  for (const mode of ['normal', 'accessibility']) {
    it(`axe-core finds nothing serious on any screen (${mode} mode)`, async () => {
      const accessible = mode === 'accessibility';
      const choose = accessible ? (l) => chooseByTouch(page, l) : (l) => l.click();
      const found = {};
      const check = async (screen) => {
        const violations = await axeViolations(page);
        if (violations.length > 0) found[screen] = violations;
      };

      const page = await kiosk.openPage({ token: null, viewport: FULL_HD });
      await page.clock.install();
      await kiosk.fault({ route: 'GET /api/totem', delay_ms: 800, times: 1 });
      await page.goto(kiosk.pageOrigin);
      await page.getByRole('heading', { name: 'Configuração do Totem' }).waitFor();
      await check('setup');
      await page.getByPlaceholder('Cole o token de acesso aqui').fill('demo-centro');
      await page.getByRole('button', { name: 'Salvar e Iniciar' }).click();
      await page.getByRole('dialog', { name: 'Selecionar Impressora' }).waitFor();
      await check('printer modal');
      await page.getByRole('combobox').selectOption('EPSON TM-T20');
      await page.getByRole('button', { name: 'Confirmar e Continuar' }).click();
      await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();
      await page.clock.runFor(30_000);
      await page.locator('.attract-ad-frame').waitFor();
      await check('attract loop');
      await page.mouse.move(30, 500);
      await page.mouse.move(40, 510);
      await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();

      if (accessible) {
        await page.getByRole('button', { name: 'Acessibilidade' }).click();
        await chooseByTouch(page, page.getByRole('switch', { name: 'Alto contraste e letras grandes' }));
        await page.locator('html.a11y-contrast').waitFor({ state: 'attached' });
      }
      await check('welcome');
      await choose(page.getByRole('button', { name: 'Español' }));
      await page.getByRole('heading', { name: 'Bienvenido.' }).waitFor();
      await check('welcome in Spanish');
      await choose(page.getByRole('button', { name: 'Português' }));
      await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();
      await choose(page.getByRole('button', { name: 'Toque para retirar sua senha →' }));
      await page.getByRole('heading', { name: 'Qual atendimento você procura?' }).waitFor();
      await check('services');
      await choose(page.getByRole('button', { name: /Emissão de Documentos/ }));
      await page.getByRole('heading', { name: 'Você se enquadra em atendimento prioritário?' }).waitFor();
      await check('priorities');
      await kiosk.fault({ route: 'POST /api/tickets', status: 500, times: 1 });
      await choose(page.getByRole('button', { name: /Senha comum/ }));
      await page.getByText('Não foi possível gerar a senha. Tente novamente.').waitFor();
      await check('priorities with the error');
      await kiosk.fault({ route: 'POST /api/tickets', delay_ms: 1500, times: 1 });
      await choose(page.getByRole('button', { name: /Senha comum/ }));
      await page.getByRole('heading', { name: 'Gerando sua senha...' }).waitFor();
      await check('issuing');
      await page.locator('.ticket-number').waitFor();
      await check('ticket issued');
      if (accessible) await screenshot(page, 'contrast-success');
      await choose(page.getByRole('button', { name: 'Concluir' }));
      await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();

      await page.getByRole('button', { name: 'Abrir menu de configuração' }).click();
      const pad = page.getByRole('dialog', { name: 'Digite o PIN de acesso' });
      await pad.waitFor();
      for (const digit of '1357') await pad.getByRole('button', { name: digit, exact: true }).click();
      await pad.getByRole('button', { name: 'Confirmar' }).click();
      await pad.getByText('PIN incorreto. Tente novamente.').waitFor();
      await check('PIN pad');
      for (const digit of '2468') await pad.getByRole('button', { name: digit, exact: true }).click();
      await pad.getByRole('button', { name: 'Confirmar' }).click();
      await page.getByRole('menu').waitFor();
      await check('settings menu');

      await kiosk.fault({ route: 'GET /api/totem', status: 500, times: 1 });
      await page.reload();
      await page.getByText('Não foi possível carregar os dados do totem. Verifique a conexão.').waitFor();
      await check('load error');
      assert.deepEqual(found, {});
      await page.context().close();
    });
  }

  it('reads each screen, each choice at the first touch, and the ticket letter by letter; the attract loop ends the mode', async () => {
    const page = await kiosk.openPage({ token: 'demo-centro', storage: PRINTED, viewport: { width: 1366, height: 768 } });
    await page.clock.install();
    await page.goto(kiosk.pageOrigin);
    await page.locator('.attract-ad-frame').waitFor();
    await page.mouse.move(30, 500);
    await page.mouse.move(40, 510);
    await page.getByRole('button', { name: 'Acessibilidade' }).click();
    await page.getByRole('switch').waitFor();
    const [intro] = await spoken(page);
    assert.match(intro, /^Modo de acessibilidade ativado\./);
    assert.match(
      intro,
      /Unidade Centro\. Bem-vindo\. Acessibilidade, ativado\. Alto contraste e letras grandes, desligado\. Português, ativado\. Español\. English\. Toque para retirar sua senha\.$/,
    );

    // first touch: read, nothing else
    const start = page.getByRole('button', { name: 'Toque para retirar sua senha →' });
    await start.click();
    assert.equal((await spoken(page)).at(-1), 'Toque para retirar sua senha.');
    assert.equal(await page.getByRole('heading', { name: 'Bem-vindo.' }).count(), 1);
    await start.click();
    await page.getByRole('heading', { name: 'Qual atendimento você procura?' }).waitFor();
    assert.equal(
      (await spoken(page)).at(-1),
      'Passo 1 de 2. Qual atendimento você procura? Voltar. Atendimento Geral. Emissão de Documentos. RG, CPF e certidões. Assistência Social. Ouvidoria.',
    );
    // a touch on another choice reads that one; the choice is made by a second touch on it
    await page.getByRole('button', { name: /Ouvidoria/ }).click();
    await page.getByRole('button', { name: /Emissão de Documentos/ }).click();
    assert.equal((await spoken(page)).at(-1), 'Emissão de Documentos. RG, CPF e certidões.');
    await page.getByRole('button', { name: /Emissão de Documentos/ }).click();
    await page.getByRole('heading', { name: 'Você se enquadra em atendimento prioritário?' }).waitFor();
    await chooseByTouch(page, page.getByRole('button', { name: /Senha comum/ }));
    const label = await page.locator('.ticket-number').textContent();
    assert.match(label, /^E\d{3}$/);
    const digits = ['zero', 'um', 'dois', 'três', 'quatro', 'cinco', 'seis', 'sete', 'oito', 'nove'];
    const spelt = ['E', ...[...label.slice(1)].map((d) => digits[Number(d)])].join(', ');
    await page.waitForFunction((text) => document.querySelector('[aria-live="polite"]')?.textContent === text, `Sua senha é ${spelt}, Emissão de Documentos`);
    // The screen is read again once the printer has taken the paper.
    const told = `Senha emitida. Aguarde sua senha ser chamada. Sua senha é ${spelt}, Emissão de Documentos. Retire seu papel logo abaixo. Concluir.`;
    // Polled from here: the page's animation frames wait for the installed clock.
    for (let tries = 0; !(await spoken(page)).includes(told); tries++) {
      assert.ok(tries < 100, `never read: ${told}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }

    // 30 s without input: the attract loop ends the mode and stops the voice
    await page.clock.runFor(30_000);
    await page.locator('.attract-ad-frame').waitFor();
    assert.equal((await spoken(page)).at(-1), '');
    await page.mouse.move(30, 500);
    await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Acessibilidade' }).getAttribute('aria-pressed'), 'false');
    await page.context().close();
  });

  it('issues a ticket with the keyboard alone, and shows where the focus is', async () => {
    const page = await kiosk.openPage({ token: 'demo-norte', storage: PRINTED, viewport: FULL_HD });
    await page.goto(kiosk.pageOrigin);
    await page.locator('.attract-ad-frame').waitFor();
    await page.keyboard.press('Enter'); // any key ends the attract loop
    await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();

    /** Tabs until the focused control's text matches `name`; gives how many Tabs it took. */
    const tabTo = async (name) => {
      for (let presses = 1; presses <= 12; presses++) {
        await page.keyboard.press('Tab');
        const text = await page.evaluate(() => document.activeElement?.textContent ?? '');
        if (name.test(text)) return presses;
      }
      throw new Error(`Tab never reached ${name}`);
    };
    await tabTo(/Toque para retirar sua senha/);
    const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    assert.equal(ring, 'solid', 'no focus ring');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Qual atendimento você procura?' }).waitFor();
    await tabTo(/Emissão de Documentos/);
    // the arrows move between the choices too
    await page.keyboard.press('ArrowRight');
    assert.match(await page.evaluate(() => document.activeElement.textContent), /Assistência Social/);
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Você se enquadra em atendimento prioritário?' }).waitFor();
    await tabTo(/Senha prioritária/);
    await page.keyboard.press('Enter');
    await page.locator('.ticket-number').waitFor();
    assert.equal(await page.locator('.ticket-service').textContent(), 'Prioritário · Emissão de Documentos');
    // the screen announces its ticket from an effect, a frame after it is drawn
    await page.waitForFunction(() => /^Sua senha é P, E, /.test(document.querySelector('[role="status"][aria-live="polite"]')?.textContent ?? ''));
    assert.ok((await hostCalls(page)).some((c) => c.cmd === 'print_ticket'));
    await tabTo(/Concluir/);
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Bem-vindo.' }).waitFor();
    await page.context().close();
  });

  for (const size of [{ width: 1366, height: 768 }, FULL_HD, { width: 1080, height: 1920 }]) {
    it(`high contrast and large text make every text half as large again and still fit at ${size.width} x ${size.height}`, async () => {
      const page = await kiosk.openPage({ token: 'demo-norte', storage: PRINTED, viewport: size });
      await page.goto(kiosk.pageOrigin);
      await page.locator('.attract-ad-frame').waitFor();
      await page.mouse.move(30, 500);
      await page.mouse.move(40, 510);
      const sizes = () =>
        page.evaluate(() =>
          Object.fromEntries(
            [...document.querySelectorAll('.totem-frame *')]
              // the wordmark is a logo, drawn at one size
              .filter((e) => !e.closest('.wordmark') && [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()))
              .map((e) => [e.className || e.tagName, parseFloat(getComputedStyle(e).fontSize)]),
          ),
        );
      const screens = [
        ['welcome', async () => {}],
        ['services', (choose) => choose(page.getByRole('button', { name: 'Toque para retirar sua senha →' }))],
        ['priorities', (choose) => choose(page.getByRole('button', { name: /Regularização/ }))],
        ['ticket issued', (choose) => choose(page.getByRole('button', { name: /Senha comum/ }))],
      ];
      const normal = {};
      for (const [screen, go] of screens) {
        await go((l) => l.click());
        await settled(page);
        normal[screen] = await sizes();
      }
      await page.getByRole('button', { name: 'Concluir' }).click();
      await page.getByRole('button', { name: 'Acessibilidade' }).click();
      await chooseByTouch(page, page.getByRole('switch', { name: 'Alto contraste e letras grandes' }));
      for (const [screen, go] of screens) {
        await go((l) => chooseByTouch(page, l));
        await settled(page);
        const large = await sizes();
        for (const [element, px] of Object.entries(normal[screen])) {
          if (large[element] === undefined) continue;
          assert.ok(large[element] >= 1.5 * px - 0.01, `${screen}: ${element} ${large[element]}px, was ${px}px`);
        }
        assert.deepEqual(await page.evaluate(layoutProblems, {}), [], `${screen} in high contrast at ${size.width}x${size.height}`);
      }
      await page.context().close();
    });
  }
});
