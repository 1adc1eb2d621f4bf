#!/usr/bin/env bash
# What a packager installs: `cmake --install` into an empty prefix gives the tree a
# distribution ships, and every file in it passes the desktop's own checks.
set -u
source_dir=$(cd "$1" && pwd -P)
build_dir=$(cd "$2" && pwd -P)
version=$3  # the project's
source "$(dirname "$0")/../e2e/harness.sh"
# Here a check runs a command with its arguments, not a condition to evaluate.
check() {  # check DESCRIPTION COMMAND...: passes when the command succeeds
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then ok "$what"; else fail "$what"; sed 's/^/  /' "$work/out"; fi
}

prefix="$work/prefix"
if ! cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
share="$prefix/share"

copyright="$share/doc/mirvane/copyright"
check "the licence is installed" grep -qx 'License: Expat' "$copyright"
check "the licence keeps its text" grep -qx ' THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR' "$copyright"
check "the program is installed" test -x "$prefix/bin/mirvane"

desktop="$share/applications/org.mirvane.Mirvane.desktop"
check "the desktop entry validates" desktop-file-validate "$desktop"
check "the desktop entry opens pictures" \
  grep -qx 'MimeType=image/bmp;image/gif;image/jpeg;image/png;' "$desktop"
check "the desktop entry passes a file" grep -qx 'Exec=mirvane %f' "$desktop"
# Launchers find the program by these words, and match its window to the entry.
for key in GenericName 'GenericName\[ja\]' Keywords 'Keywords\[ja\]' StartupWMClass; do
  check "the desktop entry has $key" grep -q "^$key=." "$desktop"
done
icon=$(sed -n 's/^Icon=//p' "$desktop")
check "the desktop entry's icon is installed" test -f "$share/icons/hicolor/48x48/apps/$icon.png"

metainfo="$share/metainfo/org.mirvane.Mirvane.metainfo.xml"
check "the metainfo validates" appstreamcli validate --no-net "$metainfo"
for what in '<project_license>MIT</project_license>' "<release version=\"$version\"" \
            '<summary xml:lang="ja">' '<p xml:lang="ja">' '<content_rating type="oars-1.1"/>' \
            '<launchable type="desktop-id">org.mirvane.Mirvane.desktop</launchable>'; do
  check "the metainfo holds $what" grep -qF "$what" "$metainfo"
done
# A listed screenshot needs a web address; the same template with one validates too.
cmake -DIN="$source_dir/resources/mirvane.metainfo.xml.in" -DOUT="$work/shot.metainfo.xml" \
  -DAPP_ID=org.mirvane.Mirvane -DVERSION="$version" -DHOME_URL=https://mirvane.test/ \
  -DSCREENSHOT_URL=https://mirvane.test/screenshot.png -P "$source_dir/resources/metainfo.cmake"
check "the metainfo with a screenshot validates" appstreamcli validate --no-net "$work/shot.metainfo.xml"
check "the screenshot is listed" grep -qF '<image>https://mirvane.test/screenshot.png</image>' "$work/shot.metainfo.xml"

for size in 16 32 48 64 128 256; do
  icon="$share/icons/hicolor/${size}x${size}/apps/mirvane.png"
  got=$(identify -format '%wx%h' "$icon" 2>/dev/null)
  [ "$got" = "${size}x${size}" ] && ok "the $size px icon is $got" || fail "the $size px icon: '$got'"
done
svg="$share/icons/hicolor/scalable/apps/mirvane.svg"
check "the scalable icon is an SVG" grep -q '<svg ' "$svg"

check "the replay tool is installed" test -x "$prefix/bin/mirvane-replay"
man_page() {  # man_page PROGRAM SECTION...: its page is installed, renders and has these sections
  local program=$1 man="$work/$1.1"
  shift
  check "$program's man page is installed compressed" test -s "$share/man/man1/$program.1.gz"
  zcat "$share/man/man1/$program.1.gz" >"$man"
  # PostScript's standard fonts have no Japanese, so the menus' captions are only
  # missing glyphs there (-Wchar); every other warning counts on both devices.
  for device in ps utf8; do
    nochar=()
    [ "$device" = ps ] && nochar=(-Wchar)
    groff -k -man -ww "${nochar[@]}" -z -T"$device" "$man" >"$work/groff" 2>&1
    [ ! -s "$work/groff" ] && ok "$program's man page renders without a warning ($device)" ||
      { fail "$program's man page renders without a warning ($device)"; cat "$work/groff"; }
  done
  check "$program's man page names the version" grep -qF "\"Mirvane $version\"" "$man"
  for section in "$@"; do
    check "$program's man page has $section" grep -qx ".SH \"\\?$section\"\\?" "$man"
  done
}
man_page mirvane SYNOPSIS OPTIONS MOUSE KEYS FILES 'EXIT STATUS'
man_page mirvane-replay SYNOPSIS OPTIONS 'EXIT STATUS'
# The page and the tool's own usage name the same options.
for option in $("$prefix/bin/mirvane-replay" --help | grep -o -- '--[a-z]*' | sort -u); do
  check "mirvane-replay's man page has $option" grep -qE "^\.BI? \\\\-\\\\-${option#--}( |\$)" "$work/mirvane-replay.1"
done

# The program reads its pages at run time, so they must not be where a
# distribution may strip them.
check "the manual is installed beside the program's data" test -f "$share/mirvane/manual.html"
for picture in $(sed -n 's/.*<img src="\([^"]*\)".*/\1/p' "$source_dir/resources/manual/manual.html"); do
  check "the manual's picture $picture is installed beside it" test -s "$share/mirvane/$picture"
done
check "the home page is installed beside it" test -f "$share/mirvane/index.html"
check "the home page names the version" grep -qF "バージョン $version<" "$share/mirvane/index.html"
if find "$share/doc" -name '*.html' | grep -q .; then fail "no page under share/doc"; else ok "no page under share/doc"; fi

# Nothing of the machine that built it: neither the source nor the build folder.
strings -a "$prefix/bin/mirvane" "$prefix/bin/mirvane-replay" >"$work/strings"
for folder in "$source_dir" "$build_dir"; do
  if grep -qF "$folder" "$work/strings"; then
    fail "no '$folder' in the programs"; grep -F "$folder" "$work/strings" | head -5
  else
    ok "no '$folder' in the programs"
  fi
done

# The installed program on the command line, with no display to be had: each
# case's status and the start of what it prints.
runs() {  # runs STATUS PATTERN ARGS...: the installed program gives them
  local want=$1 pattern=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" \
    "$prefix/bin/mirvane" "$@" >"$work/run" 2>&1
  local status=$?
  if [ "$status" = "$want" ] && grep -q -- "$pattern" "$work/run"; then
    ok "mirvane ${*:-(no file)} gives $want"
  else
    fail "mirvane ${*:-(no file)} gives $want (got $status)"; sed 's/^/  /' "$work/run"
  fi
}
mkdir -m 700 "$work/runtime"
runs 0 '^Usage: ' --help
runs 0 '^mirvane 0\.1\.2$' --version
runs 2 "unknown option '--bogus'" --bogus
runs 1 'no display'
"$prefix/bin/mirvane-replay" --help >"$work/run" 2>&1 && grep -q '^usage: mirvane-replay ' "$work/run" &&
  ok "mirvane-replay --help gives 0" || { fail "mirvane-replay --help gives 0"; sed 's/^/  /' "$work/run"; }

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
