#!/usr/bin/env bash
# Installs the Debian packages that building and running the suite need,
# when they are missing; with --test also those that only the tests need
# (scripts/test.sh and scripts/fuzz.sh ask for them, scripts/run.sh does not).
# Uses sudo when not run as root.
#
#   scripts/deps.sh [--test]
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config git
  qt6-base-dev libsdl2-dev libsdl2-mixer-dev
  libical-dev  # ovdb writes and checks iCalendar files with libical
  libcurl4-openssl-dev libxml2-dev  # ovdb sync talks to CardDAV servers through libcurl and libxml2
  libasound2-dev  # the sound module keeps the ALSA library's complaints off the terminal
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev  # the notifier's end-to-end test and start-up benchmark talk to the X display
  # the Debian package (scripts/package.sh): cpack computes its dependencies
  # with dpkg-shlibdeps and finds the programs and libraries to strip with file
  dpkg-dev file
  # run: windows on Wayland desktops without an X server
  qt6-wayland
  # run: libical, which ovdb loads when it writes a calendar
  libical3
  # run: the fonts that dialog geometry is measured with
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2
  # desktop entries, file types and the desktop folder
  desktop-file-utils shared-mime-info xdg-user-dirs xdg-utils
  libglib2.0-bin  # gio: trusts desktop entries; the tests run entries through it
  # a terminal for command sessions
  xterm
  # a virtual display, for machines without one (run.sh tells how to use it)
  xvfb xauth
)

# Only for the tests. Add test-only packages here, one group a line. Never
# for running: installing pipewire-pulse on a desktop can replace the
# PulseAudio server that the desktop runs.
test_packages=(
  # window driving, screenshots, clock
  xdotool imagemagick faketime clang-format
  # a system tray host and a window manager on the tests' own X displays
  trayer openbox
  # the definitions of the locales that the tests make with localedef
  locales
  # fuzzing (fuzz/): clang, and its sanitizer and libFuzzer runtimes, which
  # clang only recommends
  clang libclang-rt-14-dev
  # a sound server of the tests' own (PipeWire with its PulseAudio layer and
  # WirePlumber, on a session bus of its own) and its recorder, parec
  pipewire pipewire-pulse wireplumber dbus-daemon pulseaudio-utils
  # notification servers of the tests' own on their session bus, and the
  # bus's tools that read back what went to them (dbus-monitor, dbus-send)
  dunst notification-daemon dbus-bin
  # sound files of every format the notifier plays, written by sox
  sox libsox-fmt-base libsox-fmt-mp3
  # man --warnings, which checks the manual pages
  man-db groff-base
  # the package tests' checks of the Debian package
  lintian
  # desktops for the windows: the accessibility bus and a screen reader's
  # view of it (pyatspi), GTK's platform theme (dark themes, font sizes)
  at-spi2-core python3-pyatspi qt6-gtk-platformtheme
  # calendar programs that the calendar export is imported into
  khal calcurse
  # ovdb sync's CardDAV server, Radicale, which the tests start themselves
  # (python3-radicale: the server without the radicale package's system
  # service), with a certificate made by openssl; systemd-analyze, which
  # checks sync's timer units; curl, which the sync benchmark measures against
  python3-radicale openssl systemd curl
)

case "${1:-}" in
  "") ;;
  --test) packages+=("${test_packages[@]}") ;;
  *) echo "usage: scripts/deps.sh [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
# Another apt or dpkg run on the machine holds its lock for a while: wait
# for it rather than fail.
lock_wait=(-o DPkg::Lock::Timeout=900)
$sudo apt-get "${lock_wait[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
