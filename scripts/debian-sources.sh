#!/usr/bin/env bash
# Building libraries from Debian's own source packages, sourced by scripts/build-windows (and by any
# script that needs one more library built the same way).
#
#   gh_apt_install PKG...              install the Debian packages that are missing (sudo when not root)
#   gh_enable_deb_src                  add source entries for the system's own suites when apt has none
#   gh_source_version BINARY_PKG       the source package and version an installed binary package came from
#   gh_fetch_source SRC VERSION        download, unpack and patch SRC=VERSION; prints the source folder
#   gh_build_dep BINARY_PKG KIND OPTION...
#                                      build the source of BINARY_PKG (cmake, meson or autotools) into
#                                      $GH_PREFIX
#
# A source version whose tarballs the archive has lost may have a pinned stand-in (GH_POOL_TARBALLS).
# Sources are kept under $GH_CACHE/sources (default ~/.cache/glimmerhull/sources), one folder per
# source package and version, so a second run downloads nothing.
#
# Which source is taken depends on what the archive serves that day: the installed version, a newer
# Debian version of the same upstream release, that release's upstream tarball without Debian's
# patches, or the pinned pool tarball. GH_FORCE_SOURCE takes one of the fallbacks on purpose, so each
# can be tried on any day:
#   GH_FORCE_SOURCE=newer|upstream|pool          every library that has that fallback takes it (the
#                                                others build as usual, said on standard error)
#   GH_FORCE_SOURCE=enet=pool,libsdl2=upstream   per source package; one that lacks it is an error
# A forced source is unpacked under $GH_CACHE/sources-KIND and is part of each library's key.
#
# Every build takes a lock on $GH_CACHE (flock on $GH_CACHE/.lock), held until the script exits, so two
# builds sharing one cache wait for each other instead of removing each other's work.

GH_CACHE="${GH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/glimmerhull}"

gh_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt waits for a lock held by another apt instead of failing at once.
GH_APT_OPTS=(-o DPkg::Lock::Timeout=600 -q)

gh_apt_install() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  gh_sudo env DEBIAN_FRONTEND=noninteractive apt-get "${GH_APT_OPTS[@]}" update || return 1
  gh_sudo env DEBIAN_FRONTEND=noninteractive apt-get "${GH_APT_OPTS[@]}" install -y \
    --no-install-recommends "${missing[@]}"
}

# apt-get source needs deb-src entries; Debian's cloud and container images ship without them. The
# entries added mirror the system's own deb entries (same archives, suites and components), so the
# sources fetched are those of the installed packages.
GH_DEB_SRC_FILE=/etc/apt/sources.list.d/glimmerhull-deb-src.sources

gh_enable_deb_src() {
  if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources; then
    return 0
  fi
  local entries
  entries="$(gh_deb_src_entries)" || return 1
  if [ -z "$entries" ]; then
    echo "gh_enable_deb_src: no Debian deb entries found in /etc/apt to mirror as deb-src" >&2
    return 1
  fi
  echo "apt has no source package entries: adding $GH_DEB_SRC_FILE for the system's own suites:"
  echo "$entries" | sed 's/^/    /'
  echo "$entries" | gh_sudo tee "$GH_DEB_SRC_FILE" >/dev/null || return 1
  gh_sudo apt-get "${GH_APT_OPTS[@]}" update
}

# The system's deb entries (deb822 .sources files and one-line .list files) as deb-src stanzas, for
# the Debian archives only.
gh_deb_src_entries() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    [ "$f" = "$GH_DEB_SRC_FILE" ] && continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris ~ /debian/ && enabled != "no") {
          print "Types: deb-src"; print "URIs: " uris; print "Suites: " suites
          print "Components: " comps
          if (signed != "") print "Signed-By: " signed
          print ""
        }
        types = uris = suites = comps = signed = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      { key = $1; sub(/:$/, "", key); $1 = ""; sub(/^ /, "")
        if (key == "Types") types = $0; else if (key == "URIs") uris = $0
        else if (key == "Suites") suites = $0; else if (key == "Components") comps = $0
        else if (key == "Signed-By") signed = $0; else if (key == "Enabled") enabled = $0 }
      END { flush() }' "$f"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk '$1 == "deb" && $0 ~ /debian/ {
           opts = ""; i = 2
           if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts $i " "; i++ } opts = opts $i " "; i++ }
           uri = $i; suite = $(i + 1); comps = ""
           for (j = i + 2; j <= NF; j++) comps = comps (comps == "" ? "" : " ") $j
           print "Types: deb-src"; print "URIs: " uri; print "Suites: " suite
           print "Components: " comps; print "" }' "$f"
  done
}

# "SOURCE VERSION" of the installed binary package $1 (for example "libsdl2 2.26.5+dfsg-1").
gh_source_version() {
  local line
  line="$(dpkg-query -W -f='${source:Package} ${source:Version}' "$1" 2>/dev/null)" || {
    echo "gh_source_version: the package $1 is not installed" >&2
    return 1
  }
  echo "$line"
}

# Upstream tarballs from the Debian archive's pool, for an installed source version whose files the
# archive no longer has at all (apt-get source gets 404 for its .orig and its .debian tarballs, and no
# other Debian version of the same upstream release is there): the nearest upstream release of the same
# source package that the pool still holds stands in, built without Debian's patches. Each tarball is
# pinned by its SHA-256, checked before anything is unpacked from it.
#   "SOURCE INSTALLED_VERSION TAKEN_VERSION URL SHA256"
GH_POOL_TARBALLS=(
  # bookworm's enet 1.3.17+ds-2 has lost both of its tarballs. 1.3.18 speaks the same wire protocol:
  # include/enet/protocol.h is the same file in both releases.
  "enet 1.3.17+ds-2 1.3.18+ds http://deb.debian.org/debian/pool/main/e/enet/enet_1.3.18+ds.orig.tar.xz f1ba5f8aaf253cb19b9545031450bf74122f151435998259ca978808e9e4fec3"
)

# The fallback GH_FORCE_SOURCE forces for the source package $1 ("newer", "upstream" or "pool"), and
# whether it names the package itself ("named") or every package ("any"): "KIND named|any", or nothing.
gh_forced_source() {
  local force="${GH_FORCE_SOURCE:-}" item
  [ -n "$force" ] || return 0
  case "$force" in
    newer | upstream | pool)
      echo "$force any"
      return 0
      ;;
  esac
  for item in ${force//,/ }; do
    case "$item" in
      "$1"=newer | "$1"=upstream | "$1"=pool)
        echo "${item#*=} named"
        return 0
        ;;
    esac
  done
}

# Checks GH_FORCE_SOURCE's form: one line naming what is wrong, and a failure, when it is not
# "newer", "upstream", "pool" or a comma-separated list of SOURCE=KIND of those kinds.
gh_check_forced_source() {
  local force="${GH_FORCE_SOURCE:-}" item
  case "$force" in "" | newer | upstream | pool) return 0 ;; esac
  for item in ${force//,/ }; do
    case "$item" in
      ?*=newer | ?*=upstream | ?*=pool) ;;
      *)
        echo "GH_FORCE_SOURCE: '$item' is neither newer, upstream, pool nor SOURCE=newer|upstream|pool" >&2
        return 1
        ;;
    esac
  done
}

# Takes the cache's lock (once per script; the lock lasts until it exits). A build already holding it
# is waited for, and said so.
GH_CACHE_LOCKED=""
gh_lock_cache() {
  [ -n "$GH_CACHE_LOCKED" ] && return 0
  mkdir -p "$GH_CACHE" || return 1
  exec {GH_CACHE_LOCK_FD}>>"$GH_CACHE/.lock" || return 1
  if ! flock -n "$GH_CACHE_LOCK_FD"; then
    echo "  $GH_CACHE is in use by another build: waiting for it"
    flock "$GH_CACHE_LOCK_FD" || return 1
  fi
  GH_CACHE_LOCKED=1
}

# The pinned pool tarball for SRC=VERSION, as its line of GH_POOL_TARBALLS; nothing when there is none.
gh_pool_tarball() {
  local entry s v
  for entry in "${GH_POOL_TARBALLS[@]}"; do
    read -r s v _ <<<"$entry"
    if [ "$s" = "$1" ] && [ "$v" = "$2" ]; then
      echo "$entry"
      return 0
    fi
  done
}

# Downloads the pinned pool tarball of SRC=VERSION into DIR, checks its SHA-256 and unpacks it; prints
# the unpacked folder. A tarball whose checksum differs is deleted unopened.
gh_fetch_pool_tarball() {
  local src="$1" version="$2" dir="$3" entry
  entry="$(gh_pool_tarball "$src" "$version")"
  [ -n "$entry" ] || return 1
  local taken url sha
  read -r _ _ taken url sha <<<"$entry"
  local file="$dir/${url##*/}"
  if [ ! -f "$file" ]; then
    # apt's own downloader, present wherever apt is; it refuses a download whose hash differs.
    /usr/lib/apt/apt-helper download-file "$url" "$file.part" "SHA256:$sha" >>"$dir/fetch.log" 2>&1 || {
      rm -f "$file.part"
      return 1
    }
    mv "$file.part" "$file"
  fi
  if ! echo "$sha  $file" | sha256sum -c --status; then
    echo "gh_fetch_source: $file is not the pinned tarball (SHA-256 $sha): deleted, not unpacked" >&2
    rm -f "$file"
    return 1
  fi
  local tree="$dir/${src}-${taken}"
  rm -rf "$tree" && mkdir -p "$tree" && tar -xf "$file" -C "$tree" --strip-components=1 || return 1
  echo "upstream $src $taken from the archive's pool (SHA-256 checked, without Debian's patches) in place of $src $version" >"$dir/.taken"
  echo "$tree"
}

# The other Debian versions of SRC's upstream release VERSION that the archive lists, newest first.
gh_newer_versions() {
  local src="$1" version="$2" v vu
  local upstream="${version#*:}"
  upstream="${upstream%-*}"
  for v in $(apt-cache showsrc "$src" 2>/dev/null | awk '$1 == "Version:" { print $2 }' | sort -u -r -V); do
    [ "$v" = "$version" ] && continue
    vu="${v#*:}"
    [ "${vu%-*}" = "$upstream" ] && echo "$v"
  done
}

# The fallback forced for SRC=VERSION once what it has is known: "newer", "upstream", "pool", or
# nothing (the usual order). A fallback forced for every package that this one lacks is said and
# dropped; one forced for this package by name that it lacks is an error.
gh_effective_force() {
  local src="$1" version="$2" force scope
  read -r force scope <<<"$(gh_forced_source "$src")"
  [ -n "$force" ] || return 0
  local lacks=""
  case "$force" in
    newer) [ -n "$(gh_newer_versions "$src" "$version")" ] || lacks="no other Debian version of its upstream release" ;;
    pool) [ -n "$(gh_pool_tarball "$src" "$version")" ] || lacks="no pinned pool tarball (GH_POOL_TARBALLS)" ;;
  esac
  if [ -n "$lacks" ]; then
    if [ "$scope" = named ]; then
      echo "GH_FORCE_SOURCE: $src=$force cannot be forced: the archive has $lacks for $src=$version" >&2
      return 1
    fi
    echo "gh_fetch_source: GH_FORCE_SOURCE=$force: $src=$version has $lacks: built as usual" >&2
    return 0
  fi
  echo "$force"
}

# Downloads SRC=VERSION with apt-get source, which unpacks it and applies Debian's patches, into
# $GH_CACHE/sources/SRC_VERSION/; prints the unpacked source folder. An archive keeps only the latest
# security update of a package: when VERSION is gone, the newest version there of the same upstream
# release is taken instead (said on standard error). When the archive lacks the Debian part of every
# such version (its .debian.tar), the upstream tarball is built without Debian's patches (also said).
# When the archive has no file of any such version, the pinned pool tarball of GH_POOL_TARBALLS is taken
# (also said). GH_FORCE_SOURCE (above) skips straight to one of these fallbacks, in a folder of its own
# ($GH_CACHE/sources-KIND).
gh_fetch_source() {
  local src="$1" version="$2"
  local upstream="${version#*:}"
  upstream="${upstream%-*}"
  local force
  force="$(gh_effective_force "$src" "$version")" || return 1
  local root="$GH_CACHE/sources"
  [ -n "$force" ] && root="$GH_CACHE/sources-$force"
  local candidates=("$version") v
  for v in $(gh_newer_versions "$src" "$version"); do candidates+=("$v"); done
  [ "$force" = newer ] && candidates=("${candidates[@]:1}")
  [ -n "$force" ] && echo "gh_fetch_source: $src=$version: the $force fallback is forced (GH_FORCE_SOURCE)" >&2
  for v in "${candidates[@]}"; do
    if [ -f "$root/${src}_$v/.unpacked" ]; then
      [ -f "$root/${src}_$v/.taken" ] &&
        echo "gh_fetch_source: $src=$version: $(cat "$root/${src}_$v/.taken")" >&2
      cat "$root/${src}_$v/.unpacked"
      return 0
    fi
  done
  local dir tree
  if [ -z "$force" ] || [ "$force" = newer ]; then
    for v in "${candidates[@]}"; do
      dir="$root/${src}_$v"
      mkdir -p "$dir" || return 1
      if (cd "$dir" && apt-get source -q "$src=$v" >"$dir/fetch.log" 2>&1); then
        tree="$(find "$dir" -mindepth 1 -maxdepth 1 -type d -name "${src}-*" | head -n 1)"
        if [ -n "$tree" ]; then
          [ "$v" != "$version" ] &&
            echo "gh_fetch_source: $src=$version is no longer in the archive: using $src=$v" >&2
          echo "$tree" >"$dir/.unpacked"
          echo "$tree"
          return 0
        fi
      fi
    done
  fi
  # The upstream tarball alone, when no version's Debian part can be had.
  if [ -z "$force" ] || [ "$force" = upstream ]; then
    for v in "${candidates[@]}"; do
      dir="$root/${src}_$v"
      mkdir -p "$dir" || return 1
      (cd "$dir" && apt-get source -q --download-only "$src=$v" >>"$dir/fetch.log" 2>&1) || true
      local orig
      orig="$(find "$dir" -maxdepth 1 -name "${src}_${upstream}.orig.tar.*" ! -name '*.asc' | head -n 1)"
      [ -n "$orig" ] || continue
      echo "gh_fetch_source: the archive lacks the Debian part of $src=$v, or it is forced: building its upstream tarball unpatched" >&2
      tree="$dir/${src}-${upstream}"
      rm -rf "$tree" && mkdir -p "$tree" && tar -xf "$orig" -C "$tree" --strip-components=1 || return 1
      echo "$tree" >"$dir/.unpacked"
      echo "$tree"
      return 0
    done
  fi
  # The pinned upstream tarball of a later release, when the archive has no file of this one.
  if [ -z "$force" ] || [ "$force" = pool ]; then
    dir="$root/${src}_$version"
    mkdir -p "$dir" || return 1
    if tree="$(gh_fetch_pool_tarball "$src" "$version" "$dir")"; then
      echo "gh_fetch_source: $src=$version: $(cat "$dir/.taken")" >&2
      echo "$tree" >"$dir/.unpacked"
      echo "$tree"
      return 0
    fi
  fi
  echo "gh_fetch_source: cannot get the source package $src=$version (see $root/${src}_*/fetch.log)" >&2
  return 1
}

# Checks that a library's install put it where the programs built next will find it: at least one
# header that Debian's own BINARY_PKG ships, under include/; one of its libraries under lib/; one of its
# pkg-config files (or else its CMake package), and for each pkg-config file installed, a library of its
# -l list in its -L folders.
# ROOT holds what is checked, laid out as $GH_PREFIX (default: $GH_PREFIX itself; an install's stage
# otherwise). A build whose install rules leave something out stops here, naming what is missing,
# rather than at the next step that needs it.
gh_check_installed() {
  local binary="$1" src="$2" root="${3:-$GH_PREFIX}" files header found_header="" pc pcs=() found_pc=""
  files="$(dpkg -L "$binary" 2>/dev/null)"
  while read -r header; do
    [ -n "$header" ] || continue
    header="${header#/usr/include/}"
    header="${header#*-linux-gnu/}"
    if [ -f "$root/include/$header" ]; then
      found_header=1
      break
    fi
  done < <(grep -E '^/usr/include/.+\.(h|hpp|hh|hxx)$' <<<"$files")
  if [ -z "$found_header" ] && grep -qE '^/usr/include/.+\.(h|hpp|hh|hxx)$' <<<"$files"; then
    echo "gh_check_installed: $src installed no header of $binary into $GH_PREFIX/include" \
      "(such as $(grep -m1 -E '^/usr/include/.+\.(h|hpp|hh|hxx)$' <<<"$files" | sed 's|^/usr/include/||'))" >&2
    return 1
  fi
  mapfile -t pcs < <(sed -n 's|^/.*/pkgconfig/\(.*\)\.pc$|\1|p' <<<"$files")
  # The libraries it requires are read from the prefix, where they were installed before it.
  local pcpath="$root/lib/pkgconfig:$root/share/pkgconfig:$GH_PREFIX/lib/pkgconfig:$GH_PREFIX/share/pkgconfig"
  for pc in "${pcs[@]}"; do
    [ -f "$root/lib/pkgconfig/$pc.pc" ] || [ -f "$root/share/pkgconfig/$pc.pc" ] || continue
    found_pc=1
    local names dirs name dir lib=""
    names="$(PKG_CONFIG_LIBDIR="$pcpath" pkg-config --libs-only-l "$pc")" || {
      echo "gh_check_installed: $src's $pc.pc in $GH_PREFIX does not read as a pkg-config file" >&2
      return 1
    }
    [ -n "$names" ] || continue
    dirs="$(PKG_CONFIG_LIBDIR="$pcpath" pkg-config --libs-only-L "$pc")"
    for name in $names; do
      for dir in $dirs; do
        dir="${dir#-L}"
        # The file names the prefix it will be installed in; what is checked lies under ROOT.
        [ "${dir#"$GH_PREFIX"}" != "$dir" ] && dir="$root${dir#"$GH_PREFIX"}"
        for f in "$dir/lib${name#-l}".{a,dll.a,so} "$dir/${name#-l}.lib"; do
          [ -f "$f" ] && lib="$f"
        done
      done
    done
    if [ -z "$lib" ]; then
      echo "gh_check_installed: $src's $pc.pc names $names, none of which is in its folders ($dirs)" >&2
      return 1
    fi
  done
  # The library itself, when Debian's package has one: a file of the same name (static, shared or an
  # import library) under lib/.
  local libs=() name found_lib=""
  mapfile -t libs < <(sed -n 's|^/usr/lib/[^/]*/\(lib[^/]*\)\.\(so\|a\)$|\1|p' <<<"$files" | sort -u)
  for name in "${libs[@]}"; do
    for f in "$root/lib/$name".{a,dll.a,so,lib} "$root/lib/static/$name.a"; do
      [ -f "$f" ] && found_lib=1
    done
  done
  if [ ${#libs[@]} -gt 0 ] && [ -z "$found_lib" ]; then
    echo "gh_check_installed: $src installed none of the libraries of $binary (${libs[*]}) into $GH_PREFIX/lib" >&2
    return 1
  fi
  # How the programs find it: a pkg-config file of Debian's package, or else its CMake package (a
  # static build for the browser installs only the CMake package of some libraries).
  if [ ${#pcs[@]} -gt 0 ] && [ -z "$found_pc" ]; then
    local configs=() found_config=""
    mapfile -t configs < <(sed -n 's|^/usr/\(lib/[^/]*/\)\{0,1\}\(share/\)\{0,1\}cmake/\([^/]*\)/.*[Cc]onfig\.cmake$|\3|p' <<<"$files" |
      sort -u)
    for name in "${configs[@]}"; do
      compgen -G "$root/lib/cmake/$name/*onfig.cmake" >/dev/null && found_config=1
      compgen -G "$root/share/cmake/$name/*onfig.cmake" >/dev/null && found_config=1
    done
    if [ -z "$found_config" ]; then
      echo "gh_check_installed: $src installed none of the pkg-config files of $binary (${pcs[*]})" \
        "${configs[*]:+nor its CMake package (${configs[*]}) }into $GH_PREFIX" >&2
      return 1
    fi
  fi
}

# Builds the source package of the installed binary package BINARY_PKG (so the version the native
# build uses) and installs it into $GH_PREFIX. KIND is "cmake", "meson" or "autotools" (its configure
# script, made by autoreconf when the source lacks it, run from a build folder of its own, then make);
# the options go to the configure step. Settings, from the environment:
#   GH_PREFIX            where the library is installed (required)
#   GH_CMAKE_TOOLCHAIN   a CMake toolchain file, for cross-building (optional)
#   GH_MESON_CROSS       a meson cross file, for cross-building (optional)
#   GH_AUTOTOOLS_HOST    the system triplet a configure script builds for, for cross-building (optional)
#   GH_CONFIGURE_WRAPPER a command that runs the configure script and make, such as emconfigure for
#                        emscripten (optional)
#   GH_JOBS              parallel jobs (default: the number of cores)
#   GH_BUILD_SALT        more text for every library's key, such as the compiler's version (optional)
# Each library is built once per key: the binary package, its source version, KIND, options and GH_BUILD_SALT, recorded
# in a stamp under $GH_PREFIX/.stamps. A library whose key matches is skipped; once one is rebuilt,
# every library after it in the same run is rebuilt too, since it may link the one just built.
# Configure and build output goes to $GH_CACHE/logs/SOURCE.log; on failure its end is shown.
GH_REBUILT=""

gh_build_dep() {
  local binary="$1" kind="$2"
  shift 2
  local src version
  read -r src version < <(gh_source_version "$binary") || return 1
  [ -n "$src" ] || return 1
  gh_check_forced_source || return 1
  gh_lock_cache || return 1
  local key="$binary $version $kind $* ${GH_BUILD_SALT:-}"
  # A pinned pool tarball is part of the key: another pin rebuilds the library. So is a forced
  # fallback: forcing one, or no longer forcing it, rebuilds the library from that source.
  local pool force
  pool="$(gh_pool_tarball "$src" "$version")"
  [ -n "$pool" ] && key="$key $pool"
  force="$(gh_effective_force "$src" "$version" 2>/dev/null)" || force=""
  [ -n "$force" ] && key="$key forced:$force"
  local stamps="$GH_PREFIX/.stamps" taken="$GH_CACHE/sources${force:+-$force}/${src}_$version/.taken"
  if [ -z "$GH_REBUILT" ] && [ -f "$stamps/$src" ] && [ "$(cat "$stamps/$src")" = "$key" ] &&
    ! gh_check_installed "$binary" "$src" 2>/dev/null; then
    echo "  $src $version: built already, but its files are no longer all in $GH_PREFIX: building again"
    GH_REBUILT=1
  fi
  if [ -z "$GH_REBUILT" ] && [ -f "$stamps/$src" ] && [ "$(cat "$stamps/$src")" = "$key" ]; then
    if [ -n "$pool" ] && [ -f "$taken" ]; then
      echo "  $src $version: built already, from $(cat "$taken")"
    else
      echo "  $src $version: built already"
    fi
    return 0
  fi
  local tree
  tree="$(gh_fetch_source "$src" "$version")" || return 1
  # Each library installs first into a stage of its own (DESTDIR), checked there, then copied into
  # $GH_PREFIX: a build whose install rules leave something out is caught even where an earlier build
  # left that file in the prefix.
  local build="$GH_CACHE/build/$src" stage="$GH_CACHE/build/$src.stage" log="$GH_CACHE/logs/$src.log"
  rm -rf "$build" "$stage" "$stamps/$src"
  mkdir -p "$build" "$GH_CACHE/logs" "$stamps" || return 1
  local jobs="${GH_JOBS:-$(nproc)}" started=$SECONDS
  echo "  $src $version: building ($kind, log in $log)"
  if ! case "$kind" in
    cmake)
      local toolchain=()
      [ -n "${GH_CMAKE_TOOLCHAIN:-}" ] && toolchain=(-DCMAKE_TOOLCHAIN_FILE="$GH_CMAKE_TOOLCHAIN")
      cmake -S "$tree" -B "$build" -G Ninja "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$GH_PREFIX" -DCMAKE_PREFIX_PATH="$GH_PREFIX" "$@" &&
        cmake --build "$build" -j "$jobs" && DESTDIR="$stage" cmake --install "$build"
      ;;
    meson)
      local cross=()
      [ -n "${GH_MESON_CROSS:-}" ] && cross=(--cross-file "$GH_MESON_CROSS")
      meson setup "$build" "$tree" "${cross[@]}" --prefix "$GH_PREFIX" --libdir lib \
        --buildtype release --wrap-mode nodownload "$@" &&
        meson compile -C "$build" -j "$jobs" && meson install -C "$build" --destdir "$stage"
      ;;
    autotools)
      local host=() wrap=(${GH_CONFIGURE_WRAPPER:-})
      [ -n "${GH_AUTOTOOLS_HOST:-}" ] && host=(--host="$GH_AUTOTOOLS_HOST")
      # A source without its configure script (as Debian's often are) gets one first. The source is
      # reached through a link of a plain name: make cannot take a path with the colon of an epoch.
      { [ -x "$tree/configure" ] || (cd "$tree" && autoreconf -fi); } &&
      ln -sfn "$tree" "$build/source" &&
      (cd "$build" && "${wrap[@]}" ./source/configure "${host[@]}" --prefix="$GH_PREFIX" \
          --libdir="$GH_PREFIX/lib" "$@" &&
        "${wrap[@]}" make -j "$jobs" && "${wrap[@]}" make install DESTDIR="$stage")
      ;;
    *)
      echo "gh_build_dep: unknown build kind '$kind' for $src (known: cmake, meson, autotools)"
      false
      ;;
  esac >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "gh_build_dep: building $src $version failed (whole log: $log)" >&2
    return 1
  fi
  gh_check_installed "$binary" "$src" "$stage$GH_PREFIX" || {
    echo "gh_build_dep: $src $version built, but its install is incomplete (log: $log)" >&2
    return 1
  }
  cp -a "$stage$GH_PREFIX/." "$GH_PREFIX/" || return 1
  rm -rf "$stage"
  echo "$key" >"$stamps/$src"
  GH_REBUILT=1
  rm -rf "$build"
  echo "  $src $version: built in $((SECONDS - started)) s"
}
