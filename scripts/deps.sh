#!/bin/bash
# Installs the Debian packages the build needs when any is missing.
# Sourced by scripts/run and scripts/test.
DORVANT_PACKAGES="build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev \
qt6-charts-dev libzip-dev libxlsxwriter-dev libsqlite3-dev libpq-dev libstemmer-dev postgresql-15 libgtest-dev libgmock-dev libbenchmark-dev \
fonts-liberation qt6-translations-l10n qt6-image-formats-plugins qt6-svg-dev xvfb xauth desktop-file-utils lintian \
appstream shared-mime-info poppler-utils \
locales python3-openpyxl \
libcpp-httplib-dev libssl-dev libsodium-dev libcurl4-openssl-dev libkainjow-mustache-dev libjs-bootstrap5 libjs-chart.js \
chromium chromium-driver python3-selenium wrk nginx-light openssl python3-aiosmtpd systemd"

# The fuzzing build (below) compiles with these.
DORVANT_FUZZ_PACKAGES="clang-14 libclang-rt-14-dev"

dorvant_install_deps() {
    local missing=()
    for pkg in $DORVANT_PACKAGES; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -ne 0 ]; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "Missing packages. Install them as root with:" >&2
            echo "  apt-get install -y ${missing[*]}" >&2
            exit 1
        fi
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q || true
        apt-get install -y -q "${missing[@]}"
    fi
    dorvant_russian_locale
}

# The users' locale: the tests of written files run under it as well as under C.UTF-8 (a
# decimal comma must never reach a file). Generated through /etc/locale.gen, so that a later
# locale-gen (an upgrade of "locales") keeps it.
dorvant_russian_locale() {
    if locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
        return 0
    fi
    if [ "$(id -u)" -ne 0 ]; then
        echo "The locale ru_RU.UTF-8 is missing; the tests that need it are skipped." >&2
        echo "Generate it as root with: sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen && locale-gen" >&2
        return 0
    fi
    if grep -q '^# *ru_RU\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        sed -i 's/^# *ru_RU\.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
    elif ! grep -q '^ru_RU\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        echo "ru_RU.UTF-8 UTF-8" >>/etc/locale.gen
    fi
    locale-gen || echo "ru_RU.UTF-8 could not be generated; the tests that need it are skipped." >&2
}

dorvant_build() {
    local root
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo $(dorvant_compiler_cache)
    cmake --build "$root/build" -j"$(nproc)"
}

# A compiler cache when the machine has one: rebuilds of an unchanged file cost nothing.
dorvant_compiler_cache() {
    if command -v ccache >/dev/null; then
        echo "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
    fi
}

# Only what the editor needs to start (the editor, its initial Nastr.ini, the command-line
# tool); the build folder is configured only when it is new, later builds re-run CMake by
# themselves when a CMakeLists.txt changed.
dorvant_build_editor() {
    local root
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    if [ ! -f "$root/build/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo $(dorvant_compiler_cache)
    fi
    cmake --build "$root/build" -j"$(nproc)" --target dorvant_editor dorvant_initial_settings dorvant_cli
}

# build-fuzz/: clang with AddressSanitizer and UndefinedBehaviorSanitizer on all it compiles,
# the libFuzzer programs fuzz_<target> of tests/fuzz and their corpus replay. Builds only the
# harnesses (scripts/fuzz runs them) and the replay (ctest of build/ runs it) and what they
# link.
dorvant_build_fuzz() {
    local root build targets
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    build="$root/build-fuzz"
    targets="test_fuzz_corpus_replay"
    for corpus in "$root"/tests/fuzz/corpus/*/; do
        targets="$targets fuzz_$(basename "$corpus")"
    done
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDORVANT_FUZZ=ON -DDORVANT_BUILD_BENCH=OFF $(dorvant_compiler_cache)
    # shellcheck disable=SC2086
    cmake --build "$build" -j"$(nproc)" --target $targets
}
