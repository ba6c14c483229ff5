#!/usr/bin/env bash
# The settings file and its drop-ins (FILE.d/*.conf) as turnora-ctl reads
# them: which file wins, where a problem is, quoted values, and the exit
# status of check-config.   usage: ctl_check_config_test.sh CTL
set -uo pipefail
ctl=$1
failures=0
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# One case: the files (NAME=TEXT, a name under FILE.d/ for a drop-in), the
# command's words after turnora-ctl (@CONF stands for the settings file), the
# exit status and the output it must give.
case_() {  # TITLE FILES... -- WORDS... == STATUS OUTPUT
  local title=$1
  shift
  rm -rf "$folder"/totem.conf "$folder"/totem.conf.d
  mkdir -p "$folder"/totem.conf.d
  while [ "$1" != -- ]; do
    printf '%b' "${1#*=}" >"$folder/${1%%=*}"
    shift
  done
  shift
  local words=()
  while [ "$1" != == ]; do
    words+=("${1//@CONF/$folder/totem.conf}")
    shift
  done
  local want_status=$2 want_output=${3//@CONF/$folder/totem.conf} output status
  output=$(timeout 10 "$ctl" "${words[@]}" 2>&1)
  status=$?
  if [ "$status" != "$want_status" ] || [ "$output" != "$want_output" ]; then
    printf 'FAIL: %s\n  turnora-ctl %s\n  want %s %s\n  got  %s %s\n' "$title" "${words[*]}" \
      "$want_status" "$want_output" "$status" "$output" >&2
    failures=$((failures + 1))
  fi
}

main='totem.conf=[totem]\nprinter = Recibo\nrotation = 90\nscreen_hours = 07:00-19:00\n'

case_ "no problem: nothing printed, status 0" "$main" \
  -- check-config @CONF == 0 ''
case_ "a drop-in wins over the file" "$main" 'totem.conf.d/50-site.conf=[totem]\nprinter = Balcao\n' \
  -- config-value printer @CONF == 0 'Balcao'
case_ "drop-ins are read in name order, the last one winning" "$main" \
  'totem.conf.d/90-late.conf=[totem]\nprinter = Tarde\n' 'totem.conf.d/10-early.conf=[totem]\nprinter = Cedo\n' \
  -- config-value printer @CONF == 0 'Tarde'
case_ "a key a drop-in leaves out keeps the file's value" "$main" 'totem.conf.d/50-site.conf=[totem]\nprinter = Balcao\n' \
  -- config-value rotation @CONF == 0 '90'
case_ "an empty value in a drop-in gives the default back" "$main" 'totem.conf.d/50-site.conf=[totem]\nscreen_hours =\n' \
  -- config-value screen_hours @CONF == 0 ''
case_ "only *.conf files are drop-ins" "$main" 'totem.conf.d/50-site.conf.dpkg-old=[totem]\nprinter = Velha\n' \
  -- config-value printer @CONF == 0 'Recibo'
case_ "quoted values lose their quotes" "$main" "totem.conf.d/50-site.conf=[totem]\nprinter = \"Balcao 2\"\noutput = 'HDMI-A-2'\n" \
  -- config-value output @CONF == 0 'HDMI-A-2'
case_ "a bad value in a drop-in: its file and line, and the file's value kept" "$main" \
  'totem.conf.d/50-site.conf=[totem]\n\nrotation = 45\n' \
  -- check-config @CONF == 1 '@CONF.d/50-site.conf:3: rotation: "45": must be 0, 90, 180 or 270; keeping @CONF:3'"'"'s value'
case_ "...and the kiosk takes the file's value" "$main" 'totem.conf.d/50-site.conf=[totem]\n\nrotation = 45\n' \
  -- config-value rotation @CONF == 0 '90'
case_ "a key given twice in one file" 'totem.conf=[totem]\nprinter = A\nprinter = B\n' \
  -- check-config @CONF == 1 '@CONF:3: printer: given again (first on line 2); the last one counts'
case_ "a named file that is missing" \
  -- check-config @CONF == 1 '@CONF: cannot be read: No such file or directory; starting with the defaults'
case_ "wrong usage" "$main" \
  -- check-config @CONF @CONF == 2 "$("$ctl" check-config --help)"
case_ "the tickets' code page with Epson's number" "$main" 'totem.conf.d/50-site.conf=[totem]\nticket_code_page = pc860\n' \
  -- config-value ticket_code_page @CONF == 0 'pc860:3'
case_ "...with the printer's own number" "$main" 'totem.conf.d/50-site.conf=[totem]\nticket_code_page = WPC1252:32\n' \
  -- config-value ticket_code_page @CONF == 0 'wpc1252:32'
case_ "...and ascii when none is set" "$main" \
  -- config-value ticket_code_page @CONF == 0 'ascii'
case_ "an unknown key asked for" "$main" \
  -- config-value colour @CONF == 2 "turnora-ctl: unknown key colour
$("$ctl" config-value --help)"

# A FIFO among the drop-ins is refused at once, not waited on.
rm -rf "$folder"/totem.conf.d && mkdir "$folder"/totem.conf.d && mkfifo "$folder"/totem.conf.d/50-fifo.conf
printf '[totem]\n' >"$folder"/totem.conf
output=$(timeout 10 "$ctl" check-config "$folder"/totem.conf)
status=$?
if [ "$status" != 1 ] || [ "$output" != "$folder/totem.conf.d/50-fifo.conf: not a regular file (a FIFO, socket or device); its settings are left out" ]; then
  printf 'FAIL: a FIFO drop-in\n  got %s %s\n' "$status" "$output" >&2
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "turnora-ctl check-config: all cases passed"
exit $((failures > 0))
