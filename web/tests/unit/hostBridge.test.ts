import { describe, expect, it, vi } from 'vitest';
import { createHostBridge } from '../../src/host/bridge';
import { createTokenStore } from '../../src/host/tokenStore';
import { createSettings } from '../../src/settings';
import { fakeHost } from './fakes';

function scopeWith(invoke: (cmd: string, args?: Record<string, unknown>) => Promise<unknown>) {
  return { __HOST_INTERNALS__: { invoke: vi.fn(invoke) } };
}

describe('host bridge', () => {
  it('passes command names and argument objects through', async () => {
    const scope = scopeWith(async () => null);
    const bridge = createHostBridge(scope);
    await bridge.saveTotemToken('demo-centro');
    await bridge.printTicket({
      ticket_id: 1,
      ticket_number: 1,
      ticket_label: 'A001',
      service_name: 's',
      priority_name: 'p',
      unit_name: 'u',
      workspace_name: 'w',
      created_at: 'c',
      tracking_url: null,
    });
    await bridge.removeTotemToken();
    await bridge.reportHealth({ screen: 'attract', server_ok: true });
    expect(scope.__HOST_INTERNALS__.invoke.mock.calls.map(([cmd, args]) => [cmd, Object.keys(args ?? {})])).toEqual([
      ['save_totem_token', ['token']],
      ['print_ticket', ['payload']],
      ['remove_totem_token', []],
      ['report_health', ['screen', 'server_ok']],
    ]);
  });

  it.each<[string, unknown, string]>([
    ['a plain string', 'WritePrinter falhou', 'WritePrinter falhou'],
    ['an Error object', new Error('Command x not found'), 'Command x not found'],
    ['anything else', { code: 5 }, '{"code":5}'],
  ])('rejects with the failure text when the host fails with %s', async (_name, failure, text) => {
    const bridge = createHostBridge(scopeWith(() => Promise.reject(failure)));
    await expect(bridge.getPrinters()).rejects.toBe(text);
  });

  it('asks for a printer\'s status by name, or for the default destination, and checks the answer', async () => {
    const ready = { name: 'Recibo', state: 'ready', reasons: [], message: 'A impressora Recibo está pronta.' };
    const scope = scopeWith(async () => ready);
    const bridge = createHostBridge(scope);
    await expect(bridge.getPrinterStatus('Recibo')).resolves.toEqual(ready);
    await expect(bridge.getPrinterStatus(null)).resolves.toEqual(ready);
    expect(scope.__HOST_INTERNALS__.invoke.mock.calls).toEqual([
      ['get_printer_status', { printer_name: 'Recibo' }],
      ['get_printer_status', {}],
    ]);
    for (const odd of [null, { ...ready, state: 'broken' }, { ...ready, reasons: [1] }, { ...ready, message: undefined }]) {
      await expect(createHostBridge(scopeWith(async () => odd)).getPrinterStatus(null)).rejects.toBe(
        'resposta inválida de get_printer_status',
      );
    }
  });

  it('knows whether it runs inside the host, and refuses commands outside it', async () => {
    expect(createHostBridge(scopeWith(async () => [])).isInsideHost()).toBe(true);
    const outside = createHostBridge({});
    expect(outside.isInsideHost()).toBe(false);
    await expect(outside.printTicket({} as never)).rejects.toBeTypeOf('string');
  });
});

describe('token store', () => {
  const settings = () => createSettings(localStorage);

  it('falls back to a legacy entry, unmoved, when the host cannot read its store', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem('totem_token', 'legado');
    const { host } = fakeHost({ getTotemToken: () => Promise.reject('Cannot autolaunch D-Bus') });
    await expect(createTokenStore(host, settings()).read()).resolves.toBe('legado');
    expect(localStorage.getItem('totem_token')).toBe('legado');
  });

  it('keeps the legacy entry when the host cannot store it', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem('totem_token', 'legado');
    const { host } = fakeHost({ saveTotemToken: () => Promise.reject('locked collection') });
    await expect(createTokenStore(host, settings()).read()).resolves.toBe('legado');
    expect(localStorage.getItem('totem_token')).toBe('legado');
  });

  it('outside the host stores nothing and removes only the legacy entry', async () => {
    localStorage.setItem('totem_token', 'legado');
    const fake = fakeHost({ isInsideHost: () => false });
    const store = createTokenStore(fake.host, settings());
    await store.save('novo');
    await store.remove();
    expect(fake.calls).toEqual([]);
    expect(localStorage.getItem('totem_token')).toBeNull();
  });
});
