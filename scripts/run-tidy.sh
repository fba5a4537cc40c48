#!/usr/bin/env bash
# clang-tidy 14 over the sources named, each in parallel and each skipped when a clean result is
# on record for exactly what the tool would read: the compile command, the text of the source and
# of every file it includes, the configuration, the options below and the tool's version. Only a
# clean result is recorded, so a finding shows again on every run until it is mended. The record
# lives in build/tidy-cache/ beside the compile commands it depends on.
#   scripts/run-tidy.sh [clang-tidy option...] -- source...
set -euo pipefail
cd "$(dirname "$0")/.."
export TIDY_CACHE=build/tidy-cache
[ -f build/compile_commands.json ] || { echo "build/ is missing: build first" >&2; exit 1; }

options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || exit 0

mkdir -p "$TIDY_CACHE"
commands=$(mktemp)
trap 'rm -f "$commands"' EXIT
TIDY_OPTIONS=$(printf '%s\n' "${options[@]}")
TIDY_SALT=$({ clang-tidy-14 --version; cat .clang-tidy; echo "$TIDY_OPTIONS"; } | sha256sum | cut -d' ' -f1)
export TIDY_OPTIONS TIDY_SALT

# For each source: its folder and the command that lists every file its compilation reads, the
# build's own command with the compiler's output swapped for the list (clang's, as clang-tidy
# parses it). A source without one command of its own is checked every time.
python3 - "$@" >"$commands" <<'EOF'
import collections, json, os, shlex, sys
entries = collections.defaultdict(list)
for entry in json.load(open("build/compile_commands.json")):
    entries[os.path.abspath(os.path.join(entry["directory"], entry["file"]))].append(entry)
for source in sys.argv[1:]:
    found = entries.get(os.path.abspath(source), [])
    if len(found) != 1:
        # clang-tidy checks every command of a source compiled twice: no single key says it all.
        print("\t".join([source, "", ""]))
        continue
    entry = found[0]
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    if "-o" in args:
        at = args.index("-o")
        del args[at:at + 2]
    args = ["clang++-14"] + ["-M" if a == "-c" else a for a in args[1:]] + ["-w"]
    print("\t".join([source, entry["directory"], shlex.join(args)]))
EOF

check_one() {
    local source=$1 directory=$2 list=$3 key="" deps sums
    local -a files
    # The key covers the text of every file read, comments and unused macros included: a NOLINT
    # removed or a macro renamed counts as a change. A name the list cannot spell plainly (a
    # space in it) leaves the source without a key.
    if [ -n "$list" ] && deps=$(cd "$directory" && eval "$list" 2>/dev/null) &&
        ! grep -qF '\ ' <<<"$deps"; then
        mapfile -t files < <(sed -e '1s/^[^:]*://' -e 's/\\$//' <<<"$deps" | tr -s ' \t' '\n\n' |
            sed '/^$/d')
        if sums=$(cd "$directory" && sha256sum -- "${files[@]}"); then
            key=$(printf '%s\n' "$TIDY_SALT" "$list" "$sums" | sha256sum | cut -c1-64)
        fi
    fi
    if [ -n "$key" ] && [ -e "$TIDY_CACHE/$key" ]; then
        touch "$TIDY_CACHE/$key"
        return 0
    fi
    local -a options=()
    [ -n "$TIDY_OPTIONS" ] && mapfile -t options <<<"$TIDY_OPTIONS"
    local output status=0
    output=$(clang-tidy-14 -p build --quiet "${options[@]}" "$source" 2>&1) || status=$?
    # A clean run prints at most the count of warnings in code outside the filter.
    if [ "$status" -eq 0 ] && ! grep -qE '(warning|error):' <<<"$output"; then
        [ -n "$key" ] && : >"$TIDY_CACHE/$key"
        return 0
    fi
    printf '%s\n' "$output"
    return 1
}
export -f check_one

# Records unused for a month belong to sources long changed.
find "$TIDY_CACHE" -maxdepth 1 -type f -mtime +30 -delete

status=0
tr '\t' '\0' <"$commands" | tr '\n' '\0' |
    xargs -0 -n 3 -P "$(nproc)" bash -c 'check_one "$@"' _ || status=$?
exit $status
