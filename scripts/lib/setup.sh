# Shared by scripts/run and scripts/test: installs what is missing, then builds.
# Sourced, not run.

CHIROLAB_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

CHIROLAB_PACKAGES=(
    build-essential cmake pkg-config git python3
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6opengl6-dev
    freeglut3-dev libglu1-mesa-dev libgl-dev libgl1-mesa-dri
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth x11-utils xdotool imagemagick
    at-spi2-core python3-pyatspi dbus-x11
    fonts-dejavu-core fonts-dejavu-extra fonts-liberation
    libassimp-dev zlib1g-dev
    qt6-translations-l10n
    liblo-dev liblo-tools puredata-core
)

chirolab_as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

chirolab_install_packages() {
    local missing=()
    local pkg
    for pkg in "${CHIROLAB_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installation des paquets manquants : ${missing[*]}"
        chirolab_as_root apt-get update
        chirolab_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

chirolab_jobs() {
    nproc 2>/dev/null || echo 2
}

# chirolab_build DIR [cmake options...]
chirolab_build() {
    local dir=$1
    shift
    cmake -S "$CHIROLAB_ROOT" -B "$CHIROLAB_ROOT/$dir" "$@"
    cmake --build "$CHIROLAB_ROOT/$dir" -j "$(chirolab_jobs)"
}
