#!/usr/bin/env bash
# Lays out ZEPA as a folder a school copies to its PCs, a stick or a DVD: the program with its
# own Qt, browser engine, Japanese font and Qt translations, beside the demo material and the
# stand-in VUNO. Nothing needs to be installed on the PC beyond what a Debian 12 (or later)
# desktop has: glibc, libstdc++, the GL stack, X11's core libraries, fontconfig and freetype.
# The program file is a small starter that needs only the C library: on a PC that lacks one of
# these it names what is missing in a window, then the program proper (runtime/lib) is loaded.
#   bash scripts/make-bundle.sh                 dist/ZEPA/ and dist/ZEPA.tar.zst
#   bash scripts/make-bundle.sh --image         and dist/ZEPA.iso (ISO 9660, Rock Ridge, zisofs)
#   bash scripts/make-bundle.sh --out DIR       into DIR instead of dist/
#   bash scripts/make-bundle.sh --no-archive    only the folder (and the image when asked)
#   bash scripts/make-bundle.sh --build DIR     from the build in DIR instead of build/
# Needs the Release build (bash scripts/build.sh) and patchelf, icupkg, xorriso, zstd and cmark-gfm
# (scripts/install-deps.sh installs them).
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."

image=false
archive=true
out=dist
build=build
while [ $# -gt 0 ]; do
    case "$1" in
    --image) image=true ;;
    --no-archive) archive=false ;;
    --out)
        out=$(cd "$caller" && realpath -m "$2")
        shift
        ;;
    --build)
        build=$(cd "$caller" && realpath -m "$2")
        shift
        ;;
    *)
        echo "usage: $0 [--image] [--no-archive] [--out DIR] [--build DIR]" >&2
        exit 2
        ;;
    esac
    shift
done

build=$(cd "$build" && pwd)
for program in "$build/bin/zepa" "$build/bin/libzepa-program.so" "$build/bin/vuno"; do
    if [ ! -x "$program" ]; then
        echo "$program is missing: build first with bash scripts/build.sh" >&2
        exit 1
    fi
done
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
    echo "$build is not a Release build: bash scripts/build.sh makes one" >&2
    exit 1
fi

multiarch=$(gcc -print-multiarch)
qt_libs=/usr/lib/$multiarch
qt_plugins=/usr/lib/$multiarch/qt6/plugins
qt_libexec=/usr/lib/qt6/libexec
qt_data=/usr/share/qt6
cjk_font=/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc

mkdir -p "$out"
out=$(cd "$out" && pwd)
dest=$out/ZEPA
runtime=$dest/runtime
rm -rf "$dest"
mkdir -p "$runtime"/{lib,plugins,libexec,resources,translations,fonts} "$dest/VUNO"

# What every PC has, or must take from its own system: the C and C++ runtimes, the GL stack
# (it belongs to the PC's graphics driver), X11's core libraries with the X extensions the GL
# stack itself needs (the rarer ones, such as X-Resource and XKB, come along), fontconfig and
# freetype (their configuration and caches are the PC's), and Debian's base libraries.
# glvnd's libOpenGL.so.0 comes along: only a dispatcher into the PC's own driver, it lies in a
# package (libopengl0) that GNOME and Xfce desktops often lack.
excluded='^(ld-linux-x86-64\.so|libc\.so|libm\.so|libpthread\.so|libdl\.so|librt\.so|libresolv\.so'
excluded+='|libutil\.so|libanl\.so|libcrypt\.so|libstdc\+\+\.so|libgcc_s\.so'
excluded+='|libGL\.so|libEGL\.so|libGLX\.so|libGLdispatch\.so|libglapi\.so|libgbm\.so'
excluded+='|libdrm\.so|libdrm_[a-z0-9]+\.so'
excluded+='|libX11\.so|libX11-xcb\.so|libXau\.so|libXdmcp\.so|libXext\.so'
excluded+='|libxcb\.so|libxcb-(dri2|dri3|glx|present|randr|render|shape|shm|sync|xfixes)\.so'
excluded+='|libfontconfig\.so|libfreetype\.so|libexpat\.so'
excluded+='|libz\.so|libzstd\.so|liblzma\.so|liblz4\.so|libsystemd\.so|libudev\.so|libcap\.so'
excluded+='|libgcrypt\.so|libgpg-error\.so'
# Three more that every Debian (12 or later) desktop has: PCRE2, which grep needs, OpenSSL 3,
# which systemd needs before it is even unpacked, and GLib, on which every desktop's programs
# stand (GTK's and KDE's alike, and the window managers'). Qt's TLS backend opens the PC's
# OpenSSL by name, so its security updates reach ZEPA's downloads too.
excluded+='|libpcre2-8\.so|libssl\.so|libcrypto\.so|libglib-2\.0\.so)'

# ICU's data without what only other languages use: the formats, the names of languages,
# regions, currencies, units and time zones, number spellings and collation of every locale
# but Japanese and English (more than half of it). The character sets of the web (Shift_JIS
# pages), break rules, dictionaries and normalisation stay whole. The library is the data and
# one symbol, so it is written again around the trimmed data.
trim_icu_data() { # library, target
    local work name package
    work=$(mktemp -d)
    name=$(nm -D --defined-only "$1" | awk '/ icudt[0-9]+_dat$/ {print $3}')
    # icupkg takes the package's name from the file's: icudt72l for icudt72_dat.
    package=${name%_dat}l
    mkdir "$work/full" "$work/trimmed"
    objcopy -O binary --only-section=.rodata "$1" "$work/full/$package.dat"
    icupkg -l "$work/full/$package.dat" >"$work/items"
    grep -E '^((coll|zone|unit|curr|lang|region|rbnf)/)?[a-z]{2,3}(_[A-Za-z0-9]*)*\.res$' \
        "$work/items" |
        grep -vE '(^|/)(root|pool|ja|ja_[A-Za-z0-9_]+|en|en_[A-Za-z0-9_]+)\.res$' >"$work/drop.txt"
    # Character sets no browser offers (X11's compound text, the Chinese ISO 2022 and EUC-TW
    # sets, the double-byte EBCDIC of mainframes) and the characters' names.
    grep -E '^(icu-internal-compound-.*|euc-tw-.*|cns-11643-.*|iso-ir-165|ibm-(930|933|935|937|939|964|1364|1371|1388|1390|1399|16684)_.*)\.cnv$|^unames\.icu$' \
        "$work/items" >>"$work/drop.txt"
    icupkg -r "$work/drop.txt" "$work/full/$package.dat" "$work/trimmed/$package.dat"
    cat >"$work/data.S" <<EOS
.section .rodata
.globl $name
.type $name, @object
.balign 16
$name:
.incbin "$work/trimmed/$package.dat"
.size $name, . - $name
.section .note.GNU-stack, "", @progbits
EOS
    gcc -shared -nostdlib -Wl,-soname,"$(basename "$2")" -o "$2" "$work/data.S"
    rm -rf "$work"
}

# The plugins ZEPA and VUNO load: the X11 platform and its GL glue, the picture formats the
# pages and the board use, the input methods (Japanese is typed through one), and TLS for
# downloads from https addresses.
plugins=(
    platforms/libqxcb.so
    xcbglintegrations/libqxcb-glx-integration.so
    xcbglintegrations/libqxcb-egl-integration.so
    imageformats/libqgif.so imageformats/libqico.so imageformats/libqjpeg.so
    imageformats/libqsvg.so
    iconengines/libqsvgicon.so
    platforminputcontexts/libcomposeplatforminputcontextplugin.so
    platforminputcontexts/libibusplatforminputcontextplugin.so
    tls/libqopensslbackend.so tls/libqcertonlybackend.so
)

# Walks the libraries each file needs, by soname, stopping at the excluded ones; each
# library found is listed once as "soname path".
declare -A found=() pcs_own=()
queue=("$build/bin/zepa" "$build/bin/libzepa-program.so" "$build/bin/vuno"
    "$qt_libexec/QtWebEngineProcess")
for plugin in "${plugins[@]}"; do queue+=("$qt_plugins/$plugin"); done
# Opened by name at run time, so no file names them as needed: NSS's soft token, its database
# and root certificates by libnss3, from libnss3's own folder.
for name in libsoftokn3.so libfreeblpriv3.so libnssckbi.so libnssdbm3.so; do
    queue+=("$qt_libs/$name")
    found[$name]=$qt_libs/$name
done
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    declare -A where=()
    while read -r name arrow path _; do
        [ "$arrow" = "=>" ] && [[ $path == /* ]] && where[$name]=$path
    done < <(ldd "$file")
    for name in $(patchelf --print-needed "$file"); do
        if [[ $name =~ $excluded ]]; then
            [ -n "${where[$name]:-}" ] && pcs_own[$name]=${where[$name]}
            continue
        fi
        [ -n "${found[$name]:-}" ] && continue
        if [ -z "${where[$name]:-}" ]; then
            echo "$file needs $name, which this system does not have" >&2
            exit 1
        fi
        found[$name]=${where[$name]}
        queue+=("${where[$name]}")
    done
    unset where
done
# What the PC's own libraries need in turn is the PC's too: their packages bring it along, in
# the versions that match (freetype's PNG and Brotli, libXdmcp's libbsd).
for path in "${pcs_own[@]}"; do
    while read -r name arrow _; do
        [ "$arrow" = "=>" ] && unset "found[$name]"
    done < <(ldd "$path")
done

# Copies with the links resolved, under the name the loader asks for: FAT and plain ISO 9660
# hold no symbolic links. Only the three program files name the library folder, as an RPATH
# (not LD_LIBRARY_PATH, which every program that ZEPA starts would inherit, nor RUNPATH, which
# serves only the file's own needs): the loader looks there for every library that the
# program's libraries and plugins need in turn, and for the program library the starter opens.
# The libraries stay as they are: a path written into each of them made patchelf copy its
# string tables, 5 MB in all.
copy() { # source, target
    cp -L "$1" "$2"
    chmod u+w "$2"
}
program() { # source, target, rpath
    copy "$1" "$2"
    patchelf --force-rpath --set-rpath "$3" "$2"
}
for name in "${!found[@]}"; do
    if [[ $name == libicudata.so.* ]]; then
        trim_icu_data "${found[$name]}" "$runtime/lib/$name"
        continue
    fi
    copy "${found[$name]}" "$runtime/lib/$name"
done
for plugin in "${plugins[@]}"; do
    mkdir -p "$runtime/plugins/$(dirname "$plugin")"
    copy "$qt_plugins/$plugin" "$runtime/plugins/$plugin"
done
program "$qt_libexec/QtWebEngineProcess" "$runtime/libexec/QtWebEngineProcess" '$ORIGIN/../lib'
# The build's own path must not lead the program library to the build's files.
copy "$build/bin/libzepa-program.so" "$runtime/lib/libzepa-program.so"
patchelf --remove-rpath "$runtime/lib/libzepa-program.so"
strip --strip-unneeded "$runtime/lib/libzepa-program.so"
program "$build/bin/zepa" "$dest/zepa" '$ORIGIN/runtime/lib'
# VUNO lies one level deeper, and two after a desktop export (the sub-folder layout).
program "$build/bin/vuno" "$dest/VUNO/vuno.exe" '$ORIGIN/../runtime/lib:$ORIGIN/../../runtime/lib'

# The browser's helper reads a qt.conf of its own beside it; without it the page never loads.
printf '[Paths]\nPrefix=runtime\n' >"$dest/qt.conf"
printf '[Paths]\nPrefix=..\n' >"$runtime/libexec/qt.conf"

# The browser engine's resources without the developer tools, and only the Japanese and
# English page locales.
for pak in "$qt_data"/resources/*.pak; do
    case "$(basename "$pak")" in *devtools*) continue ;; esac
    cp -L "$pak" "$runtime/resources/"
done
mkdir -p "$runtime/translations/qtwebengine_locales"
for locale in ja en-US; do
    cp -L "$qt_data/translations/qtwebengine_locales/$locale.pak" \
        "$runtime/translations/qtwebengine_locales/"
done
# Qt's own Japanese texts (dialog buttons and the like): qt_ja.qm loads the two others.
for qm in qt_ja.qm qtbase_ja.qm qtmultimedia_ja.qm; do
    cp -L "$qt_data/translations/$qm" "$runtime/translations/"
done

# A Japanese font, for PCs that have none: without it every character of the material is a
# box. The program points fontconfig at this folder's fonts.conf before Qt starts. It is the
# Japanese face of Noto Sans CJK cut down to the characters of Windows' Japanese code page
# (every kana, the JIS X 0208 kanji and their NEC and IBM extensions, Latin, symbols): under
# 5 MB instead of the 19 MB collection of four scripts.
/usr/bin/python3 - "$cjk_font" "$runtime/fonts/NotoSansCJKjp-Regular.otf" <<'EOF'
import sys
from fontTools import subset

characters = []
for code in range(0x20, 0x10000):
    try:
        chr(code).encode("cp932")
        characters.append(code)
    except UnicodeEncodeError:
        pass
options = subset.Options()
options.font_number = 0  # the collection's Japanese face
options.layout_features = ["*"]  # vertical forms, proportional kana and the rest
options.hinting = False  # stem hints do little for CJK on screen; 0.8 MB less
font = subset.load_font(sys.argv[1], options)
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=characters)
subsetter.subset(font)
subset.save_font(font, sys.argv[2], options)
EOF
cat >"$runtime/fonts/fonts.conf" <<'EOF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<!-- The PC's own configuration and fonts, and the font that ZEPA brings. -->
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir prefix="relative">.</dir>
</fontconfig>
EOF

# The demo material and VUNO's folder, as scripts/layout-demo.sh lays them out.
cp -r demo/. "$dest/"

# The teachers' guide travels with the program: as written, and as a page any browser opens,
# where the check's report links point. The guide's own anchors are raw HTML, hence --unsafe;
# the text is ours.
mkdir -p "$dest/docs"
cp docs/guide-ja.md "$dest/docs/"
{
    cat <<'EOF'
<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<title>ZEPA 先生のための手引き</title>
<style>
body { font-family: "Noto Sans CJK JP", "Noto Sans JP", sans-serif; margin: 24px auto;
       max-width: 60em; padding: 0 16px; color: #222; background: #fff; line-height: 1.6; }
table { border-collapse: collapse; } th, td { border: 1px solid #ccc; padding: 4px 8px; }
pre { background: #f4f4f4; padding: 8px; overflow-x: auto; } code { background: #f4f4f4; }
</style>
</head>
<body>
EOF
    cmark-gfm --unsafe --extension table --extension autolink docs/guide-ja.md
    printf '</body>\n</html>\n'
} >"$dest/docs/guide-ja.html"

find "$dest" -type d -exec chmod 755 {} +
find "$dest" -type f -exec chmod a+r,go-w {} +

size() { du -sh --apparent-size "$1" | cut -f1; }
echo "folder  $dest: $(size "$dest") ($(size "$runtime") runtime, $(find "$runtime" -type f | wc -l) files)"

if $image; then
    bash scripts/make-image.sh "$dest" "$out/ZEPA.iso"
    echo "image   $out/ZEPA.iso: $(size "$out/ZEPA.iso")"
fi
if $archive; then
    tar -C "$out" -cf - ZEPA | zstd -q -T0 -10 -f -o "$out/ZEPA.tar.zst"
    echo "archive $out/ZEPA.tar.zst: $(size "$out/ZEPA.tar.zst")"
fi
