#!/usr/bin/env bash
# Checksum bench: times the checksum stage (bench/checksum-stage, the same
# discovery, generators and checksum files a run uses, with the default
# algorithms sha512, sha256, md5, blake2b512) on three data sets against
#   (a) sha512sum, sha256sum, md5sum, b2sum run one after the other,
#   (b) the same four run in parallel,
#   (c) the physical limit of this machine: max(time to read the bytes from
#       the page cache, sum over the four algorithms of bytes / best
#       single-thread rate of OpenSSL and libgcrypt, divided by the cores).
# Every figure is the median of REPS runs with a warm page cache; peak memory
# is the maximum resident set of the checksum stage (/usr/bin/time). The
# stage's CPU time (user + system) against the digest work of one thread
# (cpu/ser) shows its overhead even on a busy machine, where wall times are
# not to be trusted.
#
# Usage: bench/checksum-bench.sh [-b BUILD_DIR] [-d DATA_DIR] [-r REPS] [-k]
#   BUILD_DIR  a build with the bench targets (default: build)
#   DATA_DIR   where the data sets go (default: /tmp/tessaly-checksum-bench);
#              about 2.1 GB; removed at the end unless -k
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
data=/tmp/tessaly-checksum-bench
reps=5
keep=0
while getopts "b:d:r:k" opt; do
  case $opt in
    b) build=$OPTARG ;;
    d) data=$OPTARG ;;
    r) reps=$OPTARG ;;
    k) keep=1 ;;
    *) sed -n '2,17p' "$0"; exit 2 ;;
  esac
done
stage=$build/bench/checksum-stage
speed=$build/bench/checksum-digest-speed
for t in "$stage" "$speed"; do
  [[ -x $t ]] || { echo "missing $t: cmake --build $build --target checksum-stage checksum-digest-speed" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "missing /usr/bin/time (apt-get install time)" >&2; exit 2; }
cores=$(nproc)

source "$root/bench/data-sets.sh"
mkdata() { make_data_sets "$data"; }

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

# Times a command REPS times; prints the median seconds.
timeit() {
  local i t0 t1
  for ((i = 0; i < reps; i++)); do
    t0=$(now); "$@" >/dev/null 2>&1; t1=$(now)
    echo "$t1 - $t0" | bc -l
  done | median
}

tools=(sha512sum sha256sum md5sum b2sum)
seq_coreutils() {
  local set=$1 t
  for t in "${tools[@]}"; do
    find "$set" -type f ! -name 'CHECKSUMS.*' -print0 | xargs -0 -r "$t" >/dev/null
  done
}
par_coreutils() {
  local set=$1 t
  for t in "${tools[@]}"; do
    find "$set" -type f ! -name 'CHECKSUMS.*' -print0 | xargs -0 -r "$t" >/dev/null &
  done
  wait
}
read_all() { find "$1" -type f ! -name 'CHECKSUMS.*' -print0 | xargs -0 -r cat >/dev/null; }

# Best single-thread rate of OpenSSL and libgcrypt per algorithm, MB/s,
# into rate[]; measured again before every data set, so that the limit and
# the runs see the same machine.
declare -A rate
measure_rates() {
  rate=()
  local name lib mbs
  while read -r name lib mbs; do
    if [[ -z ${rate[$name]:-} ]] || ((rate[$name] < mbs)); then rate[$name]=$mbs; fi
  done < <("$speed" 256 SHA-512 SHA-256 MD5 BLAKE2b-512)
  return 0
}

# The checksum stage REPS times under /usr/bin/time: medians of wall
# seconds, CPU seconds (user + system) and peak resident KiB.
time_stage() {
  local i
  for ((i = 0; i < reps; i++)); do
    { /usr/bin/time -f '%e %U %S %M' "$stage" "$1" >/dev/null; } 2>&1 | tail -1
  done >"$data/stage.times"
  echo "$(awk '{print $1}' "$data/stage.times" | median) $(awk '{print $2 + $3}' "$data/stage.times" | median) $(awk '{print $4}' "$data/stage.times" | sort -n | tail -1)"
}

mkdata
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); cores $cores" >&2
printf '%-28s %8s %8s %8s %8s %8s %8s %10s %9s %8s %9s\n' "data set" "tessaly" "seq" "par" "read" "limit" \
  "cpu" "tess/lim" "tess/par" "cpu/ser" "peak MiB"
for set in big mid small; do
  dir=$data/$set
  read_all "$dir"   # warm the page cache
  bytes=$(find "$dir" -type f ! -name 'CHECKSUMS.*' -printf '%s\n' | awk '{s+=$1} END {print s}')
  nfiles=$(find "$dir" -type f ! -name 'CHECKSUMS.*' | wc -l)
  measure_rates
  echo "$set: rates (MB/s) SHA-512 ${rate[SHA-512]} SHA-256 ${rate[SHA-256]} MD5 ${rate[MD5]} BLAKE2b-512 ${rate[BLAKE2b-512]}" >&2
  read -r t_tess c_tess peak < <(time_stage "$dir")
  t_seq=$(timeit seq_coreutils "$dir")
  t_par=$(timeit par_coreutils "$dir")
  t_read=$(timeit read_all "$dir")
  # The digest work of one thread; the limit spreads it over the cores.
  serial=$(echo "$bytes/(${rate[SHA-512]}*10^6) + $bytes/(${rate[SHA-256]}*10^6) + $bytes/(${rate[MD5]}*10^6) + $bytes/(${rate[BLAKE2b-512]}*10^6)" | bc -l)
  t_cpu=$(echo "$serial / $cores" | bc -l)
  limit=$(echo "if ($t_read > $t_cpu) $t_read else $t_cpu" | bc -l)
  label="$set ($nfiles files, $((bytes / 1048576)) MiB)"
  printf '%-28s %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f %10.2f %9.2f %8.2f %9.1f\n' "$label" "$t_tess" "$t_seq" "$t_par" "$t_read" "$limit" \
    "$c_tess" "$(echo "$t_tess / $limit" | bc -l)" "$(echo "$t_tess / $t_par" | bc -l)" "$(echo "$c_tess / $serial" | bc -l)" "$(echo "$peak / 1024" | bc -l)"
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

if ((keep == 0)); then rm -rf "$data"; fi
