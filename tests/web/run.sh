#!/usr/bin/env bash
# Runs the browser tests (browser_test.mjs) in BEELINE_WEB_BROWSERS processes at once
# (default 2), each with a headless Chromium of its own; each test runs once, in the first
# process free to take it (with 1 it is the plain `node --test browser_test.mjs`). Each
# process's report is shown whole when all have finished; the run fails if any failed.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BROWSERS="${BEELINE_WEB_BROWSERS:-2}"
cd "$HERE"
if [ "$BROWSERS" -le 1 ]; then
  exec node --test --test-concurrency=1 browser_test.mjs
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/beeline-web-tests.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/claims"
pids=()
for i in $(seq 1 "$BROWSERS"); do
  BEELINE_WEB_CLAIMS="$work/claims" node --test --test-concurrency=1 --test-reporter=spec browser_test.mjs \
    >"$work/$i.log" 2>&1 &
  pids+=("$!")
done
failed=0
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  echo "-- browser $((i + 1)) of $BROWSERS$( [ "$status" -ne 0 ] && echo " (failed: $status)")"
  cat "$work/$((i + 1)).log"
  [ "$status" -eq 0 ] || failed=1
done
ran="$(find "$work/claims" -mindepth 1 -maxdepth 1 | wc -l)"
echo "-- $ran tests, each run by one of $BROWSERS browsers"
exit "$failed"
