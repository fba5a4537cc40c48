#!/usr/bin/env bash
# Runs every fuzz target in fuzz/ on its checked-in seeds for the given seconds each, as many at
# once as there are cores: the short default is the CI's run; people run 600 or more
# (`scripts/run-fuzz.sh 600`). The inputs found grow in build-sanitize/fuzz-corpus/<name>/, never
# in the checked-in seeds. A crash, sanitizer report, hang or memory blow-up leaves its input in
# build-sanitize/fuzz-findings/<name>/ and fails the run. Name targets after the seconds to run
# only those.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
shift || true
bash scripts/build-sanitize.sh fuzz_all >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

# A picture too large to allocate is refused by returning null, as malloc does outside the
# sanitizer; the program already handles that.
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
# One target for each core at a time, each for the full seconds on a core of its own.
fuzz_one() {
    local name=$1 seconds=$2
    local corpus=build-sanitize/fuzz-corpus/$name findings=build-sanitize/fuzz-findings/$name
    local log=build-sanitize/fuzz-$name.log
    rm -f "$log.status"
    mkdir -p "$corpus" "$findings"
    if build-sanitize/bin/fuzz_"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$name" \
        >"$log" 2>&1; then
        echo ok >"$log.status"
    else
        echo FAILED >"$log.status"
    fi
    return 0
}

# A target that ends by a signal ends only its own run: the others go on.
running=0
for name in "${targets[@]}"; do
    if [ "$running" -ge "$(nproc)" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    fuzz_one "$name" "$seconds" &
    running=$((running + 1))
done
wait

failed=()
for name in "${targets[@]}"; do
    findings=build-sanitize/fuzz-findings/$name
    log=build-sanitize/fuzz-$name.log
    status=$(cat "$log.status" 2>/dev/null || echo FAILED)
    rm -f "$log.status"
    [ "$status" = ok ] || failed+=("$name")
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    found=$(find "$findings" -type f | wc -l)
    printf '%-12s %-6s %10s executions  %3s findings  corpus %s inputs\n' \
        "$name" "$status" "${runs:-?}" "$found" "$(find "build-sanitize/fuzz-corpus/$name" -type f | wc -l)"
    [ "$status" = ok ] || tail -40 "$log"
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing found faults in: ${failed[*]} (inputs in build-sanitize/fuzz-findings/)" >&2
    exit 1
fi
