#!/bin/sh
# A quit signal (SIGTERM, SIGHUP) that comes while the program is still starting up, before
# any window or scene, quits it as a closed window does: exit 0 after its first frame, with
# whole save files. strace sends the signal as the program opens the data folder's lock,
# its first step after the command line.
# Usage: early_signal_test.sh BEELINE SIGNAL
set -u
bin=$1
sig=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
command -v strace >/dev/null || { echo "strace is missing (scripts/deps.sh installs it)"; exit 1; }
# LeakSanitizer cannot run under ptrace; the sanitizer build's other checks still do.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  strace -f -qq -o /dev/null -e trace=openat -P "$dir/.lock" -e inject=openat:signal="$sig":when=1 \
  "$bin" --headless --frames 600 --data-dir "$dir" >"$dir/out.txt" 2>&1
rc=$?
fail() { echo "FAIL ($sig): $1"; cat "$dir/out.txt"; exit 1; }
[ "$rc" -eq 0 ] || fail "exit status $rc"
grep -q "beeline: ran 0 frames" "$dir/out.txt" || fail "the run did not end at its first frame"
[ -f "$dir/Saves/MainSave.save" ] || fail "no save file"
[ -z "$(find "$dir" -name '*.tmp-*')" ] || fail "a temporary file was left"
echo "ok ($sig)"
