import { describe, expect, it, vi } from 'vitest';
import { boundedText, createSpeech, MAX_SPOKEN_CHARS } from '../../src/accessibility/speech';
import { describeScreen, spellLabel, spokenName, ticketSentence } from '../../src/accessibility/spoken';
import { createHostBridge } from '../../src/host/bridge';
import { ptBR } from '../../src/language/catalogue';
import es from '../../src/language/catalogues/es.json';
import { fakeHost } from './fakes';

function html(markup: string): HTMLElement {
  const frame = document.createElement('div');
  frame.innerHTML = markup;
  return frame;
}

describe('what the kiosk says', () => {
  it.each([
    ['PE001', 'P, E, zero, zero, um'],
    ['A123', 'A, um, dois, três'],
    ['p-s 907', 'P, S, nove, zero, sete'],
    ['', ''],
  ])('spells the label %j as %j', (label, spelt) => {
    expect(spellLabel(label, ptBR.digits)).toBe(spelt);
  });

  it('reads the ticket with its service, in the visitor\'s words', () => {
    expect(ticketSentence('PE001', 'Emissão de Documentos', ptBR)).toBe('Sua senha é P, E, zero, zero, um, Emissão de Documentos');
    expect(ticketSentence('A002', '  ', ptBR)).toBe('Sua senha é A, zero, zero, dois');
    expect(ticketSentence('PE019', 'Emissão de Documentos', es)).toBe('Su turno es P, E, cero, uno, nueve, Emissão de Documentos');
  });

  it('names a control by its visible texts, each a phrase, without what is hidden or drawn', () => {
    const [card, toggle, on, labelled] = Array.from(
      html(`
        <button><span aria-hidden="true">E</span><span>Emissão de <b>Documentos</b></span><span>RG, CPF e certidões</span></button>
        <button role="switch" aria-checked="false">Alto contraste</button>
        <button aria-pressed="true"><svg aria-hidden="true"></svg>Acessibilidade</button>
        <button aria-label="Abrir menu">⋯</button>`).querySelectorAll('button'),
    );
    expect(spokenName(card!, ptBR)).toBe('Emissão de Documentos. RG, CPF e certidões.');
    expect(spokenName(toggle!, ptBR)).toBe('Alto contraste, desligado.');
    expect(spokenName(on!, ptBR)).toBe('Acessibilidade, ativado.');
    expect(spokenName(labelled!, ptBR)).toBe('Abrir menu.');
    expect(spokenName(toggle!, es)).toBe('Alto contraste, apagado.');
  });

  it('describes a screen: its headings and marked texts first, then its controls in order', () => {
    const screen = html(`
      <button>Voltar</button>
      <div data-speak="true">Passo 2 de 2 · Ouvidoria</div>
      <h1>Você se enquadra?</h1>
      <p>Not read</p>
      <div data-speak="Sua senha é A, um">A1</div>
      <button>Toque para retirar sua senha →</button>`);
    expect(describeScreen(screen, ptBR)).toBe(
      'Passo 2 de 2, Ouvidoria. Você se enquadra? Sua senha é A, um. Voltar. Toque para retirar sua senha.',
    );
  });
});

describe('speech', () => {
  it('inside the host speaks through the bridge in the given language, bounded, and stops with an empty text', async () => {
    const invoke = vi.fn(async (_cmd: string, _args?: Record<string, unknown>) => null);
    const speech = createSpeech(createHostBridge({ __HOST_INTERNALS__: { invoke } }), {});
    speech.speak('Bem-vindo.', 'pt-BR');
    speech.speak(`${'palavra '.repeat(200)}fim`, 'es');
    speech.stop();
    expect(invoke.mock.calls).toEqual([
      ['speak', { text: 'Bem-vindo.', language: 'pt-BR' }],
      ['speak', { text: boundedText(`${'palavra '.repeat(200)}fim`), language: 'es' }],
      ['speak', { text: '' }],
    ]);
    expect(Array.from(boundedText('a '.repeat(MAX_SPOKEN_CHARS))).length).toBeLessThanOrEqual(MAX_SPOKEN_CHARS);
    expect(boundedText(`${'palavra '.repeat(200)}fim`)).toMatch(/palavra$/);
  });

  it('outside the host uses the browser speech synthesis in the given language, cancelling what it says', () => {
    const spoken: Array<{ text: string; lang: string }> = [];
    const synthesis = { cancel: vi.fn(), speak: vi.fn((u: { text: string; lang: string }) => spoken.push(u)) };
    class Utterance {
      lang = '';
      constructor(public text: string) {}
    }
    const outside = fakeHost({ isInsideHost: () => false }).host;
    const speech = createSpeech(outside, { speechSynthesis: synthesis, SpeechSynthesisUtterance: Utterance });
    speech.speak('Concluir', 'pt-BR');
    speech.speak('Done', 'en');
    speech.stop();
    expect(spoken).toEqual([
      { text: 'Concluir', lang: 'pt-BR' },
      { text: 'Done', lang: 'en' },
    ]);
    expect(synthesis.cancel).toHaveBeenCalledTimes(3);
    // and without one, silence instead of a failure
    expect(() => createSpeech(outside, {}).speak('Oi', 'pt-BR')).not.toThrow();
  });
});
