#!/usr/bin/env bash
# Installs the build as a user or a package would: into a prefix that is then
# moved elsewhere (the program must still find its libraries), and as the
# Debian package, which dpkg must install and remove cleanly in a private
# root. Each time the installed program must start and print its version,
# as a release build: the tests run a demo build, whose own program says it
# takes a demo platform from its environment, and none of that may be
# installed.
#
# install_test.sh <build dir> <version>
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

expect_version() {
  local program=$1 printed entry
  printed=$(env -u LD_LIBRARY_PATH "$program" --version) || fail "$program --version failed"
  [ "$printed" = "Corvessen $version" ] || fail "$program printed '$printed', not 'Corvessen $version'"
  # What the program loads after its first frame, beside the libraries it
  # links, must find everything it links in turn.
  entry=$(find "$(dirname "$program")/.." -name libcorvessen_entry.so -print -quit)
  if env -u LD_LIBRARY_PATH ldd "$entry" | grep 'not found'; then
    fail "$entry does not find all its libraries"
  fi
}

# The installed tree under $1 (a prefix): the program, its libraries, the
# desktop entry, the icons and the licence.
check_tree() {
  local prefix=$1 libdir
  [ -x "$prefix/bin/Corvessen" ] || fail "no program in $prefix/bin"
  libdir=$(dirname "$(find "$prefix" -name libApp.so -print -quit)")
  for library in libApp.so libAppWidgets.so libtoolkit.so libplatform.so libplatform_web_auth.so \
    libcorvessen_entry.so libcorvessen_demo_build.so; do
    [ -f "$libdir/$library" ] || fail "$library is not beside libApp.so in $libdir"
  done
  for elf in "$prefix/bin/Corvessen" "$libdir"/*.so; do
    runpath=$(readelf -d "$elf" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    case "$runpath" in
      '$ORIGIN'*) ;;
      *) fail "$elf has the RUNPATH '$runpath', not one relative to the install" ;;
    esac
  done
  local desktop="$prefix/share/applications/corvessen.desktop"
  desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
  grep -qx 'MimeType=x-scheme-handler/corvessen-auth;' "$desktop" \
    || fail "the desktop entry does not handle corvessen-auth links"
  grep -qx 'Exec=Corvessen %u' "$desktop" || fail "the desktop entry does not pass the link on"
  for size in 16 32 48 128 256 512; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/corvessen.png"
    file "$icon" | grep -q "PNG image data, $size x $size" || fail "no $size pixel icon"
  done
  [ -s "$prefix/share/doc/corvessen/copyright" ] || fail "no licence"
}

built=$(env -u LD_LIBRARY_PATH "$build/bin/Corvessen" --version) || fail "the built program failed"
[ "$built" = "Corvessen $version (demo platform build)" ] \
  || fail "the built program printed '$built', not that of a demo build"

cmake --install "$build" --prefix "$work/first/usr" >/dev/null
check_tree "$work/first/usr"
mv "$work/first" "$work/moved"
expect_version "$work/moved/usr/bin/Corvessen"

mkdir "$work/package"
# What cpack says (dpkg-shlibdeps' own warnings and status among it) is shown
# only when it fails.
if ! (cd "$work/package" && cpack -G DEB --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  cat "$work/package/_CPack_Packages/Linux/DEB/"*.log >&2 2>/dev/null || true
  fail "cpack could not make the package"
fi
deb=$(find "$work/package" -maxdepth 1 -name 'corvessen_*.deb' -print -quit)
[ -n "$deb" ] || fail "cpack made no corvessen_*.deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6webenginecore6 libqt6widgets6 qt6-qpa-plugins libqt6webenginecore6-bin; do
  grep -Eq "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
# Every package named in Depends must be one Debian knows: this machine has
# them all, since it builds and runs the program.
for name in $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/:any//' | tr -d ' '); do
  dpkg-query -W "$name" >/dev/null 2>&1 || fail "Depends names '$name', which is no installed package"
done

root="$work/root"
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
dpkg_in_root=(dpkg --root="$root" --force-not-root --force-depends --no-triggers)
# The private root has none of the dependencies, which dpkg would name one by one.
"${dpkg_in_root[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 \
  || { cat "$work/dpkg.log" >&2; fail "dpkg could not install the package"; }
check_tree "$root/usr"
expect_version "$root/usr/bin/Corvessen"
"${dpkg_in_root[@]}" -P corvessen >"$work/dpkg.log" 2>&1 \
  || { cat "$work/dpkg.log" >&2; fail "dpkg could not remove the package"; }
left=$(find "$root" -type f ! -path "$root/var/*")
[ -z "$left" ] || fail "removing the package left files behind: $left"
echo "installed, moved, packaged, installed with dpkg and removed: Corvessen $version"
