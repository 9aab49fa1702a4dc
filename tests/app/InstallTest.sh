#!/usr/bin/env bash
# The program as a Linux user installs it: `cmake --install` into a prefix and into a
# DESTDIR, the installed program started from another folder with a clean environment, the
# desktop entry and the AppStream metadata checked by Debian's validators, the manual page
# and the completion, the documents typed by the MIME database, the uninstall, and the
# Debian package built, listed, unpacked, run and checked by lintian.
#   InstallTest.sh BUILD_DIR SOURCE_DIR VERSION DOCUMENT_ID CPACK
set -euo pipefail
build=$1 source=$2 version=$3 mark=$4 cpack=$5
mime=application/x-baseinfo-document

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# A check that misses its tool fails, naming the tool.
for tool in desktop-file-validate appstreamcli lintian dpkg-deb update-mime-database \
    update-desktop-database xdg-mime gio man readelf; do
    command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/install-deps.sh test installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

# The application id's four letters as the bytes at offset 68 of the header.
mark_bytes=$(printf %s "$mark" | od -A n -t x1 | tr -d ' \n')
header_mark() { od -A n -t x1 -j 68 -N 4 "$1" | tr -d ' \n'; }

# Runs the installed program from another folder with an empty environment: nothing of this
# build's (no PATH, no HOME, no library path) helps it find its parts. Only a sanitizer
# build's own settings go with it (they say what the sanitizers report, nothing else).
run_clean() {
    local folder=$1
    shift
    local keep=()
    for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
        [ -n "${!name:-}" ] && keep+=("$name=${!name}")
    done
    (cd "$folder" && env -i "${keep[@]}" "$@")
}

# What an installed copy must do wherever it lives: tell its version, load its plug-in and
# libraries, read its sample installation, make and type a document.
check_installed() {
    local host=$1 samples=$2 where=$3
    mkdir -p "$where"
    local out
    out=$(run_clean "$where" "$host" --version) || fail "$host --version failed"
    [ "$(head -1 <<<"$out")" = "baseinfo-host $version" ] || fail "--version printed: $out"
    out=$(run_clean "$where" "$host" info) || fail "$host info failed: $out"
    grep -qx "id: 110" <<<"$out" || fail "info printed: $out"
    grep -qx "interface version: [0-9]*" <<<"$out" || fail "info names no interface version: $out"
    run_clean "$where" "$host" new "$samples/Sample.json" made.db >/dev/null ||
        fail "$host new failed"
    [ "$(header_mark "$where/made.db")" = "$mark_bytes" ] ||
        fail "the document made by new lacks the application id $mark"
    # The template, the wizard's answers and the export library come from the installation.
    out=$(run_clean "$where" "$host" get made.db YSMC) || fail "get failed"
    [ -n "$out" ] || fail "the new document has no project name"
    run_clean "$where" "$host" export made.db made.xls >/dev/null || fail "export failed"
    cp "$samples/Sample.db" "$samples/SampleGroup.db" "$where/"
    run_clean "$where" "$host" check Sample.db >/dev/null || fail "check of the sample failed"
}

# --- Into a prefix.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install --prefix failed"
cp "$build/install_manifest.txt" "$work/prefix-manifest.txt"
for file in bin/baseinfo-host libexec/baseinfo-host/baseinfo-host \
    libexec/baseinfo-host/libBaseInfo.so libexec/baseinfo-host/ExportExcel.Dll \
    libexec/baseinfo-host/TollChargeEditor.dll libexec/baseinfo-host/ModIndex.INI \
    libexec/baseinfo-host/Conf/BaseInfo/Info.Data share/baseinfo-host/Samples/Sample.db \
    share/applications/baseinfo-host.desktop share/icons/hicolor/scalable/apps/baseinfo-host.svg \
    share/mime/packages/baseinfo-host.xml share/metainfo/org.baseinfo.host.metainfo.xml \
    share/man/man1/baseinfo-host.1.gz share/bash-completion/completions/baseinfo-host \
    share/doc/baseinfo-host/copyright share/doc/baseinfo-host/changelog.gz; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
done
# Nothing installed looks into the build tree.
while read -r elf; do
    paths=$(readelf -d "$elf" | grep -E 'RUNPATH|RPATH' || true)
    [ -z "$paths" ] || grep -q '\[\$ORIGIN\]$' <<<"$paths" || fail "$elf searches $paths"
done < <(find "$prefix/libexec" -type f \( -name '*.so' -o -name '*.Dll' -o -name '*.dll' -o -name baseinfo-host \))
check_installed "$prefix/bin/baseinfo-host" "$prefix/share/baseinfo-host/Samples" "$work/elsewhere"

# --- Into a DESTDIR, as a package build does.
DESTDIR=$work/stage cmake --install "$build" --prefix /usr >/dev/null ||
    fail "cmake --install with DESTDIR failed"
[ -L "$work/stage/usr/bin/baseinfo-host" ] || fail "DESTDIR: no usr/bin/baseinfo-host"
[ "$(readlink "$work/stage/usr/bin/baseinfo-host")" = ../libexec/baseinfo-host/baseinfo-host ] ||
    fail "DESTDIR: usr/bin/baseinfo-host does not link to the program beside its plug-in"
check_installed "$work/stage/usr/bin/baseinfo-host" "$work/stage/usr/share/baseinfo-host/Samples" \
    "$work/elsewhere2"

# --- The desktop entry, the metainfo, the manual page and the completion.
entry=$prefix/share/applications/baseinfo-host.desktop
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Exec=baseinfo-host desktop %f' "$entry" || fail "the entry's Exec: $(grep ^Exec "$entry")"
grep -qx "MimeType=$mime;" "$entry" || fail "the entry claims: $(grep ^MimeType "$entry")"
out=$(appstreamcli validate --no-net "$prefix/share/metainfo/org.baseinfo.host.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"
out=$(man --warnings -l "$prefix/share/man/man1/baseinfo-host.1.gz" 2>&1 >"$work/man.txt") ||
    fail "man: $out"
[ -z "$out" ] || fail "the manual page has faults: $out"
for command in "template apply" "description get" "desktop" "--version" "EXIT STATUS"; do
    grep -q -- "$command" "$work/man.txt" || fail "the manual page lacks $command"
done
mkdir -p "$work/docs/sub"
touch "$work/docs/a.db" "$work/docs/b.json" "$work/docs/c.txt"
complete_words() {
    (cd "$work/docs" && bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _baseinfo_host; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' \
        _ "$prefix/share/bash-completion/completions/baseinfo-host" baseinfo-host "$@")
}
[ "$(complete_words te)" = "template " ] || fail "completion of te: $(complete_words te)"
[ "$(complete_words template "")" = "apply save " ] || fail "completion: $(complete_words template "")"
[ "$(complete_words get "")" = "a.db sub " ] || fail "document names: $(complete_words get "")"
[ "$(complete_words new "")" = "b.json sub " ] || fail "descriptions: $(complete_words new "")"
[ "$(complete_words list a.db --)" = "--csv --help --json --trace " ] ||
    fail "options of list: $(complete_words list a.db --)"

# --- The MIME database types a document by its application id, and the entry opens it.
xdg=$work/xdg
mkdir -p "$xdg/mime/packages" "$xdg/applications"
cp "$prefix/share/mime/packages/baseinfo-host.xml" "$xdg/mime/packages/"
cp "$entry" "$xdg/applications/"
out=$(update-mime-database "$xdg/mime" 2>&1) || fail "update-mime-database refused the type: $out"
out=$(update-desktop-database "$xdg/applications" 2>&1) || fail "update-desktop-database: $out"
typed() {
    XDG_DATA_HOME=$xdg XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$1"
}
[ "$(typed "$work/elsewhere/made.db")" = "$mime" ] ||
    fail "xdg-mime types a document as $(typed "$work/elsewhere/made.db")"
cp "$work/elsewhere/made.db" "$work/other.db"
printf '\0\0\0\0' | dd of="$work/other.db" bs=1 seek=68 conv=notrunc status=none
[ "$(typed "$work/other.db")" = application/vnd.sqlite3 ] ||
    fail "another SQLite file is typed as $(typed "$work/other.db")"
# GLib offers an entry only when its program is on the PATH, as it is in an installed system.
apps=$(PATH=$prefix/bin:$PATH XDG_DATA_HOME=$xdg XDG_DATA_DIRS=/usr/share gio mime "$mime")
grep -q baseinfo-host.desktop <<<"$apps" || fail "no application opens $mime: $apps"

# --- Uninstalling removes every file the install put down.
cmake -DMANIFEST="$work/prefix-manifest.txt" -P "$source/cmake/Uninstall.cmake" >/dev/null ||
    fail "uninstall failed"
# The desktop's caches stay, as for any folder of entries and types.
left=$(cd "$prefix" && find . -path ./share/mime -prune -o -name mimeinfo.cache -o \( -type f -o -type l \) -print)
[ -z "$left" ] || fail "uninstall left: $left"
[ ! -e "$prefix/libexec/baseinfo-host" ] || fail "uninstall left libexec/baseinfo-host"

# --- The Debian package.
(cd "$work" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null) ||
    fail "cpack -G DEB failed"
deb=$(ls "$work"/package/baseinfo-host_"$version"_*.deb)
info=$(dpkg-deb -I "$deb")
depends=$(grep '^ Depends:' <<<"$info") || fail "the package has no Depends"
for package in libqt6widgets6 libpq5 libsqlite3-0 fonts-wqy-zenhei qt6-translations-l10n; do
    grep -q "$package" <<<"$depends" || fail "the package does not depend on $package: $depends"
done
recommends=$(grep '^ Recommends:' <<<"$info") || fail "the package recommends nothing"
for package in libreoffice-writer postgresql-client; do
    grep -q "$package" <<<"$recommends" || fail "the package does not recommend $package"
done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/baseinfo-host ./usr/libexec/baseinfo-host/libBaseInfo.so \
    ./usr/share/doc/baseinfo-host/copyright ./usr/share/doc/baseinfo-host/changelog.gz \
    ./usr/share/man/man1/baseinfo-host.1.gz ./usr/share/mime/packages/baseinfo-host.xml; do
    grep -q " $file\( \|$\)" <<<"$contents" || fail "the package lacks $file"
done
dpkg-deb -x "$deb" "$work/root"
for elf in "$work"/root/usr/libexec/baseinfo-host/baseinfo-host "$work"/root/usr/libexec/baseinfo-host/*.so; do
    ! readelf -S "$elf" | grep -q '\.symtab\|\.debug_' || fail "not stripped: $elf"
done
check_installed "$work/root/usr/bin/baseinfo-host" "$work/root/usr/share/baseinfo-host/Samples" \
    "$work/elsewhere3"
# lintian refuses to check as root only with a warning; its errors fail the test.
out=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian: $out"
echo "installed, ran, validated, typed, uninstalled and packaged: $(basename "$deb")"
