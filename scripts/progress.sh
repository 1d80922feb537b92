# Shared by scripts/soak and scripts/killloop: the progress a data folder holds, read from
# a data_check line, as "TutorialPlayed GameFinished PreviewLevel" (each may only grow).
progress_of() {
  local line="$1" t g p
  t="$(sed -n 's/.* TutorialPlayed=\([0-9-]*\).*/\1/p' <<<"$line")"
  g="$(sed -n 's/.* GameFinished=\([0-9-]*\).*/\1/p' <<<"$line")"
  p="$(sed -n 's/.* PreviewLevel=\([0-9-]*\).*/\1/p' <<<"$line")"
  echo "${t:-0} ${g:-0} ${p:-0}"
}

progress_not_back() {  # before after
  local a b
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  for i in 0 1 2; do
    [ "${b[$i]}" -ge "${a[$i]}" ] || return 1
  done
}

build_dir() {  # a build folder, relative to the source tree unless absolute
  case "$1" in /*) echo "$1" ;; *) echo "$ROOT/$1" ;; esac
}
