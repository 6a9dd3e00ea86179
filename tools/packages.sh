# What ./dev needs of the machine, and how it gets it. The names are those of Debian 12.

declare -A PACKAGES=(
    [build]="g++ cmake ninja-build ccache libsodium-dev libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
             libssl-dev nlohmann-json3-dev python3"
    [test]="clang-19 clang-format-19 libclang-rt-19-dev llvm-19 valgrind strace python3-pytest python3-pytest-xdist
            python3-cryptography chromium chromium-driver python3-selenium"
    [lint]="clang-tidy-19"
    [windows]="g++-mingw-w64-x86-64-posix dpkg-dev make autoconf automake libtool"
    [wine]="wine wine64"
)

CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/kov

# need SET...: installs what is missing of these sets of packages.
need() {
    local set wanted=() missing=() package
    for set in "$@"; do wanted+=(${PACKAGES[$set]}); done
    if ! command -v apt-get >/dev/null; then
        echo "This system has no apt-get. If a step fails, install its forms of: ${wanted[*]}" >&2
        return
    fi
    local installed
    installed=$(dpkg-query -W -f '${db:Status-Status} ${Package}\n' "${wanted[@]}" 2>/dev/null || true)
    for package in "${wanted[@]}"; do
        grep -qxF "installed $package" <<<"$installed" || missing+=("$package")
    done
    if ((${#missing[@]})); then
        echo "Installing missing packages: ${missing[*]}" >&2
        local as_root=()
        ((EUID == 0)) || as_root=(sudo)
        "${as_root[@]}" apt-get update -qq >&2 || true
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
    if [[ " $* " == *" windows "* ]]; then need_windows_libraries; fi
}

# Unpacks Debian's sources of the packages into the current folder, without touching the system's own lists.
fetch_sources() {
    mkdir -p apt/sources apt/lists/partial apt/cache
    local list
    for list in /etc/apt/sources.list /etc/apt/sources.list.d/*; do
        grep -qs 'debian' "$list" || continue
        sed -E 's/^deb /deb-src /; s/^Types:.*/Types: deb-src/' "$list" >"apt/sources/$(basename "$list")"
    done
    local options=(-qq -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$PWD/apt/sources"
        -o "Dir::State::Lists=$PWD/apt/lists" -o "Dir::Cache=$PWD/apt/cache" -o "APT::Sandbox::User=$(id -un)")
    apt-get "${options[@]}" update || true
    apt-get "${options[@]}" source "$@"
}

# cross_build SOURCE_FOLDER [CMAKE_OPTION...]
cross_build() {
    local folder=build-$(basename "$1")
    cmake -S "$@" -B "$folder" -G Ninja --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$CACHE/windows"
    cmake --build "$folder" --target install
}

# Debian has no Windows builds of libsodium, fmt and GoogleTest, so they are made once and kept in the cache.
need_windows_libraries() {
    [[ -e $CACHE/windows/complete ]] && return
    local toolchain=$PWD/cmake/mingw.cmake work=$CACHE/windows-sources log=$CACHE/windows.log
    echo "Building libsodium, fmt and GoogleTest for Windows in $CACHE (log: $log)" >&2
    rm -rf "$work"
    mkdir -p "$work"
    (
        cd "$work"
        fetch_sources libsodium fmtlib
        cross_build fmtlib-*/ -DFMT_TEST=OFF -DFMT_DOC=OFF
        cross_build /usr/src/googletest
        cd libsodium-*/
        [[ -x configure ]] || autoreconf -fi
        ./configure --host=x86_64-w64-mingw32 --prefix="$CACHE/windows" --disable-shared \
            CC=x86_64-w64-mingw32-gcc-posix CFLAGS="-O2 -Wa,-muse-unaligned-vector-move"
        make -j "$(nproc)" -C src install
    ) >"$log" 2>&1
    rm -rf "$work"
    touch "$CACHE/windows/complete"
}

# Keeps one Wine server for the rest of this script, since starting one for each program takes seconds.
start_wine() {
    export WINEPREFIX=$CACHE/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
    mkdir -p "$WINEPREFIX"
    if wineserver --persistent 2>/dev/null; then trap 'wineserver --kill || true' EXIT; fi
    wineboot --init </dev/null >/dev/null 2>&1
}
