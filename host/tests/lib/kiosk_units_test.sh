#!/usr/bin/env bash
# The kiosk session's system files as systemd reads them: the unit passes
# `systemd-analyze verify` without a word (only the installed path of
# kiosk-session points at the tree's copy), the user and home are what
# systemd-sysusers and systemd-tmpfiles would create, and the shipped
# settings file reads without a problem.
#   usage: kiosk_units_test.sh SOURCE_DIR TURNORA_TOTEM
set -uo pipefail
source_dir=$1 totem=$2
failures=0
checks=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

check() {  # DESCRIPTION COMMAND...
  local what=$1
  shift
  checks=$((checks + 1))
  if ! "$@"; then
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

sed "s#/usr/libexec/turnora-totem/#$source_dir/host/data/#g" \
  "$source_dir/packaging/debian/turnora-totem-kiosk.turnora-kiosk.service" >"$scratch/turnora-kiosk.service"
systemd-analyze verify --man=no "$scratch/turnora-kiosk.service" >"$scratch/verify" 2>&1
check "systemd-analyze verify passes: $(cat "$scratch/verify")" test $? = 0
check "systemd-analyze verify says nothing: $(cat "$scratch/verify")" test ! -s "$scratch/verify"

mkdir -p "$scratch/root/etc"
cp /etc/passwd /etc/group "$scratch/root/etc/"
systemd-sysusers --dry-run --root="$scratch/root" \
  "$source_dir/packaging/debian/turnora-totem-kiosk.sysusers" >"$scratch/sysusers" 2>&1
check "systemd-sysusers reads the user: $(cat "$scratch/sysusers")" \
  grep -q "Creating user 'turnora-kiosk' (Turnora Totem kiosk)" "$scratch/sysusers"
check "the unit runs as that user" grep -qx 'User=turnora-kiosk' "$scratch/turnora-kiosk.service"
check "the home is the kiosk user's own, closed to others" \
  grep -qx 'd /var/lib/turnora-kiosk 0700 turnora-kiosk turnora-kiosk -' \
  "$source_dir/packaging/debian/turnora-totem-kiosk.tmpfiles"

# The shipped settings file: every key commented out, none misread.
env -u DISPLAY -u WAYLAND_DISPLAY "$totem" --config "$source_dir/host/data/totem.conf" >"$scratch/start" 2>&1
check "the shipped totem.conf reads without a problem: $(cat "$scratch/start")" \
  bash -c "! grep -q '\[settings\]' '$scratch/start'"

echo "kiosk units: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
