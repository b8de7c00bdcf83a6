#!/bin/sh
# Makes the locales that tests of dates and times in the user's own format
# use, in UTF-8, into a folder of the build that the tests name in LOCPATH:
# nothing of the system's locales changes, and no superuser is needed. The
# definitions come from Debian's locales package (scripts/deps.sh installs
# it for the tests). A locale already made is kept.
#
#   make-test-locales.sh FOLDER LOCALE...     (LOCALE such as de_DE)
set -u
folder=$1
shift
mkdir -p "$folder" || exit 1
pids=""
for name in "$@"; do
  # glibc looks for de_DE.UTF-8 as de_DE.utf8 first.
  if [ ! -s "$folder/$name.utf8/LC_TIME" ]; then
    localedef -i "$name" -f UTF-8 "$folder/$name.utf8" &
    pids="$pids $!"
  fi
done
status=0
for pid in $pids; do
  wait "$pid" || status=1
done
if [ "$status" -ne 0 ]; then
  echo "make-test-locales.sh: localedef could not make every locale; the locales package" >&2
  echo "holds their definitions (scripts/deps.sh --test installs it)" >&2
fi
exit "$status"
