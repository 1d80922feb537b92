#!/bin/sh
# A headless run ended by a signal (SIGTERM, SIGHUP) quits as a closed window does: it
# saves, ends its analytics session and exits normally.
# Usage: quit_on_signal_test.sh BEELINE SIGNAL
set -u
bin=$1
sig=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin" --headless --press-start --frames 2000000000 --data-dir "$dir" >"$dir/out.txt" 2>&1 &
pid=$!
i=0
while [ ! -f "$dir/Saves/MainSave.save" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done
sleep 0.3
touch "$dir/before-signal"
sleep 0.05
kill -s "$sig" "$pid"
wait "$pid"
rc=$?
fail() { echo "FAIL ($sig): $1"; cat "$dir/out.txt"; exit 1; }
[ "$rc" -eq 0 ] || fail "exit status $rc"
grep -q "beeline: ran" "$dir/out.txt" || fail "the run did not finish its loop"
[ -n "$(find "$dir/Saves/MainSave.save" -newer "$dir/before-signal")" ] || fail "no save after the signal"
last=$("$bin" --analytics-dump --data-dir "$dir" | tail -n 1)
echo "$last" | grep -q '"kind":"session_end"' || fail "the session has no end: $last"
echo "$last" | grep -q '"recovered":false' || fail "the session was not ended by the run: $last"
echo "ok ($sig)"
