#!/usr/bin/env bash
# Installs what is missing, builds what it runs (the programs, tools and
# distribution folder: the target suite; scripts/test.sh builds the tests),
# and starts the birthday notifier OVNotify on the bundled sample database.
# Without a display it shows the sample's birthday list instead and tells
# how to run the notifier on a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh suite

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so OVNotify"
  echo "cannot show its window. The sample database's birthdays, as OVNotify lists them:"
  echo
  build/bin/ovdb list build/sample/sample.ov
  echo
  echo "To run OVNotify on a virtual display:"
  echo "  xvfb-run -a build/bin/OVNotify build/sample/sample.ov"
  exit 0
fi

echo "Starting OVNotify on build/sample/sample.ov (close its window to end it)."
exec build/bin/OVNotify build/sample/sample.ov
