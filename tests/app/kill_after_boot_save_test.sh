#!/usr/bin/env bash
# The kill loop's rule (progress never goes back, scripts/killloop) with the kill at one
# exact moment: right after the save a start makes, before anything else is saved. The
# folder is one an older build left when the first tutorial level was won and the next
# one never loaded (PreviewLevel=1, PlayerLevel=0): a start that put the first tutorial in
# place again used to save PreviewLevel=0 there. strace kills the game as it flushes the
# save folder after that save's rename, so the file holds what the start saved.
# Usage: kill_after_boot_save_test.sh BEELINE DATA_CHECK SOURCE_DIR
set -uo pipefail
GAME="$1"
CHECK="$2"
ROOT="$3"
source "$ROOT/scripts/progress.sh"
command -v strace >/dev/null || { echo "strace is missing (scripts/deps.sh installs it)"; exit 1; }
export SDL_VIDEODRIVER=offscreen
DATA="$(mktemp -d /tmp/beeline-kill-boot-XXXXXX)"
trap 'rm -rf "$DATA"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The old folder: a save as the game writes it, its preview level set to 1 in place (the
# text keeps its length, so the stream stays whole).
"$GAME" --headless --frames 2 --data-dir "$DATA" >/dev/null 2>&1 || fail "the run that makes the folder failed"
save="$DATA/Saves/MainSave.save"
sed -i 's/{"Name":"PreviewLevel","Value":"0"}/{"Name":"PreviewLevel","Value":"1"}/' "$save"
before="$("$CHECK" "$DATA")" || fail "the planted folder does not read: $before"
case "$before" in *" PlayerLevel=0 PreviewLevel=1 "*) ;; *) fail "the planted folder holds $before" ;; esac

status=0
(strace -f -qq -o /dev/null -e trace=fsync -P "$DATA/Saves" -e inject=fsync:signal=KILL:when=1 \
  "$GAME" --headless --autopilot --levels 1 --data-dir "$DATA" >"$DATA/run.log" 2>&1; exit $?) 2>/dev/null || status=$?
[ "$status" -eq 137 ] || fail "the game was not killed at the save (status $status)"
after="$("$CHECK" "$DATA")" || fail "the folder does not read after the kill: $after"
progress_not_back "$(progress_of "$before")" "$(progress_of "$after")" \
  || fail "progress went back at the start's save: $before -> $after"
echo "ok: $after"
