#!/usr/bin/env bash
# The Debian package made by `cpack -G DEB` from the build folder: what it needs
# and recommends, its maintainer scripts and its files.
set -u
build_dir=$(cd "$1" && pwd -P)
version=$2  # the project's
source "$(dirname "$0")/../e2e/harness.sh"

# A package is signed by whoever builds it; this one names a maintainer as a
# packager would, on cpack's command line.
maintainer='Package Test <package-test@example.org>'
if ! (cd "$build_dir" && cpack -G DEB -B "$work/out" -D "CPACK_DEBIAN_PACKAGE_MAINTAINER=$maintainer") \
     >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"; echo "FAIL: cpack -G DEB"; exit 1
fi
deb=$(ls "$work"/out/mirvane_"$version"_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { ls -R "$work/out"; echo "FAIL: the package is named mirvane_${version}_ARCH.deb"; exit 1; }
ok "cpack made $(basename "$deb")"
dpkg-deb -I "$deb" | tee "$work/info"

field() { dpkg-deb -f "$deb" "$1"; }
# The Qt libraries the program links to, found by dpkg-shlibdeps, each with a version.
depends=$(field Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -Eq "(^|, )$library(\\w*)? \\(>= [0-9]" <<<"$depends" && ok "Depends: $library" ||
    fail "Depends: $library in '$depends'"
done
for need in 'fonts-ipafont-gothic | fonts-noto-cjk' qt6-translations-l10n xdg-utils; do
  grep -Eq "(^|, )$(sed 's/[|.]/\\&/g' <<<"$need")(,|$)" <<<"$depends" && ok "Depends: $need" ||
    fail "Depends: $need in '$depends'"
done
recommends=$(field Recommends)
[ "$recommends" = "qt6-image-formats-plugins, qt6-wayland" ] && ok "Recommends: $recommends" ||
  fail "Recommends: '$recommends'"
[ "$(field Package)" = mirvane ] && ok "Package: mirvane" || fail "Package: '$(field Package)'"
[ "$(field Version)" = "$version" ] && ok "Version: $version" || fail "Version: '$(field Version)'"
grep -q 'Licence: MIT' "$work/info" && ok "the description names the licence" || fail "the description names the licence"

mkdir "$work/control"
dpkg-deb -e "$deb" "$work/control"
for script in postinst postrm; do
  if [ -x "$work/control/$script" ] && grep -q update-desktop-database "$work/control/$script" &&
     grep -q gtk-update-icon-cache "$work/control/$script" && sh -n "$work/control/$script"; then
    ok "$script updates the desktop database and the icon cache"
  else
    fail "$script updates the desktop database and the icon cache"
  fi
done

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/files"
for file in ./usr/bin/mirvane ./usr/bin/mirvane-replay ./usr/share/man/man1/mirvane-replay.1.gz \
            ./usr/share/applications/org.mirvane.Mirvane.desktop \
            ./usr/share/metainfo/org.mirvane.Mirvane.metainfo.xml ./usr/share/mirvane/manual.html \
            ./usr/share/icons/hicolor/256x256/apps/mirvane.png ./usr/share/man/man1/mirvane.1.gz \
            ./usr/share/doc/mirvane/copyright ./usr/share/doc/mirvane/changelog.gz \
            ./usr/share/lintian/overrides/mirvane; do
  grep -qx "$file" "$work/files" && ok "holds $file" || fail "holds $file"
done

# The changelog is signed by the package's maintainer, for the package's version.
dpkg-deb -x "$deb" "$work/tree"
zcat "$work/tree/usr/share/doc/mirvane/changelog.gz" >"$work/changelog"
head -n1 "$work/changelog" | grep -q "^mirvane ($(field Version)) " && ok "the changelog names the version" ||
  fail "the changelog names the version: $(head -n1 "$work/changelog")"
grep -q "^ -- $maintainer  " "$work/changelog" && ok "the changelog is signed by the maintainer" ||
  fail "the changelog is signed by the maintainer"
[ "$(field Maintainer)" = "$maintainer" ] && ok "Maintainer: $maintainer" || fail "Maintainer: '$(field Maintainer)'"

# Debian's own checker, pedantic: nothing it calls an error or a warning. Its notes
# (I:) are listed; those that are as meant carry an override with the reason.
lintian -EvIL +pedantic --fail-on error,warning "$deb" >"$work/lintian" 2>&1
status=$?
sed 's/^/  /' "$work/lintian"
[ "$status" = 0 ] && ok "lintian: no error, no warning" || fail "lintian: errors or warnings (status $status)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
