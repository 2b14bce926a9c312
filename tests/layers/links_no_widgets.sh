#!/usr/bin/env bash
# Fails when any of the given objects needs a symbol that the given shared
# library defines, and names those symbols.
#
#   links_no_widgets.sh LIBRARY OBJECT...
set -euo pipefail
library=$1
shift
# CMake lists a precompiled header among a target's objects; nm cannot read it.
objects=()
for file in "$@"; do
    [[ $file == *.o ]] && objects+=("$file")
done
needed=$(nm --undefined-only --format=posix "${objects[@]}" | awk 'NF >= 2 && $2 == "U" { print $1 }' | sort -u)
defined=$(nm --dynamic --defined-only --format=posix "$library" | awk '{ print $1 }' | sort -u)
found=$(comm -12 <(printf '%s\n' "$needed") <(printf '%s\n' "$defined"))
if [ -n "$found" ]; then
    echo "These objects use $(basename "$library"):"
    printf '%s\n' "$found" | c++filt | head -20
    exit 1
fi
echo "No object uses $(basename "$library")."
