#!/usr/bin/env bash
# Makes sure everything the build, the tests and the screenshot tools need is present.
# Checks the tools and libraries themselves, so a machine that has them all (any distribution)
# installs nothing; on Debian and Ubuntu the missing packages are installed with apt (as root,
# or through sudo for apt alone); elsewhere it says what to install.
set -euo pipefail

missing=()        # what is missing, in words
debs=()           # the Debian packages that bring it
need() { missing+=("$1"); shift; debs+=("$@"); }

have() { command -v "$1" >/dev/null 2>&1; }
have_pc() { have pkg-config && pkg-config --exists "$1"; }
have_file() { compgen -G "$1" >/dev/null; }

have c++ || have g++ || have clang++ || need "a C++20 compiler (GCC 12 or Clang 14 or newer)" build-essential
have cmake || need "CMake 3.25 or newer" cmake
have ninja || need "Ninja" ninja-build
have pkg-config || need "pkg-config" pkg-config
have_pc sqlite3 || need "SQLite 3 development files" libsqlite3-dev
have_pc libsodium || need "libsodium development files" libsodium-dev
have_pc xlsxwriter || need "libxlsxwriter development files" libxlsxwriter-dev
have_pc libzip || need "libzip development files" libzip-dev
have_pc pugixml || need "pugixml development files" libpugixml-dev
have_pc freexl || need "FreeXL development files" libfreexl-dev
have_pc freetype2 || need "FreeType development files (text widths in exported sheets)" libfreetype-dev
have_pc fontconfig || need "Fontconfig development files (the font a reader's machine substitutes)" libfontconfig-dev
have_file "/usr/lib/*/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" || have_file "/usr/lib*/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" \
  || need "Qt 6 Widgets development files" qt6-base-dev qt6-base-dev-tools libgl-dev
have_file "/usr/share/qt6/translations/qtbase_zh_CN.qm" || have_file "/usr/lib*/qt6/translations/qtbase_zh_CN.qm" \
  || need "Qt 6 Chinese translations (standard buttons and file dialogs)" qt6-translations-l10n
have_file "/usr/lib/*/cmake/GTest/GTestConfig.cmake" || have_file "/usr/lib*/cmake/GTest/GTestConfig.cmake" \
  || need "GoogleTest" libgtest-dev
have xvfb-run || need "Xvfb and xvfb-run (screenshots)" xvfb xauth
have import || need "ImageMagick (screenshots)" imagemagick
have openbox || need "a window manager (screenshots as a laptop shows them)" openbox
# The test run's other stages: a Clang build, clang-tidy, libFuzzer, the .deb package.
have clang++ || need "Clang (the second compiler the tests build with)" clang
have run-clang-tidy || need "clang-tidy" clang-tidy
have_file "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a" \
  || need "Clang's sanitizer and libFuzzer runtimes" libclang-rt-dev
have dpkg-shlibdeps || need "dpkg-dev (the package's dependencies)" dpkg-dev
have setpriv || need "setpriv (tests run unprivileged)" util-linux
{ have pdftotext && have pdffonts; } || need "poppler-utils (the PDF tests read the pages back)" poppler-utils
{ have fc-list && fc-list 2>/dev/null | grep -qi "Zen Hei"; } || need "the font WenQuanYi Zen Hei (Chinese text)" fonts-wqy-zenhei

[ ${#missing[@]} -eq 0 ] && exit 0

if ! have apt-get; then
  echo "Missing on this machine:" >&2
  printf '  - %s\n' "${missing[@]}" >&2
  echo "Install them with your distribution's package manager (on Debian: ${debs[*]}), then run this again." >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then apt_=(apt-get); else apt_=(sudo apt-get); fi
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${debs[*]}" >&2
"${apt_[@]}" update -qq
"${apt_[@]}" install -y -qq --no-install-recommends "${debs[@]}"
