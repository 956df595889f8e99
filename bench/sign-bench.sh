#!/usr/bin/env bash
# The whole default run (four checksum algorithms, then signatures with one
# key) against the script a release engineer would write without tessaly:
# sha512sum, sha256sum, md5sum and b2sum, then `gpg --detach-sign`, armored
# and binary, for every file and checksum file, in parallel with
# `xargs -P$(nproc)`. Once with an Ed25519 key, once with an RSA-3072 key.
#
# Usage: bench/sign-bench.sh TESSALY [WORKDIR] [--script-subset N]
#   WORKDIR            scratch space (GnuPG home, timings); the data sets go to
#                      $DATA (default /tmp/tessaly-checksum-bench)
#   --script-subset N  run the gpg script side of the 20,000-file set on its
#                      first N files only and scale its time up (the full
#                      script takes about ten minutes there)
#
# For each data set and key it prints the median of RUNS runs (default 3) of
# each side (SCRIPT_RUNS for the script side, default RUNS),
# their ratio, tessaly's peak memory, and the limit of a run computed from
# OpenSSL's own single-thread rates (`openssl speed`): every digest pass over
# the bytes (the four checksum algorithms plus one SHA-512 pass per key) and
# every public-key operation, spread over the cores, but never less than one
# SHA-512 pass over the largest file, which cannot be split. The limit has
# no term for the file system calls a run cannot avoid (each artifact opened
# and read by both stages, two signature files created, written, owned and
# closed per file); bench/sign-fs-floor times exactly those calls on the
# same pool, and the last column compares tessaly with limit + that floor.
set -euo pipefail
BIN=$(readlink -f "$1")
WORK=${2:-/tmp/tessaly-sign-bench}
SUBSET=0
if [[ ${3:-} == --script-subset ]]; then SUBSET=$4; fi
HERE=$(cd "$(dirname "$0")" && pwd)
FIX=$HERE/../tests/fixtures/keys
CORES=$(nproc)
FLOOR=${FLOOR:-$(dirname "$BIN")/bench/sign-fs-floor}
[[ -x $FLOOR ]] || { echo "missing $FLOOR (cmake --build BUILD --target sign-fs-floor)" >&2; exit 2; }
RUNS=${RUNS:-3}
SCRIPT_RUNS=${SCRIPT_RUNS:-$RUNS}
export LC_ALL=C
mkdir -p "$WORK"

# ---- data sets -----------------------------------------------------------
# The checksum bench's three sets, made the same way in the same place so
# both benches share them: one 1 GiB file, 400 files of 2.5 MiB, 20,000
# files of 1 to 8 KiB.
DATA=${DATA:-/tmp/tessaly-checksum-bench}
source "$HERE/data-sets.sh"

clean() { find "$1" \( -name '*.asc' -o -name '*.gpg' -o -name 'CHECKSUMS.*' \) -delete; }

# ---- keys ----------------------------------------------------------------
export GNUPGHOME=$WORK/gnupg
rm -rf "$GNUPGHOME"
mkdir -m700 "$GNUPGHOME"
gpg --batch --quiet --import "$FIX/ed25519.asc" "$FIX/rsa3072.asc" 2>/dev/null
fpr_of() { gpg --with-colons --import-options show-only --import <"$FIX/$1" 2>/dev/null | awk -F: '/^fpr/{print $10; exit}'; }

# ---- the two sides ---------------------------------------------------------
# run_tessaly DIR KEYFILE: seconds and peak KiB on stdout.
run_tessaly() {
  clean "$1"
  sync
  /usr/bin/time -f '%e %M' -o "$WORK/time" "$BIN" -k "$2" "$1" >/dev/null 2>"$WORK/tessaly.err" ||
    { cat "$WORK/tessaly.err" >&2; exit 1; }
  cat "$WORK/time"
}

# run_script DIR FPR [LIMIT]: the script side; seconds on stdout.
run_script() {
  local dir=$1 fpr=$2 limit=${3:-0}
  clean "$dir"
  sync
  local start end
  start=$(date +%s.%N)
  (
    cd "$dir"
    find . -type f | sort >"$WORK/list"
    if ((limit > 0)); then head -n "$limit" "$WORK/list" >"$WORK/list.tmp" && mv "$WORK/list.tmp" "$WORK/list"; fi
    xargs -d '\n' -a "$WORK/list" sha512sum >CHECKSUMS.sha512 &
    xargs -d '\n' -a "$WORK/list" sha256sum >CHECKSUMS.sha256 &
    xargs -d '\n' -a "$WORK/list" md5sum >CHECKSUMS.md5 &
    xargs -d '\n' -a "$WORK/list" b2sum >CHECKSUMS.b2 &
    wait
    { cat "$WORK/list"; ls CHECKSUMS.*; } |
      xargs -d '\n' -P"$CORES" -n 20 sh -c 'for f; do
        gpg --batch --yes --quiet -u "$0" --armor --detach-sign -o "$f.asc" "$f"
        gpg --batch --yes --quiet -u "$0" --detach-sign -o "$f.gpg" "$f"
      done' "$fpr"
  )
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }

# ---- the limit -------------------------------------------------------------
# Single-thread rates from OpenSSL: bytes per second of each digest on 1 MiB
# blocks, signatures per second of each key type.
digest_rate() {
  openssl speed -seconds 2 -bytes 1048576 -evp "$1" 2>/dev/null |
    awk -v a="$1" 'tolower($1) == tolower(a) || $1 ~ /^(sha512|sha256|md5|blake2b512)$/ {v=$NF} END{sub(/k$/, "", v); print v * 1000}'
}
sign_rate() {
  case $1 in
    ed25519) openssl speed -seconds 2 ed25519 2>/dev/null | awk '/Ed25519/ && $NF ~ /^[0-9.]+$/ {print $(NF-1); exit}' ;;
    rsa3072) openssl speed -seconds 2 rsa3072 2>/dev/null | awk '/^rsa 3072/ {print $(NF-1); exit}' ;;
  esac
}

make_data_sets "$DATA"
echo "measuring OpenSSL's single-thread rates..." >&2
R_SHA512=$(digest_rate sha512)
R_SHA256=$(digest_rate sha256)
R_MD5=$(digest_rate md5)
R_B2=$(digest_rate blake2b512)
S_ED=$(sign_rate ed25519)
S_RSA=$(sign_rate rsa3072)
echo "rates: sha512 $R_SHA512 B/s, sha256 $R_SHA256, md5 $R_MD5, blake2b512 $R_B2; signatures/s ed25519 $S_ED, rsa3072 $S_RSA" >&2

printf '| data set | key | tessaly median s | limit s | tessaly/limit | script median s | script/tessaly | tessaly peak MiB | fs floor s | tessaly/(limit+floor) |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
for set in small mid big; do
  dir=$DATA/$set
  nfiles=$(find "$dir" -type f ! -name '*.asc' ! -name '*.gpg' ! -name 'CHECKSUMS.*' | wc -l)
  bytes=$(find "$dir" -type f ! -name '*.asc' ! -name '*.gpg' ! -name 'CHECKSUMS.*' -printf '%s\n' | awk '{s+=$1} END{print s}')
  fl=()
  for ((r = 0; r < RUNS; r++)); do
    clean "$dir"
    sync
    fl+=("$("$FLOOR" "$dir")")
  done
  floor=$(median "${fl[@]}")
  largest=$(find "$dir" -type f ! -name '*.asc' ! -name '*.gpg' ! -name 'CHECKSUMS.*' -printf '%s\n' | sort -n | tail -1)
  for key in ed25519 rsa3072; do
    srate=$([[ $key == ed25519 ]] && echo "$S_ED" || echo "$S_RSA")
    ts=() mem=()
    for ((r = 0; r < RUNS; r++)); do
      read -r t m < <(run_tessaly "$dir" "$FIX/$key.asc")
      ts+=("$t") mem+=("$m")
    done
    tmed=$(median "${ts[@]}")
    peak=$(printf '%s\n' "${mem[@]}" | sort -n | tail -1)
    # nine checksum files are signed as well (their bytes are negligible)
    limit=$(echo "h = $bytes * (1/$R_SHA512 + 1/$R_SHA256 + 1/$R_MD5 + 1/$R_B2 + 1/$R_SHA512) / $CORES;
                  one = $largest / $R_SHA512; if (one > h) h = one;
                  h + 2 * ($nfiles + 9) / $srate / $CORES" | bc -l)
    ss=()
    lim=0
    if [[ $set == small && $SUBSET -gt 0 ]]; then lim=$SUBSET; fi
    for ((r = 0; r < SCRIPT_RUNS; r++)); do ss+=("$(run_script "$dir" "$(fpr_of "$key.asc")" "$lim")"); done
    smed=$(median "${ss[@]}")
    note=""
    if ((lim > 0)); then
      smed=$(echo "$smed * $nfiles / $lim" | bc -l)
      note=" (scaled from $lim files)"
    fi
    printf '| %s (%d files) | %s | %.2f | %.2f | %.2f | %.1f%s | %.1f | %.1f | %.2f | %.2f |\n' "$set" "$nfiles" "$key" \
      "$tmed" "$limit" "$(echo "$tmed / $limit" | bc -l)" "$smed" "$note" \
      "$(echo "$smed / $tmed" | bc -l)" "$(echo "$peak / 1024" | bc -l)" \
      "$floor" "$(echo "$tmed / ($limit + $floor)" | bc -l)"
    clean "$dir"
  done
done
