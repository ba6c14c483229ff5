#!/usr/bin/env bash
# The kiosk session's system files as systemd reads them: the session's unit
# and the metrics service and timer pass `systemd-analyze verify` without a
# word (only the installed paths of the programs point at the tree's and the
# build's copies), each unit is as hardened as it claims by `systemd-analyze
# security`, the user and home are what systemd-sysusers and
# systemd-tmpfiles would create, and the shipped settings file reads without
# a problem.
#   usage: kiosk_units_test.sh SOURCE_DIR TURNORA_TOTEM TURNORA_CTL KIOSK_NOTIFY_RELAY
set -uo pipefail
source_dir=$1 totem=$2 ctl=$3 relay=$4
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

units="turnora-kiosk.service turnora-totem-metrics.service turnora-totem-metrics.timer"
for unit in $units; do
  sed -e "s#/usr/libexec/turnora-totem/kiosk-notify-relay#$relay#g" \
    -e "s#/usr/libexec/turnora-totem/#$source_dir/host/data/#g" -e "s#/usr/bin/turnora-ctl#$ctl#g" \
    "$source_dir/packaging/debian/turnora-totem-kiosk.$unit" >"$scratch/$unit"
done
systemd-analyze verify --man=no $(for unit in $units; do echo "$scratch/$unit"; done) >"$scratch/verify" 2>&1
check "systemd-analyze verify passes: $(cat "$scratch/verify")" test $? = 0
check "systemd-analyze verify says nothing: $(cat "$scratch/verify")" test ! -s "$scratch/verify"

# The exposure systemd-analyze gives each service (lower is better): the
# session as far as a kiosk can go, MEDIUM (5.0) at most; the metrics service,
# which only reads one folder and writes one file, OK (2.0) at most.
exposure() {  # UNIT
  systemd-analyze security --offline=yes "$scratch/$1" 2>/dev/null |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p'
}
at_most() {  # VALUE LIMIT
  awk -v v="$1" -v l="$2" 'BEGIN { exit !(v != "" && v <= l) }'
}
if systemd-analyze security --help 2>/dev/null | grep -q -- --offline; then
  session_exposure=$(exposure turnora-kiosk.service)
  check "the session's exposure is 5.0 or less (${session_exposure:-none})" at_most "$session_exposure" 5.0
  metrics_exposure=$(exposure turnora-totem-metrics.service)
  check "the metrics service's exposure is 2.0 or less (${metrics_exposure:-none})" \
    at_most "$metrics_exposure" 2.0
fi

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
