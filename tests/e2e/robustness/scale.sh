#!/usr/bin/env bash
# Many files under a small limit of open files: a tree of TESSALY_SCALE_FILES
# files (20,000 by default; 100,000 for the full-size run) spread over three
# levels of directories plus one chain 100 directories deep, hashed and
# signed under `ulimit -n 64`. Every file must be listed and get its pair;
# coreutils checks a sample of the checksum lines, gpg a sample of pairs.
# Peak memory and threads are printed for the report.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
need_gpg
command -v prlimit >/dev/null || skip "prlimit is not installed (apt-get install util-linux)"
[[ -x /usr/bin/time ]] || skip "/usr/bin/time is not installed (apt-get install time)"
N=${TESSALY_SCALE_FILES:-20000}

d=$T/many
mkdir -p "$d"
for a in 0 1 2 3 4 5 6; do for b in $(seq 0 12); do for c in $(seq 0 16); do
  mkdir -p "$d/t$a/u$b/v$c"
done; done; done
awk -v n="$N" -v d="$d" 'BEGIN {
  for (i = 0; i < n; i++) {
    f = sprintf("%s/t%d/u%d/v%d/f%d", d, i % 7, int(i / 7) % 13, int(i / 91) % 17, i)
    print i > f
    close(f)
  }
}'
deep=$d/deep
for ((i = 0; i < 100; i++)); do
  deep=$deep/l
  mkdir -p "$deep"
  printf 'level %d\n' "$i" >"$deep/f"
done
total=$((N + 100))

found() { PID=$(pid_of "$1"); [[ -n $PID ]]; }
# max_threads DIR: the most threads of the run on DIR seen while it runs.
max_threads() {
  local max=0 n
  wait_for 120 found "$1" || { echo 0; return; }
  while n=$(awk '/^Threads:/ { print $2 }' "/proc/$PID/status" 2>/dev/null) && [[ -n $n ]]; do
    ((n > max)) && max=$n
    sleep 0.05
  done
  echo "$max"
}
max_threads "$d" >"$T/threads" &
start=$SECONDS
BIN=$(command -v prlimit) run_iso --nofile=64:64 /usr/bin/time -v -o "$T/time" "$PROG" -a sha256 -k "$KEY" "$d"
secs=$((SECONDS - start))
wait
expect_eq "exit status for $total files under 64 open files: $ERR" 0 "$RC"

(cd "$d" && find . -type f ! -name 'CHECKSUMS.*' ! -name '*.asc' ! -name '*.gpg' | sed 's|^\./||' | sort) >"$T/files"
expect_eq "artifacts made" "$total" "$(wc -l <"$T/files")"
sed 's/^[0-9a-f]\{64\} \*//' "$d/CHECKSUMS.sha256" >"$T/listed"
cmp -s "$T/files" "$T/listed" || fail "listed names differ: $(diff "$T/files" "$T/listed" | head -5)"
(cat "$T/files"; printf '%s\n' CHECKSUMS.combined.bsd CHECKSUMS.sha256 CHECKSUMS.sha256.bsd) | sort >"$T/signed"
for ext in asc gpg; do
  (cd "$d" && find . -name "*.$ext" -size +0 | sed -e 's|^\./||' -e "s/\.$ext\$//" | sort) >"$T/$ext"
  cmp -s "$T/signed" "$T/$ext" || fail "files with a non-empty .$ext differ: $(diff "$T/signed" "$T/$ext" | head -5)"
done

awk -v step=$((total / 200)) 'NR % step == 1' "$d/CHECKSUMS.sha256" >"$d/sample.sha256"
(cd "$d" && sha256sum --quiet -c sample.sha256) >"$T/c.out" 2>&1 || fail "sha256sum -c: $(head -3 "$T/c.out")"
rm "$d/sample.sha256"
while read -r f; do verify "$d/$f"; done < <(awk -v step=$((total / 10)) 'NR % step == 1' "$T/signed")
verify "$deep/f" "$d/CHECKSUMS.sha256"

# The pools are sized to the cores: a thread per file or per key would show
# here as hundreds (the samples may miss a peak, never invent one).
cores=$(getconf _NPROCESSORS_ONLN)
(($(cat "$T/threads") <= cores + 2)) || fail "$(cat "$T/threads") threads seen with $cores cores"
echo "report: $total files, ${secs}s, max RSS $(awk -F': ' '/Maximum resident/ { print $2 }' "$T/time") KiB," \
  "max threads seen $(cat "$T/threads"), cores $cores"
finish
