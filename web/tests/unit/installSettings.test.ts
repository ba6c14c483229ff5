import { describe, expect, it } from 'vitest';
import { readInstallSettings } from '../../src/host/installSettings';
import { applyPresetPrinter, createSettings } from '../../src/settings';

describe('installation settings', () => {
  it.each<[string, object, object]>([
    ['outside the host', {}, {}],
    [
      'both keys',
      { __TURNORA_SETTINGS__: { serverUrl: 'https://fila.example.org/api', printer: 'Recibo' } },
      { serverUrl: 'https://fila.example.org/api', printer: 'Recibo' },
    ],
    ['no keys set', { __TURNORA_SETTINGS__: {} }, {}],
    ['the languages offered', { __TURNORA_SETTINGS__: { languages: ['en', 'xx'] } }, { languages: ['pt-BR', 'en'] }],
    ['values of the wrong type or empty', { __TURNORA_SETTINGS__: { serverUrl: 5, printer: '' } }, {}],
    ['not an object', { __TURNORA_SETTINGS__: 'https://x' }, {}],
    [
      'screen hours',
      { __TURNORA_SETTINGS__: { screenHours: { opens: 420, closes: 1140 } } },
      { screenHours: { opens: 420, closes: 1140 } },
    ],
    [
      'screen hours that open and close at once',
      { __TURNORA_SETTINGS__: { screenHours: { opens: 0, closes: 1440 } } },
      {},
    ],
    ['screen hours past the day', { __TURNORA_SETTINGS__: { screenHours: { opens: 420, closes: 1500 } } }, {}],
  ])('reads %s', (_name, scope, expected) => {
    expect(readInstallSettings(scope)).toEqual(expected);
  });

  it('chooses the preset printer once, and never over the operator', () => {
    const settings = createSettings(localStorage);
    applyPresetPrinter(settings, 'Recibo');
    expect(settings.selectedPrinter()).toBe('Recibo');

    // "Trocar impressora" forgets the choice; the next start leaves it to the operator.
    settings.removeSelectedPrinter();
    applyPresetPrinter(settings, 'Recibo');
    expect(settings.selectedPrinter()).toBeNull();

    // The operator's choice stays when the installation names another printer.
    settings.setSelectedPrinter('Balcao');
    applyPresetPrinter(settings, 'Outra');
    expect(settings.selectedPrinter()).toBe('Balcao');

    applyPresetPrinter(settings, undefined);
    expect(settings.selectedPrinter()).toBe('Balcao');
  });
});
