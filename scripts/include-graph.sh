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
# points up, when the folders' arrows run in a loop, when anything but app/ includes the
# POSIX implementation, or when a logic file (a subsystem's logic, kernel/, bitmap/ and the
# seam's interfaces) includes a header of Qt Widgets, Qt WebEngine or a module built on them,
# however it is spelled.
#   scripts/include-graph.sh               the drawing and the checks
#   scripts/include-graph.sh --self-check  plants includes in a copy and expects the verdicts
set -euo pipefail
cd "$(dirname "$0")/.."

# "folder/Name" of every window source, as the build lists it.
window_sources() {
    awk '/target_sources\(zepa_ui/ { on = 1; next }
         on && /\)/ { on = 0 }
         on { sub(/CMakeLists.txt$/, "", FILENAME); sub(/\.cpp$/, "", $1); print FILENAME $1 }' \
        shell/CMakeLists.txt roster/CMakeLists.txt capture/CMakeLists.txt \
        navigation/CMakeLists.txt launcher/CMakeLists.txt
}

if [ "${1:-}" = --self-check ]; then
    copy=$(mktemp -d)
    trap 'rm -rf "$copy"' EXIT
    git ls-files -z -- '*.cpp' '*.h' '*CMakeLists.txt' scripts/include-graph.sh |
        xargs -0 cp --parents -t "$copy"
    logic=$(git ls-files -- 'kernel/*.cpp' | head -1)
    window=$(window_sources | head -1).cpp
    subsystem=$(git ls-files -- "${window%%/*}/*.cpp" | grep -vxFf <(window_sources | sed 's/$/.cpp/') | head -1)
    seam=$(git ls-files -- 'platform/*.h' | grep -v '^platform/posix/' | head -1)
    posix=$(git ls-files -- 'platform/posix/*.cpp' | head -1)
    cd "$copy"
    git init -q && git add -A
    for file in "$logic" "$window" "$subsystem" "$seam" "$posix"; do
        [ -f "$file" ] || { echo "self-check: a kind of file is missing ($file)" >&2; exit 1; }
    done
    bash scripts/include-graph.sh >/dev/null 2>&1 ||
        { echo "self-check: the copy fails before anything is planted" >&2; exit 1; }
    failed=0
    # Each widgets or web engine spelling beside a harmless twin: a Gui header, a name that
    # Qt Widgets only forwards to Qt Gui, and a widgets include where windows and the POSIX
    # implementation may have one.
    while read -r verdict file include; do
        cp "$file" "$file.orig"
        echo "#include $include" >>"$file"
        verdicts=$(bash scripts/include-graph.sh 2>&1) || true
        got=passes
        grep -q 'includes widgets or the web engine' <<<"$verdicts" && got=refused
        mv "$file.orig" "$file"
        if [ "$got" != "$verdict" ]; then
            echo "self-check: $include in $file $got, expected $verdict" >&2
            failed=1
        fi
    done <<LIST
refused $logic <QtWidgets/QLabel>
refused $logic <QLabel>
refused $logic <qlabel.h>
refused $logic <QtWidgets>
refused $logic "QtWebEngineCore/qwebenginepage.h"
refused $logic <QWebEngineView>
refused $logic <QtPrintSupport/QPrinter>
refused $subsystem <QtWidgets/QWidget>
refused $seam <QtWebEngineWidgets/QWebEngineView>
passes $logic <QtGui/QImage>
passes $logic <QAction>
passes $window <QLabel>
passes $posix <QtWidgets/QMessageBox>
LIST
    exit $failed
fi

# Every folder of the program's own sources; the tests, benchmarks, fuzz targets and the
# stand-in VUNO are programs of their own.
folders=$(git ls-files -- '*/*.cpp' '*/*.h' | cut -d/ -f1 | sort -u |
    grep -vxE 'tests|bench|fuzz|vuno' | paste -sd '|')

windows=$(window_sources)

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

# The Qt modules that logic never reads: Widgets, WebEngine and every module linking either,
# each with its header folder, as pkg-config describes this machine's Qt.
qt_headers=$(pkg-config --variable=includedir Qt6Core)
forbidden=()
for module in $(pkg-config --list-all | awk '$1 ~ /^Qt6/ { print $1 }'); do
    pkg-config --libs "$module" | grep -qE -- '-lQt6(Widgets|WebEngine)' || continue
    folder=$(pkg-config --cflags-only-I "$module" | awk '{ sub(/^-I/, "", $1); print $1 }')
    [ -d "$folder" ] && [ "$(dirname "$folder")" = "$qt_headers" ] && forbidden+=("$(basename "$folder")")
done
[ ${#forbidden[@]} -gt 0 ] || { echo "pkg-config knows no Qt Widgets: is qt6-base-dev there?" >&2; exit 1; }
# A bare name (<QLabel>) is theirs when only their folders hold it: Qt Widgets forwards a few
# (<QAction>, <QShortcut>) to Qt Gui, where logic may find them.
others=()
for module in "${forbidden[@]}"; do others+=(-not -path "./$module/*"); done
forbidden_names=$(cd "$qt_headers" && find "${forbidden[@]}" -maxdepth 1 -type f -printf '%f\n' | sort -u)
allowed_names=$(cd "$qt_headers" && find . -mindepth 2 -maxdepth 2 -type f -path './Qt*' "${others[@]}" \
    -printf '%f\n' | sort -u)
forbidden_names=$(comm -23 <(echo "$forbidden_names") <(echo "$allowed_names"))

logic_files=$(git ls-files -- '*.cpp' '*.h' | grep -E "^($folders)/" |
    grep -vE '^(app|platform/posix)/' | grep -vxFf <(sed 's/$/.cpp/; p; s/\.cpp$/.h/' <<<"$windows"))
widgets=$(xargs grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' <<<"$logic_files" |
    awk -v modules="${forbidden[*]}" -v names="$forbidden_names" -v own="$(git ls-files)" '
    BEGIN {
        n = split(modules, list, " "); for (i = 1; i <= n; ++i) module[list[i]] = 1
        n = split(names, list, "\n"); for (i = 1; i <= n; ++i) name[list[i]] = 1
        n = split(own, list, "\n"); for (i = 1; i <= n; ++i) tracked[list[i]] = 1
    }
    {
        file = $0; sub(/:.*/, "", file)
        folder = file; sub(/[^\/]*$/, "", folder)
        header = $0; sub(/^[^#]*#[[:space:]]*include[[:space:]]*/, "", header)
        quoted = substr(header, 1, 1) == "\""
        header = substr(header, 2); sub(/[>"].*/, "", header)
        # A quoted name of a file in this tree, from the root or beside the includer, is ours.
        if (quoted && ((header in tracked) || ((folder header) in tracked))) next
        first = header; sub(/\/.*/, "", first)
        if ((header ~ /\// && first in module) || (header !~ /\// && header in name))
            print file ": " (quoted ? "\"" header "\"" : "<" header ">")
    }')

status=0
if grep -qE ' (UP|past the seam)$' <<<"$report"; then
    echo "an include points up or past the seam" >&2
    status=1
fi
if [ -n "$widgets" ]; then
    echo
    echo "logic that includes widgets or the web engine:"
    echo "$widgets"
    echo "a logic file includes widgets or the web engine (${forbidden[*]})" >&2
    status=1
fi
exit $status
