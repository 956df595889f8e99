#!/usr/bin/env bash
# The service example: systemd itself checks the path and service units
# (systemd-analyze verify), with ExecStart pointed at the built binary, and
# the environment file holds only TESSA_* assignments that the binary reads.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
EX=$SRC/examples/systemd
command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed"
# systemd-analyze needs no running systemd, but it must be able to load units.
printf '[Service]\nType=oneshot\nExecStart=/bin/true\n' >"$T/probe.service"
systemd-analyze verify "$T/probe.service" >/dev/null 2>&1 ||
  skip "systemd-analyze verify does not work in this container: $(systemd-analyze verify "$T/probe.service" 2>&1 | head -1)"

mkdir "$T/units"
sed "s|^ExecStart=/usr/bin/tessaly|ExecStart=$BIN|" "$EX/tessaly-drop.service" >"$T/units/tessaly-drop.service"
cp "$EX/tessaly-drop.path" "$T/units/"
grep -q "^ExecStart=$BIN\$" "$T/units/tessaly-drop.service" || fail "the service has no ExecStart=/usr/bin/tessaly"
out=$(cd "$T/units" && systemd-analyze verify --man=no tessaly-drop.path tessaly-drop.service 2>&1)
expect_eq "systemd-analyze verify" "" "$out"
# A broken unit does make systemd-analyze complain (the check can fail).
sed 's/^Type=oneshot/Type=oneshoot/' "$T/units/tessaly-drop.service" >"$T/units/broken.service"
out=$(cd "$T/units" && systemd-analyze verify --man=no broken.service 2>&1 || true)
expect_match "a broken unit is reported" "Failed to parse service type" "$out"

# The service reads its settings from the environment file; every setting
# there must be one that tessaly knows.
expect_match "EnvironmentFile" '^EnvironmentFile=/etc/tessaly/drop.env$' "$(grep ^EnvironmentFile "$EX/tessaly-drop.service")"
while IFS= read -r line; do
  [[ $line =~ ^#?(TESSA_[A-Z]+)= ]] || continue
  case ${BASH_REMATCH[1]} in
    TESSA_PATH | TESSA_DEBUG | TESSA_ALG | TESSA_SIGK | TESSA_USR | TESSA_GRP | TESSA_OCT) ;;
    *) fail "drop.env sets unknown variable ${BASH_REMATCH[1]}" ;;
  esac
done <"$EX/drop.env"
# Its algorithm list is accepted by the binary as it is: no skip warning.
alg=$(sed -n 's/^TESSA_ALG=//p' "$EX/drop.env")
mkdir "$T/drop"
make_key "$T"
out=$(cd "$T" && TESSA_ALG=$alg TESSA_SIGK=$T/key.asc TESSA_PATH=$T/drop TESSA_OCT=0644 private_varlog "$BIN" 2>&1) ||
  fail "a run with drop.env's settings failed: $out"
expect_eq "warnings for drop.env's algorithms" "" "$(grep WARNING <<<"$out" || true)"
finish
