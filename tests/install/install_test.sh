#!/bin/bash
# Installs the build into a scratch prefix and runs both programs from there
# with a program folder they cannot write to, then checks where the settings
# went. Then builds the Debian package, unpacks it into a scratch root and
# runs the converter from there.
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
         share/icons/hicolor/scalable/apps/vocalith.svg share/mime/packages/vocalith.xml; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
grep -q '^Exec=vocalith %f$' "$prefix/share/applications/vocalith.desktop" || fail "desktop entry: Exec"
grep -q '^MimeType=application/x-fs1r-sysex;$' "$prefix/share/applications/vocalith.desktop" || fail "desktop entry: MimeType"
grep -q 'glob pattern="\*.syx"' "$prefix/share/mime/packages/vocalith.xml" || fail "mime type: .syx"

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
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/deb/*.deb)
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "package depends on no Qt: $(dpkg-deb -f "$deb" Depends)"
root=$work/root
dpkg -x "$deb" "$root"
[ -x "$root/usr/bin/vocalith" ] || fail "package holds no editor"
"$root/usr/bin/vocalith-convert" --info "$root/usr/share/vocalith/EMPTY.SYX" >/dev/null || fail "packaged converter"
HOME="$home" "$root/usr/bin/vocalith-convert" "$root/usr/share/vocalith/EMPTY.SYX" "$work/pkg.syx" || fail "packaged converter conversion"
[ -s "$work/pkg.syx" ] || fail "packaged converter wrote nothing"
echo "install and package: ok"
