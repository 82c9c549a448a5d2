#!/bin/bash
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of Kestova from a clean copy of the sources (the
# files git tracks or would track, as they stand in the work tree, so nothing
# of a local build gets in), checks it with lintian, desktop-file-validate and
# appstreamcli, and prints the package's path as its last line. The .changes
# and .buildinfo files of the build (and the debug symbols' package they
# name) are left beside it.
#   KESTOVA_PACKAGE_DIR   where the package is put (default build-package)
#   KESTOVA_JOBS          parallel compile jobs (default: the number of cores)
# debhelper builds it: dh_shlibdeps, stripping, the changelog, the copyright
# file and permissions come out as Debian's policy asks, and the build
# dependencies are checked before the build.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

packages=(build-essential debhelper dpkg-dev cmake qt6-base-dev libgl-dev libjpeg-dev libxcb1-dev libcap-dev git lintian
          desktop-file-utils appstream)
scripts/install-packages.sh package "${packages[@]}" >&2

version=$(dpkg-parsechangelog -S Version)
project_version=$(sed -n 's/^project(Kestova VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [[ $version != "$project_version" ]]; then
  echo "package: debian/changelog says $version, CMakeLists.txt says $project_version" >&2
  exit 1
fi

out=$(mkdir -p "${KESTOVA_PACKAGE_DIR:-build-package}" && cd "${KESTOVA_PACKAGE_DIR:-build-package}" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
tree=$stage/kestova-$version
mkdir "$tree"
# Tracked and new files alike, deleted ones left out; build folders are ignored.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$tree"

jobs=${KESTOVA_JOBS:-$(nproc)}
# A compiler cache, where the caller has one, sees paths from the copy's
# folder on, which is a new one at every build.
[[ -z ${CMAKE_CXX_COMPILER_LAUNCHER:-} ]] || export CCACHE_BASEDIR=$tree
if ! (cd "$tree" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -b -us -uc >"$stage/build.log" 2>&1); then
  tail -40 "$stage/build.log" >&2
  echo "package: the build failed" >&2
  exit 1
fi
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$out/kestova_${version}_$arch.deb
cp "$stage/kestova_${version}_$arch.deb" "$deb"
for extra in "$stage"/kestova-dbgsym_* "$stage/kestova_${version}_$arch.changes" \
             "$stage/kestova_${version}_$arch.buildinfo"; do
  [[ -e $extra ]] && cp "$extra" "$out/"
done

# The checks: no lintian error, a valid desktop entry and AppStream file, the
# program where the menu entry looks for it.
lintian --fail-on error --tag-display-limit 0 "$deb" >&2
contents=$stage/contents
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents/usr/share/applications/kestova.desktop" >&2
# Kestova has no web site of its own, so its AppStream file names no
# homepage rather than a made-up one. AppStream 1.0 (Debian 13) warns of
# that, and fails the validation on the warning; 0.16 (Debian 12) knows no
# such issue. That one issue is told as a note here; every other warning
# or error fails.
validate=(appstreamcli validate --no-net)
known=$("${validate[@]}" --override=url-homepage-missing=info /dev/null 2>&1 || true)
[[ $known == *"not recognized"* ]] || validate+=(--override=url-homepage-missing=info)
"${validate[@]}" "$contents"/usr/share/metainfo/*.metainfo.xml >&2
[[ -x $contents/usr/bin/kestova ]] || { echo "package: no /usr/bin/kestova in $deb" >&2; exit 1; }
echo "package: depends on $(dpkg-deb -f "$deb" Depends)" >&2
echo "$deb"
