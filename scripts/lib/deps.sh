# Shared by the scripts: make sure the Debian packages that
# the build and the tests use are installed. Installs with apt-get as root or
# through sudo; otherwise prints the one command to run. With CI=true a
# package that cannot be installed fails the run.
#
# Every package that is used is named here, and installs never take
# recommended packages (--no-install-recommends): a name missing from these
# lists then fails on every machine, not only on one set to skip them.

CARD_BUILD_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libgl-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libpng-dev libgif-dev libjpeg62-turbo-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  libfreetype-dev libharfbuzz-dev libfontconfig-dev fonts-dejavu-core
  # card-pictures.sh deflates the page's pictures with perl's zlib.
  perl
)
# The Windows program: the cross compiler, and icoutils for its icon.
CARD_WINDOWS_PACKAGES=(
  g++-mingw-w64-i686 mingw-w64-i686-dev binutils-mingw-w64-i686 icoutils
)
# The Debian package: dpkg-shlibdeps finds what the programs link against.
CARD_DEBIAN_PACKAGES=(
  dpkg-dev file
)
# The browser card: Debian's emscripten (works offline) builds it; its
# tests drive Chromium and Firefox (on Xvfb) through puppeteer-core from npm,
# and read the maker's clips with ffmpeg's ffprobe and ffmpeg.
CARD_WEB_PACKAGES=(
  emscripten
)
CARD_WEB_TEST_PACKAGES=(
  chromium firefox-esr xvfb xauth ffmpeg
)
# Node and npm: the card maker is made with them (fflate and pako come from
# npm), and the tests run on them. Where they come from elsewhere (a newer
# node than Debian's), the Debian npm would not install beside it; take
# Debian's only when none is here.
CARD_MAKER_PACKAGES=()
if ! command -v npm >/dev/null 2>&1; then
  CARD_MAKER_PACKAGES+=(nodejs npm)
fi
CARD_WEB_TEST_PACKAGES+=(${CARD_MAKER_PACKAGES[@]+"${CARD_MAKER_PACKAGES[@]}"})
# The end-to-end tests: Xvfb needs the X core fonts of xfonts-base (its
# "fixed" font), and so does the native program's error box; Wine's 32-bit
# OpenGL needs the i386 libGL and Mesa's i386 drivers. The clips' sound is
# measured with ffmpeg's own loudness meter (ffmpeg). card-tex greeting's
# tests draw emoji in colour with Noto Color Emoji (and every other script
# they use with DejaVu, a build package).
CARD_TEST_PACKAGES=(
  clang libgtest-dev libgmock-dev libbenchmark-dev valgrind fonts-noto-color-emoji
  xvfb xauth xfonts-base libx11-dev libxtst-dev libxfixes-dev
  "${CARD_WINDOWS_PACKAGES[@]}" "${CARD_DEBIAN_PACKAGES[@]}" "${CARD_WEB_PACKAGES[@]}"
  "${CARD_WEB_TEST_PACKAGES[@]}"
  wine wine32:i386 libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386
  util-linux ffmpeg
)

# clang's own runtime, which the fuzz run links (libFuzzer), is packaged per
# clang version, as libclang-rt-N-dev for clang-N. Prints the name for the
# clang that "clang" is here: on Debian and Ubuntu it is a link into
# /usr/lib/llvm-N/, otherwise its own version tells.
card_clang_runtime_package() {
  local clang version
  clang=$(command -v clang) || return 1
  version=$(readlink -f "$clang" | sed -n 's|^/usr/lib/llvm-\([0-9][0-9]*\)/.*|\1|p')
  [ -n "$version" ] || version=$("$clang" -dumpversion 2>/dev/null | cut -d. -f1)
  [[ "$version" =~ ^[0-9]+$ ]] || return 1
  echo "libclang-rt-$version-dev"
}

card_missing_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  echo "${missing[@]}"
}

card_need_i386() {
  local package
  for package in "$@"; do
    [[ "$package" == *:i386 ]] && return 0
  done
  return 1
}

# card_install_packages PACKAGE...: installs whatever of them is missing.
card_install_packages() {
  local missing
  missing=$(card_missing_packages "$@")
  [ -z "$missing" ] && return 0

  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo="sudo"
    else
      echo "These packages are missing: $missing" >&2
      echo "Install them with:" >&2
      if card_need_i386 $missing; then
        echo "  sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install -y --no-install-recommends $missing" >&2
      else
        echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends $missing" >&2
      fi
      return 1
    fi
  fi
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "These packages are missing and there is no apt-get here: $missing" >&2
    return 1
  fi
  echo "Installing: $missing"
  if card_need_i386 $missing && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386 || return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || return 1
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing || return 1
}

# Everything scripts/test uses: the build and test packages, then, once clang
# is there, its runtime.
card_install_test_packages() {
  card_install_packages "${CARD_BUILD_PACKAGES[@]}" "${CARD_TEST_PACKAGES[@]}" || return 1
  local runtime
  if ! runtime=$(card_clang_runtime_package); then
    echo "clang is installed, but its version cannot be told: no runtime package to install" >&2
    return 1
  fi
  card_install_packages "$runtime"
}

# card_configure PRESET: configures build/PRESET for a person's own build if
# it is not configured yet, or if the tests left warnings turned into errors
# there (a newer compiler's new warning must never stop a person's build).
# With CARD_KEEP_BUILD_SETTINGS=1 (scripts/test packs with the build it has
# just tested) a configured build is used as it is.
card_configure() {
  local preset=$1 cache=build/$1/CMakeCache.txt
  if [ ! -f "$cache" ]; then
    if [ "$preset" = native ]; then
      cmake --preset native -DCARD_BUILD_TESTS=OFF -DCARD_BUILD_BENCH=OFF >/dev/null
    else
      cmake --preset "$preset" >/dev/null
    fi
  elif [ "${CARD_KEEP_BUILD_SETTINGS:-}" != 1 ] && grep -q '^CARD_WERROR:BOOL=ON$' "$cache"; then
    cmake --preset "$preset" -DCARD_WERROR=OFF >/dev/null
  fi
}

# card_name_windows_build: the web build makes the card maker, which carries
# the Windows build's program (build/windows, built first).
card_name_windows_build() {
  local cache=build/web/CMakeCache.txt
  grep -qxF "CARD_WINDOWS_BUILD:PATH=$PWD/build/windows" "$cache" 2>/dev/null ||
    cmake build/web -DCARD_WINDOWS_BUILD="$PWD/build/windows" >/dev/null
}
