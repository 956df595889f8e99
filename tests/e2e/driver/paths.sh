#!/usr/bin/env bash
# Path normalisation of the artifact path and the key paths: "~", "~user",
# relative paths, and the errors for unknown users.
source "$(dirname "$0")/../common.sh" "$@"
unset TESSA_PATH TESSA_SIGK TESSA_ALG TESSA_DEBUG TESSA_USR TESSA_GRP TESSA_OCT

run_iso -k /k.asc "~no-such-user-x/dist"
expect_eq "unknown user status" 2 "$RC"
expect_match "unknown user report" " user: unknown user no-such-user-x$" "$ERR"

run_iso -k "~no-such-user-y/k.asc" "$T"
expect_eq "unknown key user status" 2 "$RC"
expect_match "unknown key user report" " user: unknown user no-such-user-y$" "$ERR"
if [[ -d "$T/varlog" ]]; then
  expect_match "key normalise logged" "main: Received error when normalizing GPG private key '~no-such-user-y/k.asc': user: unknown user no-such-user-y$" \
    "$(cat "$T/varlog/tessaly/tessaly.log")"
fi

# "~" expands to the running user's home; relative paths are made absolute
# and cleaned. The key path below does not exist, so its last element is
# taken as a subkey identifier and the read error names the normalised
# directory part.
HOMEDIR=$(getent passwd "$(id -un)" | cut -d: -f6)
mkdir -p "$T/w/dist"
pushd "$T/w" >/dev/null
run_iso -k ./x/../nokeys/k.asc ./out/../dist/
popd >/dev/null
expect_eq "relative key status" 2 "$RC"
expect_match "relative key cleaned" " $T/w/nokeys: no such file or directory$" "$ERR"
run_iso -k "~/tessaly-surely-missing-dir/k.asc" "$T/w/dist"
expect_match "~ expanded" " $HOMEDIR/tessaly-surely-missing-dir: no such file or directory$" "$ERR"
finish
