#!/usr/bin/env bash
# Ends the Wine servers and Xvfb displays that wine-run.sh started for a build.
BUILD="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
# Slots of the default state and of the states some tests keep apart under it.
for slot in "$BUILD"/wine/slot-* "$BUILD"/wine/*/slot-*; do
  [ -d "$slot" ] || continue
  if [ -d "$slot/prefix" ]; then WINEPREFIX="$slot/prefix" wineserver -k 2>/dev/null; fi
  if [ -f "$slot/xvfb.pid" ]; then kill "$(cat "$slot/xvfb.pid")" 2>/dev/null; rm -f "$slot/xvfb.pid"; fi
done
exit 0
