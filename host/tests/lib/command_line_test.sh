#!/usr/bin/env bash
# The command-line conventions of the three programs, as one table: --help on
# standard output with 0, --version with the tree's version and 0, wrong usage
# on standard error with 2; and `turnora-ctl invoke COMMAND -` reading its
# arguments from standard input. Run beside a throw-away keyring
# (scripts/with-keyring).
#   usage: command_line_test.sh TURNORA_TOTEM TURNORA_CTL TURNORA_DEVSERVER VERSION
set -uo pipefail
totem=$1 ctl=$2 devserver=$3 version=$4
rows=0
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# row STDIN STATUS STDOUT_PATTERN STDERR_PATTERN -- PROGRAM ARGS...
# Patterns are grep -E on the whole output; "" means the output must be empty.
row() {
  local input=$1 want_status=$2 want_out=$3 want_err=$4
  shift 5
  rows=$((rows + 1))
  printf %s "$input" | env -u DISPLAY -u WAYLAND_DISPLAY "$@" >"$scratch/out" 2>"$scratch/err"
  local status=$? ok=1
  [ "$status" = "$want_status" ] || ok=0
  for stream in out err; do
    local want
    [ $stream = out ] && want=$want_out || want=$want_err
    if [ -z "$want" ]; then
      [ ! -s "$scratch/$stream" ] || ok=0
    else
      grep -Eq -- "$want" "$scratch/$stream" || ok=0
    fi
  done
  if [ "$ok" = 0 ]; then
    printf 'FAIL: %s\n  want %s, stdout /%s/, stderr /%s/\n  got  %s\n  stdout: %s\n  stderr: %s\n' \
      "$*" "$want_status" "$want_out" "$want_err" "$status" "$(head -c 300 "$scratch/out")" \
      "$(head -c 300 "$scratch/err")" >&2
    failures=$((failures + 1))
  fi
}

v=${version//./\\.}
row '' 0 '^Usage:' '' -- "$totem" --help
row '' 0 "^turnora-totem $v\$" '' -- "$totem" --version
row '' 2 '' '^turnora-totem: Unknown option --frobnicate' -- "$totem" --frobnicate
row '' 2 '' '--kiosk' -- "$totem" extra
row '' 0 '^usage: turnora-ctl' '' -- "$ctl" --help
row '' 0 "^turnora-ctl $v\$" '' -- "$ctl" --version
row '' 0 '^usage: turnora-ctl invoke' '' -- "$ctl" invoke --help
row '' 0 '^usage: turnora-ctl ticket' '' -- "$ctl" ticket --help
row '' 2 '' '^turnora-ctl: unknown command frobnicate' -- "$ctl" frobnicate
row '' 2 '' '^usage: turnora-ctl' -- "$ctl"
row '' 2 '' '^usage: turnora-ctl ticket' -- "$ctl" ticket --frobnicate
row '' 0 '^usage: turnora-ctl test-page' '' -- "$ctl" test-page --help
row '' 2 '' '^usage: turnora-ctl test-page' -- "$ctl" test-page --frobnicate
row '' 2 '' '^usage: turnora-ctl test-page' -- "$ctl" test-page Recibo Balcao
row '' 0 '^usage: turnora-devserver' '' -- "$devserver" --help
row '' 0 "^turnora-devserver $v\$" '' -- "$devserver" --version
row '' 2 '' 'unknown option --frobnicate' -- "$devserver" --frobnicate

# ARGS_JSON from standard input: the token never appears on a command line.
row '{"token": "tok-stdin-5521"}' 0 '^\{"ok": null\}$' '' -- "$ctl" invoke save_totem_token -
row '' 0 '^\{"ok": "tok-stdin-5521"\}$' '' -- "$ctl" invoke get_totem_token
row '{}' 0 '^\{"ok": null\}$' '' -- "$ctl" invoke remove_totem_token -
row '["tok"]' 2 'must be a JSON object' '^usage: turnora-ctl invoke' -- "$ctl" invoke save_totem_token -
row '' 2 'not valid JSON \(at byte 1\)' '^usage' -- "$ctl" invoke get_totem_token -
# A broken argument is reported by position only: the parser's own message
# would quote the token.
row '{"token": tok-secret-8812}' 2 '^\{"error": "ARGS_JSON is not valid JSON \(at byte 12\)"\}$' '^usage' \
  -- "$ctl" invoke save_totem_token -
if grep -q tok-secret-8812 "$scratch/out" "$scratch/err"; then
  echo "FAIL: a broken ARGS_JSON was quoted back" >&2
  failures=$((failures + 1))
fi

echo "command-line conventions: $((rows - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
