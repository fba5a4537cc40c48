#!/usr/bin/env bash
# Draws the includes between the program's folders against its layers:
#   app -> windows -> logic -> platform
# with kernel/ and bitmap/ as the logic every subsystem shares, below the subsystems' own, and
# platform/posix/ (the seam's implementation) reached by app/ alone. A subsystem's windows are
# the files the build lists for zepa_ui; the rest of it is logic.
#
# Prints one line per arrow: where it starts, where it points, how many includes stand behind
# it and which way it goes ("down", or "across" for two windows or two logic files of different
# subsystems), then the folders in an order that every arrow follows. Exits 1 when an arrow
# points up, when the folders' arrows run in a loop, or when anything but app/ includes the
# POSIX implementation.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every folder of the program's own sources; the tests, benchmarks, fuzz targets and the
# stand-in VUNO are programs of their own.
folders=$(git ls-files -- '*/*.cpp' '*/*.h' | cut -d/ -f1 | sort -u |
    grep -vxE 'tests|bench|fuzz|vuno' | paste -sd '|')

# "folder/Name" of every window source, as the build lists it.
windows=$(awk '/target_sources\(zepa_ui/ { on = 1; next }
               on && /\)/ { on = 0 }
               on { sub(/CMakeLists.txt$/, "", FILENAME); sub(/\.cpp$/, "", $1); print FILENAME $1 }' \
    shell/CMakeLists.txt roster/CMakeLists.txt capture/CMakeLists.txt \
    navigation/CMakeLists.txt launcher/CMakeLists.txt)

edges=$(git ls-files -- '*.cpp' '*.h' | grep -E "^($folders)/" |
    xargs grep -HoE "^#include \"($folders)/[^\"]+\"" |
    sed -E 's/:#include "/ /; s/"$//')

report=$(awk -v windows="$windows" '
    BEGIN {
        n = split(windows, list, "\n")
        for (i = 1; i <= n; ++i) window[list[i]] = 1
        rank["app"] = 6; rank["windows"] = 5; rank["logic"] = 4
        rank["kernel"] = 3; rank["bitmap"] = 3; rank["platform/posix"] = 2; rank["platform"] = 1
    }
    function node(path,    parts, base) {
        split(path, parts, "/")
        if (parts[1] == "platform") return parts[2] == "posix" ? "platform/posix" : "platform"
        if (parts[1] == "app" || parts[1] == "kernel" || parts[1] == "bitmap") return parts[1]
        base = path
        sub(/\.(h|cpp)$/, "", base)
        return parts[1] (base in window ? " windows" : " logic")
    }
    function layer(n) { return n ~ / windows$/ ? "windows" : n ~ / logic$/ ? "logic" : n }
    {
        from = node($1); to = node($2)
        if (from == to) next
        count[from " -> " to]++
        if (to == "platform/posix" && from != "app") wrong[from " -> " to] = "past the seam"
        else if (rank[layer(from)] < rank[layer(to)]) wrong[from " -> " to] = "UP"
    }
    END {
        for (arrow in count) {
            split(arrow, ends, " -> ")
            way = arrow in wrong ? wrong[arrow] : \
                  rank[layer(ends[1])] == rank[layer(ends[2])] ? "across" : "down"
            printf "%-22s -> %-22s %3d  %s\n", ends[1], ends[2], count[arrow], way
        }
    }' <<<"$edges" | sort)

echo "$report"
echo
echo "folders, each above the ones it includes:"
folder_edges=$(awk '{ split($1, a, "/"); split($2, b, "/"); if (a[1] != b[1]) print a[1], b[1] }' \
    <<<"$edges" | sort -u)
if ! order=$(tsort <<<"$folder_edges" 2>&1); then
    echo "$order"
    echo "the folders' includes run in a loop" >&2
    exit 1
fi
echo "$order" | paste -sd ' ' | sed 's/ / > /g'
if grep -qE ' (UP|past the seam)$' <<<"$report"; then
    echo "an include points up or past the seam" >&2
    exit 1
fi
