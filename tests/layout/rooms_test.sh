#!/bin/bash
# The shell's rooms use each other only along the arrows drawn in src/README.md:
# every source file sits in a room, and includes another room's header only
# where that room may use it.
# Usage: rooms_test.sh SOURCE_DIR
set -u
app="$1/src/app"

# The rooms each room may use besides itself and the core.
declare -A may_use=(
  [startup]="window platform pictures dialogs journal"
  [platform]="window pictures dialogs"
  [dialogs]="window"
  [window]="pictures"
  [pictures]=""
  [journal]=""
)

failures=0
while IFS= read -r file; do
  relative="${file#"$app"/}"
  room="${relative%%/*}"
  if [ "$room" = "$relative" ] || [ -z "${may_use[$room]+set}" ]; then
    echo "FAIL: $relative is in no room"
    failures=$((failures + 1))
    continue
  fi
  while IFS= read -r used; do
    [ "$used" = "$room" ] && continue
    if [[ " ${may_use[$room]} " != *" $used "* ]]; then
      echo "FAIL: $relative ($room) uses $used"
      failures=$((failures + 1))
    fi
  done < <(sed -n 's|^#include "\([a-z]*\)/.*|\1|p' "$file" | sort -u)
done < <(find "$app" -name '*.h' -o -name '*.cpp')

[ "$failures" -eq 0 ] && echo "every room uses only what it may"
exit $((failures > 0))
