import { render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { App } from '../../src/App';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { isCatalogue, loadCatalogue, ptBR, type Catalogue } from '../../src/language/catalogue';
import en from '../../src/language/catalogues/en.json';
import es from '../../src/language/catalogues/es.json';
import { LANGUAGES, offeredLanguages, type LanguageCode } from '../../src/language/languages';
import { advance, CENTRO, fakeHost, fakeServer, fakeSpeech, services, settle, user } from './fakes';

const WEB_DIR = join(__dirname, '..', '..');

const ANSWER = {
  ticket: {
    id: 41,
    number: 7,
    label: 'A019',
    created_at: '2026-05-06T09:05:00-03:00',
    service: { name: 'Atendimento Geral', color: '#1247B0' },
    priority: { name: 'Comum' },
  },
  tracking_url: null,
};

afterEach(() => {
  vi.unstubAllGlobals();
});

// The catalogues' files as the page fetches them, read from the source tree.
function serveCatalogues() {
  const fetch = vi.fn(async (url: string) => {
    const file = join(WEB_DIR, url);
    if (!url.endsWith('.json') || !existsSync(file)) return new Response('', { status: 404 });
    return new Response(readFileSync(file));
  });
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

describe('catalogues', () => {
  // A catalogue that lacks a text is a type error at build.
  const catalogues: Record<LanguageCode, Catalogue> = { 'pt-BR': ptBR, es, en };

  it.each(LANGUAGES.map(({ code }) => [code]))('%s has every text the Portuguese one has, and no other', async (code) => {
    const texts = catalogues[code as LanguageCode];
    expect(Object.keys(texts).sort()).toEqual(Object.keys(ptBR).sort());
    expect(isCatalogue(texts)).toBe(true);
  });

  it.each<[string, object]>([
    ['a missing text', { ...es, done: undefined }],
    ['an empty text', { ...es, start: '' }],
    ['nine digits', { ...es, digits: es.digits.slice(1) }],
    ['a number for a text', { ...es, back: 5 }],
  ])('refuses a catalogue with %s', (_name, texts) => {
    expect(isCatalogue(texts)).toBe(false);
  });

  it('fetches a language the first time it is asked for, and fails on a file it cannot use', async () => {
    const fetch = serveCatalogues();
    expect(await loadCatalogue('pt-BR')).toBe(ptBR);
    expect(fetch).not.toHaveBeenCalled();
    expect(await loadCatalogue('en')).toEqual(en);
    fetch.mockResolvedValueOnce(new Response(JSON.stringify({ ...en, done: undefined })));
    await expect(loadCatalogue('en')).rejects.toThrow(/not every text/);
    fetch.mockResolvedValueOnce(new Response('', { status: 404 }));
    await expect(loadCatalogue('es')).rejects.toThrow(/404/);
  });

  it.each<[string, unknown, LanguageCode[]]>([
    ['nothing named', undefined, ['pt-BR', 'es', 'en']],
    ['not a list', 'es', ['pt-BR', 'es', 'en']],
    ['a few, in any order', ['en', 'pt-BR'], ['pt-BR', 'en']],
    ['without Portuguese', ['es'], ['pt-BR', 'es']],
    ['unknown codes and other values', ['de', 'ES', 5, 'en'], ['pt-BR', 'en']],
    ['Portuguese alone', ['pt-BR'], ['pt-BR']],
  ])('offers %s', (_name, named, offered) => {
    expect(offeredLanguages(named)).toEqual(offered);
  });
});

describe("the visitor's language", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.setItem('selected_printer', 'EPSON TM-T20');
    serveCatalogues();
  });

  async function startAtWelcome(languages?: LanguageCode[]) {
    const createTicket = vi.fn(async () => ANSWER);
    const printTicket = vi.fn(async () => {});
    const voice = fakeSpeech();
    const host = fakeHost({ printTicket }, 'tok').host;
    render(
      <App
        services={services(fakeServer({ fetchTotem: async () => CENTRO, createTicket }), host, voice.speech)}
        languages={languages}
      />,
    );
    await settle();
    const u = user();
    await u.click(screen.getByRole('button', { name: 'Toque para retirar sua senha →' }));
    return { u, printTicket, voice };
  }

  it('switches every text, the page language and the ticket, and the attract loop brings Portuguese back', async () => {
    const { u, printTicket } = await startAtWelcome();
    expect(document.documentElement.lang).toBe('pt-BR');
    const choice = screen.getByRole('group', { name: 'Idioma' });
    expect(Array.from(choice.querySelectorAll('button')).map((b) => [b.textContent, b.lang])).toEqual([
      ['Português', 'pt-BR'],
      ['Español', 'es'],
      ['English', 'en'],
    ]);

    await u.click(screen.getByRole('button', { name: 'Español' }));
    await settle();
    expect(screen.getByRole('heading', { name: 'Bienvenido.' })).toBeInTheDocument();
    expect(document.documentElement.lang).toBe('es');
    expect(screen.getByRole('button', { name: 'Español' })).toHaveAttribute('aria-pressed', 'true');
    // names from the central server are shown as given
    expect(screen.getByText('Unidade Centro')).toBeInTheDocument();

    await u.click(screen.getByRole('button', { name: 'Toque para obtener su turno →' }));
    expect(screen.getByRole('heading', { name: '¿Qué servicio busca?' })).toBeInTheDocument();
    await u.click(screen.getByRole('button', { name: /Atendimento Geral/ }));
    expect(screen.getByText('Paso 2 de 2 · Atendimento Geral')).toBeInTheDocument();
    await u.click(screen.getByRole('button', { name: /Comum/ }));
    await settle();
    expect(screen.getByText('Turno · Atendimento Geral')).toBeInTheDocument();
    expect(printTicket).toHaveBeenCalledWith(expect.objectContaining({ ticket_label: 'A019', language: 'es' }));

    await advance(30_000);
    expect(screen.getByText('Publicidade')).toBeInTheDocument();
    expect(document.documentElement.lang).toBe('pt-BR');
    await u.pointer({ target: document.body, coords: { x: 5, y: 5 } });
    expect(screen.getByRole('heading', { name: 'Bem-vindo.' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Português' })).toHaveAttribute('aria-pressed', 'true');
  });

  it('speaks in the chosen language, each language name in its own', async () => {
    const { u, voice } = await startAtWelcome();
    await u.click(screen.getByRole('button', { name: 'Acessibilidade' }));
    await settle();
    const english = screen.getByRole('button', { name: 'English' });
    await u.click(english);
    expect([voice.said.at(-1), voice.languages.at(-1)]).toEqual(['English.', 'en']);
    await u.click(english);
    await settle();
    expect(screen.getByRole('heading', { name: 'Welcome.' })).toBeInTheDocument();
    // the mode's introduction again, now in English, then the screen
    expect(voice.said.at(-1)).toMatch(/^Accessibility mode on\. .* Enter to choose\. Unidade Centro\. Welcome\. Accessibility, on\. High contrast and large text, off\. Português\. Español\. English, on\. Touch to take your ticket\.$/);
    expect(voice.languages.at(-1)).toBe('en');

    await u.click(screen.getByRole('button', { name: 'Touch to take your ticket →' }));
    expect(voice.said.at(-1)).toBe('Touch to take your ticket.');
    expect(voice.languages.at(-1)).toBe('en');
  });

  it('offers no choice when the installation offers Portuguese alone', async () => {
    await startAtWelcome(['pt-BR']);
    expect(screen.queryByRole('group', { name: 'Idioma' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Español' })).toBeNull();
  });
});
