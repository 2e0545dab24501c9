# Shared by scripts/test and scripts/run: the Debian packages the build, the program and the tests need.
# shellcheck shell=bash

TW_PACKAGES=(
  g++ cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libzip-dev zlib1g-dev libcurl4-openssl-dev libgumbo-dev
  libfluidsynth-dev libasound2-dev timgm6mb-soundfont libfftw3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zip unzip xvfb xauth xdotool openbox python3 python3-mido imagemagick
  curl python3-aiosmtpd
  fonts-liberation2 poppler-utils enscript ghostscript
  desktop-file-utils xdg-utils shared-mime-info libglib2.0-bin
  x11-utils libx11-dev libxcb1-dev libglib2.0-dev libgtk-3-dev findutils util-linux
)

# Installs only what is missing, quietly; apt-get update runs only when something is.
tw_install_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

tw_jobs() {
  nproc 2>/dev/null || echo 2
}

# tw_configure_build <build dir> [cmake options...]
tw_configure_build() {
  local dir=$1
  shift
  # Paths inside the checkout become relative for the compiler cache, so a clone in another folder
  # reuses what an earlier build compiled.
  export CCACHE_BASEDIR=$TW_ROOT CCACHE_NOHASHDIR=1
  cmake -S "$TW_ROOT" -B "$TW_ROOT/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$TW_ROOT/$dir" -j "$(tw_jobs)"
}
