#!/usr/bin/env bash
# The manual pages hold what the programs say of themselves, so that neither
# can change without the other:
#   - every turnora-ctl subcommand its --help names answers its own --help on
#     standard output with 0, and has its line in the SYNOPSIS and its entry
#     under COMMANDS (and the page names no subcommand the program lacks);
#   - every option a --help names, every file or folder it names, and every
#     native command `invoke --help` lists are in the page;
#   - the exit statuses the --help texts give are the page's EXIT STATUS
#     entries, no more and no fewer;
#   - every settings key (`config-value --help` lists the reader's own) is
#     explained in turnora-totem(1) and in the installed settings file, and
#     config-value answers for it.
#   usage: man_pages_test.sh SOURCE_DIR TURNORA_TOTEM TURNORA_CTL MAN_DIR
set -uo pipefail
source_dir=$1 totem=$2 ctl=$3 man_dir=$4
checks=0
failures=0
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

# The page as a reader sees it: plain text, long lines, no hyphenation.
render() {  # PAGE
  groff -t -man -Tutf8 -P-bcou -rLL=300n -rHY=0 "$man_dir/$1.1" 2>/dev/null
}
# The page's source lines of one section.
section() {  # PAGE TITLE
  awk -v title="$2" '/^\.SH / { inside = ($0 == ".SH " title || $0 == ".SH \"" title "\"") ; next }
                      inside' "$man_dir/$1.1"
}
# The words a text gives after "Exit status:" (up to its end), as numbers.
exit_statuses() {
  tr '\n' ' ' | sed -n 's/.*Exit status:\(.*\)/\1/p' | grep -oE '(^| )[0-9]{1,3}[ ,]' | tr -dc '0-9\n'
}
# Options named in a help text: -x and --long-name, as words.
options_in() {
  grep -oE '(^|[][ (|,])--?[a-z][a-z-]*' | sed 's/^[][ (|,]//' | sort -u
}
# Files and folders named in a help text: /…, ~/… and $VARIABLE/….
paths_in() {
  grep -oE '(^|[ (])(~/|\$[A-Z_]+/|/)[^ ,;)]*' | sed 's/^[ (]//; s/[.]$//' | sort -u
}
# Whether a section's source has a line matching REGEX (grep -E), with its
# \- written as -.
section_has() {  # PAGE TITLE REGEX
  # (grep reads to the end: an early exit would fail the pipe)
  section "$1" "$2" | sed 's/\\-/-/g' | grep -E -- "$3" >/dev/null
}
in_page() {  # RENDERED_FILE WORD
  grep -qF -- "$2" "$1"
}
word_in_page() {  # RENDERED_FILE WORD
  grep -qwF -- "$2" "$1"
}
has_entry() {  # PAGE WORD: an entry (.TP then .B WORD ...) or a .B line for WORD
  grep -qE "^\.B[IR]? +\"?$2( |\"|$)" "$man_dir/$1.1"
}

render turnora-ctl >"$scratch/ctl.txt"
render turnora-totem >"$scratch/totem.txt"
check "groff renders both pages" test -s "$scratch/ctl.txt" -a -s "$scratch/totem.txt"

# --- turnora-ctl -------------------------------------------------------------------

"$ctl" --help >"$scratch/ctl-help" 2>&1
subcommands=$(sed -nE 's/^(usage:| )+ *turnora-ctl ([a-z][a-z-]*).*/\2/p' "$scratch/ctl-help" | sort -u)
check "turnora-ctl --help names subcommands" test -n "$subcommands"
cat "$scratch/ctl-help" >"$scratch/ctl-all-help"
for sub in $subcommands; do
  "$ctl" "$sub" --help >"$scratch/$sub.out" 2>"$scratch/$sub.err"
  status=$?
  check "turnora-ctl $sub --help exits 0 (got $status)" test "$status" = 0
  check "turnora-ctl $sub --help prints its usage on standard output" \
    grep -q "^usage: turnora-ctl $sub" "$scratch/$sub.out"
  check "turnora-ctl $sub --help writes nothing to standard error: $(head -c 200 "$scratch/$sub.err")" \
    test ! -s "$scratch/$sub.err"
  check "turnora-ctl(1) has $sub in its SYNOPSIS" grep -qE "^\.B turnora-ctl $sub( |$)" "$man_dir/turnora-ctl.1"
  check "turnora-ctl(1) has an entry for $sub under COMMANDS" \
    section_has turnora-ctl COMMANDS "^\.B[IR]? +\"?$sub( |\"|$)"
  cat "$scratch/$sub.out" >>"$scratch/ctl-all-help"
done
page_subcommands=$(sed -nE 's/^\.B turnora-ctl ([a-z][a-z-]*).*/\1/p' "$man_dir/turnora-ctl.1" | sort -u)
for sub in $page_subcommands; do
  check "turnora-ctl(1) names a subcommand $sub that turnora-ctl --help does not" \
    grep -qx "$sub" <<<"$subcommands"
done

for option in $(options_in <"$scratch/ctl-all-help"); do
  check "turnora-ctl(1) has the option $option" word_in_page "$scratch/ctl.txt" "$option"
done
for path in $(paths_in <"$scratch/ctl-all-help"); do
  check "turnora-ctl(1) names $path" in_page "$scratch/ctl.txt" "$path"
done

native=$(sed -n '/COMMAND is one of:/,/^  [A-Z]/p' "$scratch/invoke.out" | sed '1d;$d' | tr ', ' '\n\n' | grep -E '^[a-z_]+$')
check "invoke --help lists the native commands" test -n "$native"
for command in $native; do
  check "turnora-ctl(1) has an entry for the native command $command" has_entry turnora-ctl "$command"
done

help_statuses=$(for file in "$scratch/ctl-help" "$scratch"/*.out; do exit_statuses <"$file"; done | sort -un)
page_statuses=$(section turnora-ctl "EXIT STATUS" | sed -nE 's/^\.B ([0-9]+)$/\1/p' | sort -un)
check "turnora-ctl's exit statuses are its page's: --help gives $(echo $help_statuses), the page $(echo $page_statuses)" \
  test "$help_statuses" = "$page_statuses"

# --- turnora-totem ---------------------------------------------------------------

env -u DISPLAY -u WAYLAND_DISPLAY "$totem" --help >"$scratch/totem-help" 2>&1
check "turnora-totem --help names options" grep -q -- '--' "$scratch/totem-help"
for option in $(options_in <"$scratch/totem-help"); do
  check "turnora-totem(1) has the option $option under OPTIONS" \
    section_has turnora-totem OPTIONS "^\.B[IR]? (.* )?\"?$option( |\"|,|$)"
done
for path in $(paths_in <"$scratch/totem-help"); do
  check "turnora-totem(1) names $path" in_page "$scratch/totem.txt" "$path"
done
help_statuses=$(exit_statuses <"$scratch/totem-help" | sort -un)
page_statuses=$(section turnora-totem "EXIT STATUS" | sed -nE 's/^\.B ([0-9]+)$/\1/p' | sort -un)
check "turnora-totem's exit statuses are its page's: --help gives $(echo $help_statuses), the page $(echo $page_statuses)" \
  test "$help_statuses" = "$page_statuses"

# --- the settings ------------------------------------------------------------------

keys=$("$ctl" config-value --help | sed -n 's/^  KEY is one of://p')
check "config-value --help lists the settings keys" test -n "$keys"
: >"$scratch/empty.conf"
for key in $keys; do
  check "turnora-totem(1) explains the setting $key" section_has turnora-totem FILES "^\.B[IR]? +$key( |$)"
  check "the installed totem.conf explains the setting $key" \
    grep -qE "^#$key = " "$source_dir/host/data/totem.conf"
  "$ctl" config-value "$key" "$scratch/empty.conf" >/dev/null 2>&1
  check "turnora-ctl config-value $key answers" test $? = 0
done

echo "manual pages: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
