#!/usr/bin/env bash
# Fetches and unpacks one of Debian's source packages with apt-get source, for
# the Windows encoder libraries; run by the build, once per build tree.
#
#   fetch-source.sh PACKAGE DIR
#
# Leaves the patched source in DIR/PACKAGE, the package's .dsc beside it and
# its version ("3.100-6") in DIR/PACKAGE.version.
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: fetch-source.sh PACKAGE DIR" >&2
  exit 2
fi
package=$1
dir=$2
mkdir -p "$dir"
work=$(mktemp -d "$dir/.fetch-$package.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Only the source package of that name, never one that builds a binary
# package of the name.
if ! (cd "$work" && apt-get source -q --only-source "$package" </dev/null); then
  echo "fetch-source.sh: apt-get source $package failed; scripts/setup.sh adds the" \
    "deb-src entries it needs" >&2
  exit 1
fi

dsc=$(compgen -G "$work/${package}_*.dsc" | head -1 || true)
if [[ -z "$dsc" ]]; then
  echo "fetch-source.sh: apt-get source $package left no .dsc" >&2
  exit 1
fi
version=$(sed -n 's/^Version: //p' "$dsc" | head -1)
upstream=${version#*:}
upstream=${upstream%-*}
if [[ ! -d "$work/$package-$upstream" ]]; then
  echo "fetch-source.sh: no folder $package-$upstream after unpacking $dsc" >&2
  exit 1
fi

rm -rf "${dir:?}/$package"
mv "$work/$package-$upstream" "$dir/$package"
cp "$dsc" "$dir/"
printf '%s\n' "$version" >"$dir/$package.version"
echo "fetch-source.sh: $package $version in $dir/$package"
