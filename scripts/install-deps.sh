#!/usr/bin/env bash
# Installs the Debian packages Nibora needs to build and run it (`make run`);
# with --tests also those its tests, benchmarks, sanitizer and fuzz runs and
# package checks need (`make test`). Idempotent: packages that are already
# present are not touched.
set -euo pipefail

PACKAGES=(
    # build
    build-essential cmake make pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev
    # the translations: lupdate and lrelease, and Qt's own for the dialogs
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
    # OpenRaster files are zip archives
    libzip-dev
    # the recovery journal's checksums
    zlib1g-dev
    # PNG encoding with the filter and zlib level chosen for speed
    libpng-dev
    # fontconfig's set-up on a thread of its own at start
    libfontconfig-dev
    # the MyPaint brushes: libmypaint paints them, mypaint-brushes holds them
    libmypaint-dev mypaint-brushes
    # running natively on a Wayland desktop
    qt6-wayland
)

TEST_PACKAGES=(
    # tests that feed input through Qt's window system interface
    qt6-base-private-dev
    # tests, end-to-end tests and screenshots
    xvfb xdotool x11-utils imagemagick fonts-dejavu-core xauth openbox libxcb1-dev
    # the icon's PNG sizes; checks of the installed tree; the Debian package
    librsvg2-bin desktop-file-utils appstream groff-base file dpkg-dev lintian
    # benchmarks
    libbenchmark-dev
    # sanitizers and fuzzing
    clang libclang-rt-14-dev
    # formatting
    clang-format
)

case "${1:-}" in
    --tests) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
    "") ;;
    *)
        echo "usage: $0 [--tests]" >&2
        exit 2
        ;;
esac

if [ ! -r /etc/debian_version ] || ! command -v dpkg-query >/dev/null 2>&1 \
    || ! command -v apt-get >/dev/null 2>&1; then
    echo "install-deps: this script installs Debian packages with apt-get;" >&2
    echo "on another system install these by hand: ${PACKAGES[*]}" >&2
    exit 1
fi

missing=()
for pkg in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
        echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
        exit 1
    }
    SUDO=(sudo)
fi

echo "install-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q >&2
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
