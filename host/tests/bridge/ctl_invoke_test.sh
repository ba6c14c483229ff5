#!/usr/bin/env bash
# turnora-ctl invoke, end to end: the page's decoding and the real token store.
# Run beside a throw-away keyring (scripts/with-keyring).   usage: ctl_invoke_test.sh CTL
set -uo pipefail
ctl=$1
failures=0

# expect STATUS STDOUT_LINE -- ARGS...
expect() {
  local want_status=$1 want_line=$2
  shift 3
  local line status
  line=$("$ctl" "$@" 2>/dev/null)
  status=$?
  if [ "$status" != "$want_status" ] || [ "$line" != "$want_line" ]; then
    printf 'FAIL: turnora-ctl %s\n  want %s %s\n  got  %s %s\n' "$*" "$want_status" "$want_line" "$status" "$line" >&2
    failures=$((failures + 1))
  fi
}

expect 0 '{"ok": null}' -- invoke get_totem_token
expect 0 '{"ok": null}' -- invoke save_totem_token '{"token": "tok-Sé \"1\""}'
expect 0 '{"ok": "tok-Sé \"1\""}' -- invoke get_totem_token
expect 0 '{"ok": null}' -- invoke remove_totem_token '{"ignored": true}'
expect 0 '{"ok": null}' -- invoke get_totem_token
expect 0 '{"ok": null}' -- invoke remove_totem_token
expect 1 '{"error": "Command get_Totem_token not found"}' -- invoke get_Totem_token
expect 1 '{"error": "invalid args `token` for command `save_totem_token`: invalid type: integer `5`, expected a string"}' \
  -- invoke save_totem_token '{"token": 5}'
expect 1 '{"error": "invalid args `payload` for command `print_ticket`: missing field `ticket_id`"}' \
  -- invoke print_ticket '{"payload": {"Ticket_id": 1}}'
expect 2 '{"error": "ARGS_JSON must be a JSON object, such as {\"token\": \"...\"}, not array"}' \
  -- invoke save_totem_token '["tok"]'
expect 2 '{"error": "expected COMMAND and at most one ARGS_JSON"}' -- invoke

# The token never reaches the diagnostics.
diagnostics=$("$ctl" invoke save_totem_token '{"token": "never-logged-7731"}' 2>&1 >/dev/null)
if printf %s "$diagnostics" | grep -q never-logged-7731; then
  echo "FAIL: the token reached standard error" >&2
  failures=$((failures + 1))
fi

# speak reads the text aloud before the command ends: into a WAV file here.
speech=$(mktemp -d)
trap 'rm -rf "$speech"' EXIT
TURNORA_SPEECH_WAV_DIR=$speech expect 0 '{"ok": null}' -- invoke speak '{"text": "Sua senha é A, zero, zero, um"}'
seconds=$(sox --i -D "$speech/speech-1.wav" 2>&1 || true)
if ! awk -v s="$seconds" 'BEGIN { exit !(s > 1 && s < 6) }'; then
  echo "FAIL: speak left no WAV of a plausible length: $seconds" >&2
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "turnora-ctl invoke: all cases passed"
exit $((failures > 0))
