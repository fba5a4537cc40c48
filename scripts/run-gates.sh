#!/usr/bin/env bash
# The checks beyond the tests, each quick on two cores: format, the layers of the includes,
# static analysis, the sanitizer build of the logic and its unit tests, and a short run of
# every fuzz target. Expects the normal build in build/ (scripts/run-tests.sh makes it first)
# for its compile commands.
# Any finding fails the script; `scripts/run-gates.sh format tidy` runs only the gates named.
set -euo pipefail
cd "$(dirname "$0")/.."

gates=("$@")
[ ${#gates[@]} -eq 0 ] && gates=(format layers tidy cppcheck sanitize fuzz)

# The program's own sources: every C++ file git knows, minus the tests' and benchmarks'.
production_sources() {
    git ls-files -- '*.cpp' ':!tests/**' ':!bench/**' ':!fuzz/**'
}

gate_format() {
    # Each release formats a little differently: the version is pinned with the style.
    clang-format-14 --version | grep -q 'version 14\.' ||
        { echo "clang-format 14 is required" >&2; return 1; }
    git ls-files -- '*.cpp' '*.h' | xargs clang-format-14 --dry-run -Werror
}

gate_layers() {
    # Every include between folders points down the layers; the whole drawing only on a finding.
    local drawing
    drawing=$(bash scripts/include-graph.sh 2>&1) || { echo "$drawing"; return 1; }
    # And the wall itself: in a copy, a planted widgets include is refused, its twin passes.
    bash scripts/include-graph.sh --self-check
}

gate_tidy() {
    local sources folders root
    mapfile -t sources < <(production_sources)
    # The headers of every folder that holds the program's sources, and only this checkout's: a
    # folder added is checked without anyone naming it.
    folders=$(git ls-files -- '*.cpp' '*.h' ':!tests/**' ':!bench/**' ':!fuzz/**' | grep / |
        cut -d/ -f1 | sort -u | paste -sd '|')
    root=$(sed 's/[][\\.^$*+?(){}|]/\\&/g' <<<"$PWD")
    bash scripts/run-tidy.sh --header-filter="^$root/($folders)/.*\\.h\$" -- "${sources[@]}"
}

gate_cppcheck() {
    local cache=build/cppcheck
    mkdir -p "$cache"
    # Qt's own headers stay out: cppcheck knows Qt through its library file, and reading the
    # real ones would cost minutes for nothing the compiler does not already check.
    production_sources | xargs cppcheck --quiet --error-exitcode=1 -j "$(nproc)" \
        --cppcheck-build-dir="$cache" --std=c++20 --language=c++ --library=qt -I . \
        --enable=warning,style,performance,portability --inline-suppr \
        --suppress=missingIncludeSystem --suppress=unknownMacro --suppress=useStlAlgorithm
}

# A gate that runs programs records its clean run under a key of those programs and of the tree
# they read (every file git knows, with its changes and the files it does not ignore), and is
# not run again while the key stays the same: the same programs on the same inputs.
clean_key() {
    {
        printf '%s\n' "$@"
        sha256sum "$@"
        git ls-files --stage
        git diff --binary HEAD
        git ls-files -z --others --exclude-standard | xargs -0 -r sha256sum
    } | sha256sum | cut -c1-64
}
ran_clean() { [ "$(cat "build-sanitize/clean-$1" 2>/dev/null)" = "$2" ]; }

gate_sanitize() {
    bash scripts/build-sanitize.sh unit_tests || return 1
    local key program failed=0
    key=$(clean_key build-sanitize/bin/unit_*)
    if ran_clean sanitize "$key"; then
        echo "the same unit tests passed on the same tree before"
        return 0
    fi
    export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
    export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export QT_QPA_PLATFORM=offscreen
    # Every program runs, and any one failing fails the gate, not only the last.
    for program in build-sanitize/bin/unit_*; do
        echo "== $program"
        "$program" --gtest_brief=1 || failed=1
    done
    [ "$failed" -eq 0 ] || return 1
    echo "$key" >build-sanitize/clean-sanitize
}

gate_fuzz() {
    local seconds=10 key
    bash scripts/build-sanitize.sh fuzz_all >/dev/null || return 1
    key=$(clean_key build-sanitize/bin/fuzz_*)
    if ran_clean fuzz "$key-$seconds"; then
        echo "the same fuzz targets ran clean for ${seconds} s each on the same tree before"
        return 0
    fi
    bash scripts/run-fuzz.sh "$seconds" || return 1
    echo "$key-$seconds" >build-sanitize/clean-fuzz
}

for gate in "${gates[@]}"; do
    echo "=== gate: $gate"
    start=$SECONDS
    if ! "gate_$gate"; then
        echo "=== gate $gate FAILED" >&2
        exit 1
    fi
    echo "=== gate $gate passed in $((SECONDS - start)) s"
done
