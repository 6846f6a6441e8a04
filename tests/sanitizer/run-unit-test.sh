#!/usr/bin/env bash
# Runs one unit test of the sanitizer build. LeakSanitizer's own tracer now
# and then crashes while it stops the process's threads for the leak check at
# exit ("Tracer caught signal 11 ... LeakSanitizer has encountered a fatal
# error"), after every test function has passed, and more often on a loaded
# machine. That crash says nothing about the program, so such a run, and only
# such a run, is made once more: any sanitizer report, any failed test
# function or any other exit status fails at once.
# Usage: run-unit-test.sh TEST [ARGS...]
set -u
log=$(mktemp)
trap 'rm -f "$log"' EXIT

run() {
    "$@" >"$log" 2>&1
    status=$?
    cat "$log"
    return $status
}

tracer_crash_only() {
    grep -q 'LeakSanitizer has encountered a fatal error' "$log" \
        && grep -Eq '^Totals: [0-9]+ passed, 0 failed' "$log" \
        && ! grep -Eq 'ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:|^FAIL!' "$log"
}

run "$@" && exit 0
status=$?
if tracer_crash_only; then
    echo "run-unit-test: LeakSanitizer's tracer crashed after a passing run; running once more"
    run "$@"
    exit $?
fi
exit $status
