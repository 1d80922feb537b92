#!/usr/bin/env bash
# The beeline program as a user runs it: a recorded run replays to the same level hashes,
# broken game data ends the boot with one line and exit 3, --verbose keeps the log, and
# --skill makes the autopilot clumsier, and a run without its analytics collector plays on.
#   run_test.sh BEELINE SOURCE_DIR
set -uo pipefail
GAME="$1"
SRC="$2"
WORK="$(mktemp -d /tmp/beeline-run-test-XXXXXX)"
trap 'rm -rf "$WORK"' EXIT
export SDL_VIDEODRIVER=offscreen
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# A replayable run: record two autoplayed levels, replay twice, the same hashes each time.
"$GAME" --headless --autopilot --levels 2 --seed 11 --data-dir "$WORK/rec" --record "$WORK/run.rec" >"$WORK/rec.out" 2>&1 \
  || fail "the recorded run exited with $?"
grep '^level-end hash:' "$WORK/rec.out" >"$WORK/rec.hashes"
[ "$(wc -l <"$WORK/rec.hashes")" -eq 2 ] || fail "the recorded run printed $(wc -l <"$WORK/rec.hashes") level hashes, not 2"
for i in 1 2; do
  "$GAME" --replay "$WORK/run.rec" >"$WORK/rep$i.out" 2>&1 || fail "replay $i exited with $?"
  grep '^level-end hash:' "$WORK/rep$i.out" >"$WORK/rep$i.hashes"
  cmp -s "$WORK/rec.hashes" "$WORK/rep$i.hashes" || { fail "replay $i printed other hashes"; diff "$WORK/rec.hashes" "$WORK/rep$i.hashes"; }
done
# The recording starts from the saves its run started from: a second recorded run on the
# same folder (now past the tutorial) replays to its own hashes, not the first run's.
"$GAME" --headless --autopilot --levels 1 --seed 12 --data-dir "$WORK/rec" --record "$WORK/run2.rec" >"$WORK/rec2.out" 2>&1 \
  || fail "the second recorded run exited with $?"
"$GAME" --replay "$WORK/run2.rec" >"$WORK/rep3.out" 2>&1 || fail "the replay of the second run exited with $?"
cmp -s <(grep '^level-end hash:' "$WORK/rec2.out") <(grep '^level-end hash:' "$WORK/rep3.out") || fail "the second run replayed differently"
# A recording whose input was changed no longer replays to its hashes: exit 6.
awk '/^event / && !done && $3 == "down" { $4 = "0x1p+2"; $5 = "0x1p+2"; done = 1 } { print }' "$WORK/run.rec" >"$WORK/bent.rec"
"$GAME" --replay "$WORK/bent.rec" >"$WORK/bent.out" 2>&1
status=$?
[ "$status" -eq 6 ] || fail "a bent recording replayed with exit $status, not 6"
# A cut-short recording is refused with a message.
head -n 5 "$WORK/run.rec" >"$WORK/cut.rec"
"$GAME" --replay "$WORK/cut.rec" >"$WORK/cut.out" 2>&1 && fail "a cut recording was accepted"
grep -q "ends before its" "$WORK/cut.out" || fail "a cut recording gave no message"
# A recording beyond what a run can hold is refused at once with a message, never
# replayed without end.
printf 'beeline-recording 1\nseed 1\nscreen 540 960\nend 9223372036854775807\n' >"$WORK/endless.rec"
timeout 60 "$GAME" --replay "$WORK/endless.rec" >"$WORK/endless.out" 2>&1
status=$?
{ [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; } || fail "an endless recording replayed with exit $status"
grep -q "endless.rec:4: a run of 9223372036854775807 frames, more than a recording may hold" "$WORK/endless.out" \
  || { fail "an endless recording gave no message"; cat "$WORK/endless.out"; }
# --frames bounds a replay: it stops there and compares the level ends it reached.
"$GAME" --replay "$WORK/run.rec" --frames 30 >"$WORK/short.out" 2>&1 || fail "a replay of 30 frames exited with $?"
grep -q "ran 30 frames" "$WORK/short.out" && grep -q "matches its recording so far (0 of 2 level hashes)" "$WORK/short.out" \
  || { fail "--frames did not bound the replay"; tail -3 "$WORK/short.out"; }
recorded_frames=$(sed -n 's/^end //p' "$WORK/run.rec")
"$GAME" --replay "$WORK/bent.rec" --frames $((recorded_frames - 1)) >"$WORK/bent-short.out" 2>&1
status=$?
[ "$status" -eq 6 ] || fail "a bent recording cut short by --frames replayed with exit $status, not 6"
# A recorded run stops where a recording is full, so that what it writes replays: a
# headless run asked for more frames than a recording holds (a few seconds; a minute
# under the sanitizers).
"$GAME" --headless --frames 900000 --data-dir "$WORK/long" --record "$WORK/long.rec" >"$WORK/long.out" 2>&1 \
  || fail "the long recorded run exited with $?"
grep -q "the recording holds as much as a recording may (864000 frames)" "$WORK/long.out" && grep -qx "end 864000" "$WORK/long.rec" \
  || { fail "the long recorded run did not stop where a recording is full"; tail -3 "$WORK/long.out"; }
"$GAME" --replay "$WORK/long.rec" --frames 10 >"$WORK/long-replay.out" 2>&1 || fail "the full recording was refused: $(tail -1 "$WORK/long-replay.out")"
# Two data files in each other's way are a message naming the line, not a filesystem error.
printf 'beeline-recording 1\nseed 1\nscreen 540 960\nfile 61 a\nfile 62 a/b\nend 1\n' >"$WORK/clash.rec"
"$GAME" --replay "$WORK/clash.rec" >"$WORK/clash.out" 2>&1
status=$?
[ "$status" -eq 1 ] || fail "two data files in each other's way replayed with exit $status, not 1"
grep -q 'clash.rec:5: the data files "a" and "a/b" cannot both be' "$WORK/clash.out" || { fail "no message for a and a/b"; cat "$WORK/clash.out"; }

# Broken game data at boot: one line naming file, object path and field, exit 3.
mkdir -p "$WORK/assets"
cp -r "$SRC/assets/." "$WORK/assets/"
# break_level FILE: the first placement's percent made a word.
break_level() {
  sed -i -E '0,/"percent": *[-0-9.eE+]+/s//"percent": "half way"/' "$1"
  grep -q '"percent": "half way"' "$1" || fail "the fixture $(basename "$1") could not be made"
}
# expect_broken_data FILE FRAMES NAME: a run of FRAMES frames exits 3 with one line on stderr
# naming the broken level's file, object and field.
expect_broken_data() {
  local level="$1" frames="$2" name="$3"
  BEELINE_ASSETS="$WORK/assets" "$GAME" --headless --frames "$frames" --data-dir "$WORK/$name" >"$WORK/$name.out" 2>"$WORK/$name.err"
  local status=$?
  [ "$status" -eq 3 ] || fail "$name: broken data exited with $status, not 3"
  [ "$(wc -l <"$WORK/$name.err")" -eq 1 ] || { fail "$name: broken data printed $(wc -l <"$WORK/$name.err") lines on stderr, not 1"; cat "$WORK/$name.err"; }
  grep -q "^beeline: broken game data: .*$(basename "$level"): .*: TrackPlacement: field \"percent\": expected a number" "$WORK/$name.err" \
    || { fail "$name: the message does not name file, object and field"; cat "$WORK/$name.err"; }
}
level="$(ls "$WORK/assets/Levels/MainLevels/"*.json | head -1)"
break_level "$level"
expect_broken_data "$level" 5 broken-at-boot
"$GAME" --help | grep -q "3 broken game data" || fail "the help does not give exit 3"
# The same for the level the boot checks last, in a run that ends after one frame: the
# run waits for the check of every level before it ends.
cp "$SRC/assets/Levels/MainLevels/$(basename "$level")" "$level"
last="$WORK/assets/Levels/TutorialLevels/Tutorial02.json"
break_level "$last"
expect_broken_data "$last" 1 broken-checked-last

cp "$SRC/assets/Levels/TutorialLevels/Tutorial02.json" "$last"

# expect_refused NAME PATTERN ARGS...: a headless run exits 3 with one line on stderr that
# matches PATTERN (file and field), and plays no level.
expect_refused() {
  local name="$1" pattern="$2"
  shift 2
  BEELINE_ASSETS="$WORK/assets" "$GAME" --headless --data-dir "$WORK/$name" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err"
  local status=$?
  [ "$status" -eq 3 ] || fail "$name: exited with $status, not 3"
  [ "$(wc -l <"$WORK/$name.err")" -eq 1 ] || { fail "$name: printed $(wc -l <"$WORK/$name.err") lines on stderr, not 1"; cat "$WORK/$name.err"; }
  grep -q "^beeline: broken game data: $pattern" "$WORK/$name.err" || { fail "$name: the message does not name file and field"; cat "$WORK/$name.err"; }
  grep -q '^level ' "$WORK/$name.out" && fail "$name: a level was played"
}
# Broken sound data, in a run of a few frames and in an autopilot run alike.
sounds="$WORK/assets/Audio/Sounds.json"
for spoil in '"gain": "loud"' '"gain": 1e400' '"gain": 7'; do
  sed -E "0,/\"gain\": [0-9.]+/s//$spoil/" "$SRC/assets/Audio/Sounds.json" >"$sounds"
  expect_refused sounds-frames '.*Sounds.json: sounds.Follower: field "gain": ' --frames 5
  expect_refused sounds-autopilot '.*Sounds.json: sounds.Follower: field "gain": ' --autopilot --levels 1
done
cp "$SRC/assets/Audio/Sounds.json" "$sounds"
# The first tutorial level with its track's points taken away, or all but one.
tutorial="$WORK/assets/Levels/TutorialLevels/Tutorial01.json"
for keep in '' '[0.0, 0, 0.0]'; do
  sed -E "s/(\"SplineComputer\", \"points\": )\[\[[^]]*\](, \[[^]]*\])*\]/\1[$keep]/" "$SRC/assets/Levels/TutorialLevels/Tutorial01.json" >"$tutorial"
  cmp -s "$tutorial" "$SRC/assets/Levels/TutorialLevels/Tutorial01.json" && fail "the track-less fixture could not be made"
  expect_refused no-track '.*Tutorial01.json: Tutorial01/Track: SplineComputer: field "points": a track needs two points or more' \
    --autopilot --levels 1
done
cp "$SRC/assets/Levels/TutorialLevels/Tutorial01.json" "$tutorial"

# --verbose keeps the log on after the boot; without it the level's own lines are not said.
"$GAME" --headless --autopilot --levels 1 --data-dir "$WORK/v" --verbose >/dev/null 2>"$WORK/v.err" || fail "--verbose run exited with $?"
grep -q "Level Loaded" "$WORK/v.err" || fail "--verbose did not keep the log on after the boot"
"$GAME" --headless --autopilot --levels 1 --data-dir "$WORK/q" >/dev/null 2>"$WORK/q.err" || fail "quiet run exited with $?"
grep -q "Level Loaded" "$WORK/q.err" && fail "without --verbose the log was on after the boot"

# --skill: a value outside 0..1 is a bad command line; at 0 the autopilot gathers fewer
# followers than at its default.
for bad in 1.5 -0.1 x ""; do
  "$GAME" --headless --autopilot --skill "$bad" >/dev/null 2>"$WORK/skill.err"
  code=$?
  [ "$code" -eq 2 ] && grep -q "^.*--skill needs a number from 0 to 1" "$WORK/skill.err" \
    || { fail "--skill \"$bad\" exited with $code"; cat "$WORK/skill.err"; }
done
followers() { sed -n 's/^level [A-Za-z0-9]*: followers \([0-9]*\),.*/\1/p' | head -1; }
best=$("$GAME" --headless --autopilot --levels 1 --data-dir "$WORK/s1" 2>/dev/null | followers)
clumsy=$("$GAME" --headless --autopilot --levels 1 --skill 0 --data-dir "$WORK/s0" 2>/dev/null | followers)
[ -n "$best" ] && [ -n "$clumsy" ] && [ "$clumsy" -lt "$best" ] || fail "--skill 0 gathered ${clumsy:-?} followers, the default ${best:-?}"

# --analytics-url: an address that is not http(s) is a bad command line; with nobody
# listening at the collector's address the level plays to its end, the failure is said
# once and every event waits in the store.
"$GAME" --headless --analytics-url "ftp://127.0.0.1/" >/dev/null 2>"$WORK/url.err"
code=$?
[ "$code" -eq 2 ] && grep -q "^beeline: --analytics-url needs an http:// or https:// address" "$WORK/url.err" \
  || { fail "--analytics-url ftp:// exited with $code"; cat "$WORK/url.err"; }
"$GAME" --headless --autopilot --levels 1 --data-dir "$WORK/up" --analytics-url "http://127.0.0.1:1/" >"$WORK/up.out" 2>&1 \
  || fail "a run without its collector exited with $?"
[ "$(grep -c "the events wait and are sent later" "$WORK/up.out")" -eq 1 ] || { fail "the failed upload was not said once"; cat "$WORK/up.out"; }
grep -q "^analytics: level_result " "$WORK/up.out" || fail "no level result was recorded"
stored=$("$GAME" --analytics-dump --data-dir "$WORK/up" | wc -l)
[ "$stored" -ge 6 ] || fail "only $stored events kept without the collector"

[ "$failures" -eq 0 ] && echo "all run tests passed"
exit "$failures"
