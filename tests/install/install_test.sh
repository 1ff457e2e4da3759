#!/bin/bash
# Installs the build into a scratch prefix and runs both programs from there
# with a program folder they cannot write to, then checks where the settings
# went. Then builds the Debian package, has lintian and appstreamcli check it
# (any error or warning fails), unpacks it into a scratch root and runs the
# converter from there.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/vocalith bin/vocalith-convert share/vocalith/EMPTY.SYX share/vocalith/PRESET.ini \
         share/vocalith/help/index.html share/applications/vocalith.desktop \
         share/icons/hicolor/scalable/apps/vocalith.svg share/mime/packages/vocalith.xml \
         share/metainfo/org.vocalith.Vocalith.metainfo.xml share/doc/vocalith/copyright \
         share/doc/vocalith/changelog.Debian.gz share/doc/vocalith/README.md share/doc/vocalith/docs/converter.md \
         share/man/man1/vocalith.1.gz share/man/man1/vocalith-convert.1.gz; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
grep -q '^Exec=vocalith %f$' "$prefix/share/applications/vocalith.desktop" || fail "desktop entry: Exec"
grep -q '^MimeType=application/x-fs1r-sysex;$' "$prefix/share/applications/vocalith.desktop" || fail "desktop entry: MimeType"
grep -q 'glob pattern="\*.syx"' "$prefix/share/mime/packages/vocalith.xml" || fail "mime type: .syx"

# Both programs answer --version with the package's version, and the manual
# pages hold their options.
version=$(sed -n 's/^project(Vocalith VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
[ -n "$version" ] || fail "no version in CMakeLists.txt"
[ "$("$prefix/bin/vocalith-convert" --version)" = "vocalith-convert $version" ] || fail "vocalith-convert --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/vocalith" --version)" = "vocalith $version" ] || fail "vocalith --version"
zcat "$prefix/share/man/man1/vocalith-convert.1.gz" | grep -q 'fB\\-\\-vocoder' || fail "converter manual page lacks --vocoder"
zcat "$prefix/share/man/man1/vocalith.1.gz" | grep -q 'fB\\-\\-version' || fail "editor manual page lacks --version"

# The desktop's file types: a .syx name, or a dump that starts F0 43 n 5E
# whatever its name, is ours; another maker's system-exclusive file is not.
if command -v update-mime-database >/dev/null && command -v gio >/dev/null; then
    mime=$work/mime
    mkdir -p "$mime/mime/packages"
    cp /usr/share/mime/packages/freedesktop.org.xml "$prefix/share/mime/packages/vocalith.xml" "$mime/mime/packages/"
    update-mime-database "$mime/mime" >/dev/null 2>&1 || fail "update-mime-database refused the mime type"
    printf '\xf0\x43\x00\x5e\x60\x00\x00' >"$work/fseqdump"
    printf '\xf0\x43\x0a\x5e\x60\x00\x00' >"$work/otherdevice"
    printf '\xf0\x41\x10\x42\x12\x00\x00' >"$work/othermaker"
    sniff() { XDG_DATA_HOME="$mime" XDG_DATA_DIRS="$mime" gio info -a standard::content-type "$1" | sed -n 's/.*standard::content-type: //p'; }
    [ "$(sniff "$work/fseqdump")" = application/x-fs1r-sysex ] || fail "an FSeq dump reads as $(sniff "$work/fseqdump")"
    [ "$(sniff "$work/otherdevice")" = application/x-fs1r-sysex ] || fail "device 10's dump reads as $(sniff "$work/otherdevice")"
    [ "$(sniff "$work/othermaker")" != application/x-fs1r-sysex ] || fail "another maker's dump reads as an FSeq"
fi

# The programs run as a user who cannot write the program folder: root can
# write anywhere, so a root test runs them as nobody.
home=$work/home
mkdir -p "$home"
if [ "$(id -u)" = 0 ]; then
    chown -R 65534:65534 "$home"
    as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH="$PATH" HOME="$home" "$@"; }
else
    as_user() { env -i PATH="$PATH" HOME="$home" "$@"; }
fi

# The editor runs under the subshell started for it, or is that process.
stop_editor() {
    pkill -TERM -P "$1" 2>/dev/null || true
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" || true
}

# Starts the editor (offscreen) as the user, waits until it has written its
# settings at start (the settings file changes), checks that it still runs,
# and stops it. Fails when it ends on its own or never writes them.
run_editor() {
    local ini=$config/Vocalith.ini before="" pid status=0
    [ -f "$ini" ] && before=$(stat -c %.9Y "$ini")
    ( as_user env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$home" "$prefix/bin/vocalith" >"$work/gui.log" 2>&1 ) &
    pid=$!
    for _ in $(seq 1200); do   # up to 60 s on a busy machine
        if [ -f "$ini" ] && [ "$(stat -c %.9Y "$ini")" != "$before" ]; then
            kill -0 "$pid" 2>/dev/null || break
            stop_editor "$pid"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        stop_editor "$pid"
        cat "$work/gui.log" >&2
        fail "$1: the editor wrote no settings within a minute"
    fi
    wait "$pid" || status=$?
    cat "$work/gui.log" >&2
    fail "$1: the editor ended with status $status before it was stopped"
}

chmod -R a-w "$prefix"
config=$home/.config/Vocalith

# The converter reads its template and presets from share/vocalith.
as_user "$prefix/bin/vocalith-convert" --info "$prefix/share/vocalith/EMPTY.SYX" >"$work/info.json" || fail "converter --info"
grep -qi '"name"' "$work/info.json" || fail "converter --info printed $(cat "$work/info.json")"
as_user "$prefix/bin/vocalith-convert" "$prefix/share/vocalith/EMPTY.SYX" "$home/out.syx" --name Install || fail "converter"
[ -s "$home/out.syx" ] || fail "converter wrote nothing"
[ -f "$config/PRESET.ini" ] || fail "presets not copied to the user's configuration folder"

# The editor starts (offscreen), writes its settings at start and runs until stopped.
run_editor "first start"
[ -f "$config/Vocalith.ini" ] || fail "settings not in the user's configuration folder"
[ ! -e "$prefix/bin/Vocalith.ini" ] || fail "settings written into the program folder"

# Settings stay in the user's folder once there, even with a writable program folder.
chmod -R u+w "$prefix"
[ "$(id -u)" = 0 ] && chown -R 65534:65534 "$prefix/bin"
run_editor "second start"
[ ! -e "$prefix/bin/Vocalith.ini" ] || fail "settings moved into the program folder"

# The Debian package installs into a scratch root and its converter runs there.
# From a folder that is neither the build nor the source: cpack finds all it
# needs through the configuration's absolute paths.
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/deb/*.deb)
case "$(dpkg-deb -f "$deb" Version)" in
    "$version"-[0-9]*) ;;
    *) fail "package version $(dpkg-deb -f "$deb" Version), program $version" ;;
esac

# What a distribution checks: lintian, pedantic, and the AppStream file.
command -v lintian >/dev/null || fail "lintian is not installed (tools/bootstrap.sh installs it)"
command -v appstreamcli >/dev/null || fail "appstreamcli is not installed (tools/bootstrap.sh installs appstream)"
status=0
lintian --pedantic --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || status=$?
if grep -E '^[EW]: ' "$work/lintian.log" >&2; then
    fail "lintian found errors or warnings"
fi
[ "$status" -le 1 ] || { cat "$work/lintian.log" >&2; fail "lintian ended with status $status"; }
appstreamcli validate --no-net "$prefix/share/metainfo/org.vocalith.Vocalith.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "package depends on no Qt: $(dpkg-deb -f "$deb" Depends)"
root=$work/root
dpkg -x "$deb" "$root"
[ -x "$root/usr/bin/vocalith" ] || fail "package holds no editor"
"$root/usr/bin/vocalith-convert" --info "$root/usr/share/vocalith/EMPTY.SYX" >/dev/null || fail "packaged converter"
HOME="$home" "$root/usr/bin/vocalith-convert" "$root/usr/share/vocalith/EMPTY.SYX" "$work/pkg.syx" || fail "packaged converter conversion"
[ -s "$work/pkg.syx" ] || fail "packaged converter wrote nothing"
echo "install and package: ok"
