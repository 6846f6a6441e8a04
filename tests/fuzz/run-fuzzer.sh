#!/usr/bin/env bash
# Runs one fuzz target with the given arguments, keeping its chatter (the
# image decoders' complaints, libFuzzer's progress) in LOG. Prints libFuzzer's
# final figures; on a finding, the end of the log, where the report is.
# Usage: run-fuzzer.sh LOG FUZZER ARGS...
set -u
log=$1
shift
"$@" >"$log" 2>&1
status=$?
grep -E '^(stat::|Done [0-9]+ runs)' "$log"
if [ $status -ne 0 ]; then
    echo "--- $1 failed ($status); the end of $log:"
    tail -n 80 "$log"
fi
exit $status
