#!/usr/bin/env bash
# The same payload gives the same ticket bytes through the Windows build's
# turnora-ctl.exe under Wine as through the Linux build's turnora-ctl: logo,
# folded and upper-cased text, issue time and QR code. Both run in the
# repository's root, where they find the development checkout's logo.
#   usage: ctl_same_bytes_test.sh LINUX_CTL WINDOWS_CTL_EXE
set -euo pipefail
linux_ctl=$1
windows_ctl=$2
root=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/turnora-same-bytes.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$root"
[ -f host/icons/logo.png ] || { echo "FAIL: no logo at host/icons/logo.png" >&2; exit 1; }

cat >"$work/payload.json" <<'JSON'
{"printer_name": "Recepcao", "ticket_id": 4711, "ticket_number": 12, "ticket_label": "P012",
 "service_name": "Emissão de 2ª via — Certidões", "service_color": "#1f6feb",
 "priority_name": "Atendimento prioritário (straße)", "unit_name": "Unidade São João",
 "workspace_name": "Prefeitura", "created_at": "2026-12-17T10:30:00",
 "tracking_url": "https://fila.example.org/t/4711?u=s%C3%A3o"}
JSON

"$linux_ctl" ticket "$work/payload.json" -o "$work/linux.bin" 2>"$work/linux.log"
"$root/scripts/with-wine" "$windows_ctl" ticket "$work/payload.json" -o "$work/windows.bin" \
  2>"$work/windows.log"

fail() {
  echo "FAIL: $*" >&2
  echo "--- Linux log:" >&2; cat "$work/linux.log" >&2
  echo "--- Windows log:" >&2; cat "$work/windows.log" >&2
  exit 1
}
# Two raster pictures (GS v 0): the logo and the QR code.
pictures=$(od -An -tx1 -v "$work/linux.bin" | tr -s ' \n' ' ' | grep -o '1d 76 30' | wc -l)
[ "$pictures" -ge 2 ] || fail "the Linux ticket holds $pictures pictures, not the logo and the QR code"
cmp "$work/linux.bin" "$work/windows.bin" || fail "the two builds composed different bytes"
echo "same $(wc -c <"$work/linux.bin") bytes from both builds"
