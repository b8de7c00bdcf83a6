#!/usr/bin/env bash
# Builds a target in build/ (programs in build/bin), configuring the folder
# first when it is new: by default everything, tests and benchmarks
# included (scripts/test.sh); "suite" is what a user runs and installs, the
# programs, tools and distribution folder (scripts/run.sh).
#
# On a terminal the build's progress is one line that updates; whatever
# else the build says (warnings, errors) is shown whole. Elsewhere (a log)
# only that is shown. A last line says what was built.
#
#   scripts/build.sh [TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-all}

# A folder configured once is configured again by the build itself when a
# CMakeLists.txt changes.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi

# Lines that only tell the build's progress: "[ 42%] Building ...",
# "[12/160] ...", the makefiles' dependency scans, a new configuration's
# "-- ..." lines.
progress='^(\[ *[0-9]+%\]|\[[0-9]+/[0-9]+\]|Consolidate compiler generated dependencies|-- )'
if [ -t 1 ]; then
  width=$(($(tput cols 2>/dev/null || echo 80) - 1))
  cmake --build build --target "$target" -j "$(nproc)" 2>&1 | while IFS= read -r line; do
    if [[ $line =~ $progress ]]; then
      printf '\r\033[K%s' "${line:0:width}"
    else
      printf '\r\033[K%s\n' "$line"
    fi
  done
  printf '\r\033[K'
else
  cmake --build build --target "$target" -j "$(nproc)" 2>&1 | { grep -Ev "$progress" || true; }
fi
echo "Built $target in build/."

