#!/usr/bin/env bash
# Installs what is missing, builds, and shows the birthday list of the
# bundled sample database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
build/bin/ovdb list build/sample/sample.ov
