#!/bin/sh
# Installs what the build needs and this machine lacks.
#
#   tools/install-deps.sh Rcpp testthat        R packages R cannot load yet
#   tools/install-deps.sh --deb libgtest-dev   Debian packages not installed yet
#   tools/install-deps.sh --optional Rmpfr     the same, but what cannot be
#   tools/install-deps.sh --deb --optional X   installed is reported, not an error
#
# As root on Debian, R packages come prebuilt from Debian's r-cran-*
# packages; whatever is still missing then comes from CRAN, into the user's
# library (R_LIBS_USER) when the site library is not writable. Debian
# packages need root and apt-get: anyone else is told which are missing.
set -eu

CRAN=${CRAN:-https://cloud.r-project.org}

is_root_with_apt() {
  [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1
}

# Other apt or dpkg runs may hold the locks: apt-get install waits for
# dpkg's lock itself, while a refresh of the package lists that fails is
# tried again for up to five minutes.
apt_get() {
  apt-get -o DPkg::Lock::Timeout=600 "$@"
}

apt_update() {
  tries=1
  until apt-get update >/dev/null; do
    [ "$tries" -lt 30 ] || return 1
    tries=$((tries + 1))
    sleep 10
  done
}

# apt-get install, refreshing the package lists once if they are stale.
apt_install() {
  export DEBIAN_FRONTEND=noninteractive
  apt_get install -y --no-install-recommends "$@" >/dev/null 2>&1 ||
    { apt_update && apt_get install -y --no-install-recommends "$@" >/dev/null; }
}

missing_r_packages() {
  Rscript -e 'p <- commandArgs(TRUE)
    cat(p[!vapply(p, requireNamespace, NA, quietly = TRUE)])' "$@"
}

# Debian's names for the given R packages: r-cran-<name in lower case>.
r_cran_names() {
  for p; do
    echo "r-cran-$(echo "$p" | tr '[:upper:]' '[:lower:]')"
  done
}

# The r-cran-* packages that Debian offers for the given R packages.
debian_names() {
  for deb in $(r_cran_names "$@"); do
    apt-cache show "$deb" >/dev/null 2>&1 && echo "$deb"
  done
  return 0
}

install_r_packages() {
  missing=$(missing_r_packages "$@")
  [ -n "$missing" ] || return 0
  if is_root_with_apt; then
    debs=$(debian_names $missing)
    if [ -z "$debs" ]; then
      apt_update
      debs=$(debian_names $missing)
    fi
    if [ -n "$debs" ]; then
      echo "installing from Debian: $debs"
      apt_install $debs || true
    fi
    missing=$(missing_r_packages $missing)
    [ -n "$missing" ] || return 0
  fi
  echo "installing from CRAN: $missing"
  Rscript -e 'p <- commandArgs(TRUE)
    lib <- .libPaths()[1]
    if (file.access(lib, 2) != 0) {
      lib <- Sys.getenv("R_LIBS_USER")
      dir.create(lib, recursive = TRUE, showWarnings = FALSE)
    }
    install.packages(p, lib = lib, repos = Sys.getenv("CRAN"), quiet = TRUE,
                     Ncpus = max(1L, parallel::detectCores(), na.rm = TRUE))' $missing || true
  missing=$(missing_r_packages $missing)
  [ -n "$missing" ] || return 0
  if is_root_with_apt; then
    echo "could not install the R packages: $missing" >&2
  else
    debs=$(r_cran_names $missing)
    echo "could not install the R packages: $missing (from CRAN they may need" \
      "system libraries first; as root on Debian: apt-get install" \
      "$(echo $debs))" >&2
  fi
  [ "$optional" = yes ]
}

install_debs() {
  missing=$(for p; do
    dpkg-query -W -f '${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || echo "$p"
  done)
  [ -n "$missing" ] || return 0
  if is_root_with_apt; then
    echo "installing from Debian:" $missing
    apt_install $missing && return
    echo "could not install the Debian packages:" $missing >&2
  else
    echo "missing system packages:" $missing "(install them with apt-get as root)" >&2
  fi
  [ "$optional" = yes ]
}

export CRAN
deb=no
optional=no
while [ $# -gt 0 ]; do
  case "$1" in
    --deb) deb=yes ;;
    --optional) optional=yes ;;
    *) break ;;
  esac
  shift
done
if [ "$deb" = yes ]; then
  install_debs "$@"
else
  install_r_packages "$@"
fi
