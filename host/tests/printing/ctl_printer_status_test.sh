#!/usr/bin/env bash
# turnora-ctl printer-status and invoke get_printer_status, as support staff
# run them, against a private cupsd with the queues Recepcao (the default) and
# Balcao (scripts/with-cups).   usage: ctl_printer_status_test.sh CTL
set -uo pipefail
ctl=$1
failures=0

# expect STATUS OUTPUT -- ARGS...
expect() {
  local want_status=$1 want_output=$2
  shift 3
  local output status
  output=$("$ctl" "$@" 2>/dev/null)
  status=$?
  if [ "$status" != "$want_status" ] || [ "$output" != "$want_output" ]; then
    printf 'FAIL: turnora-ctl %s\n  want %s %s\n  got  %s %s\n' "$*" "$want_status" "$want_output" "$status" "$output" >&2
    failures=$((failures + 1))
  fi
}

expect 0 $'Balcao: pronta\nA impressora Balcao está pronta.' -- printer-status Balcao
expect 0 $'Recepcao: pronta\nA impressora Recepcao está pronta.' -- printer-status
cupsdisable Balcao
expect 1 $'Balcao: indisponível (stopped)\nA fila da impressora Balcao está parada: retome a impressão nela.' \
  -- printer-status Balcao
cupsenable Balcao
expect 1 $'/dev/usb/lp7: indisponível (offline)\nA impressora /dev/usb/lp7 não responde: verifique se está ligada e conectada.' \
  -- printer-status /dev/usb/lp7
expect 0 '{"ok": {"name":"Inexistente","state":"unavailable","reasons":["unknown-printer"],"message":"A impressora Inexistente não existe neste computador: escolha outra em Trocar impressora."}}' \
  -- invoke get_printer_status '{"printer_name": "Inexistente"}'
expect 2 '' -- printer-status Balcao Recepcao

# A job that a printer switched off does not take, sent by another program,
# makes the queue unavailable for turnora-ctl too once it has waited a few
# seconds: the scheduler keeps the jobs of every sender.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
lpadmin -p Desligada -E -v "socket://127.0.0.1:$port"
printf 'ticket\n' | lp -d Desligada -o raw >/dev/null
sleep 6
expect 1 $'Desligada: indisponível (offline, jobs-waiting)\nA impressora Desligada não responde: verifique se está ligada e conectada.' \
  -- printer-status Desligada
cancel -a Desligada
expect 1 $'Desligada: indisponível (offline)\nA impressora Desligada não responde: verifique se está ligada e conectada.' \
  -- printer-status Desligada
lpadmin -x Desligada

# A printer check that a kiosk left in place of a ticket the printer did not
# take (on a USB printer switched off, which nothing can ask) is seen at once.
lpadmin -p Apagada -E -v 'usb://EPSON/TM-T20?serial=turnora-ctl-test'
printf '\033@' | lp -d Apagada -o raw -t 'Turnora Printer Check' >/dev/null
expect 1 $'Apagada: indisponível (jobs-waiting)\nA impressora Apagada não recebe o que lhe foi enviado: verifique se está ligada, conectada e com papel.' \
  -- printer-status Apagada
lpadmin -x Apagada

# A state that changed is logged once.
diagnostics=$("$ctl" printer-status Inexistente 2>&1 >/dev/null)
if [ "$diagnostics" != "[get_printer_status] Inexistente: unavailable (unknown-printer)" ]; then
  printf 'FAIL: the log line was %s\n' "$diagnostics" >&2
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "turnora-ctl printer-status: all cases passed"
exit $((failures > 0))
