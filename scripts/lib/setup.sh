# Shared by scripts/run and scripts/test: installs what is missing, then builds.
# Sourced, not run.

CHIROLAB_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

CHIROLAB_PACKAGES=(
    build-essential cmake pkg-config git python3
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6opengl6-dev
    freeglut3-dev libglu1-mesa-dev libgl-dev libgl1-mesa-dri libx11-dev libxext-dev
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

# chirolab_install_packages [PACKAGE...]: the project's packages and those named.
chirolab_install_packages() {
    local missing=()
    local pkg
    for pkg in "${CHIROLAB_PACKAGES[@]}" "$@"; do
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

# chirolab_build DIR [cmake options...]: configures DIR and builds everything in it.
chirolab_build() {
    local dir=$1
    shift
    cmake -S "$CHIROLAB_ROOT" -B "$CHIROLAB_ROOT/$dir" "$@" || return
    cmake --build "$CHIROLAB_ROOT/$dir" -j "$(chirolab_jobs)"
}

# chirolab_run_tests DIR: the unit, window and end-to-end tests of the build in DIR, on a
# virtual X server (benchmarks and fuzz targets have runs of their own).
chirolab_run_tests() {
    local dir=$1
    local jobs
    jobs=$(chirolab_jobs)
    local xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")
    "${xvfb[@]}" ctest --test-dir "$CHIROLAB_ROOT/$dir" --output-on-failure -j "$jobs" \
        -LE 'bench|fuzz|e2e' || return
    # Each end-to-end run drives a whole program, its X server and software OpenGL: fewer
    # at a time keeps them from starving one another.
    local e2e_jobs=$((jobs / 2 > 4 ? 4 : (jobs / 2 < 1 ? 1 : jobs / 2)))
    echo "== Tests de bout en bout ($dir)"
    "${xvfb[@]}" ctest --test-dir "$CHIROLAB_ROOT/$dir" --output-on-failure -j "$e2e_jobs" -L e2e
}

# chirolab_build_runnable DIR: configures DIR and builds only what scripts/run starts
# (the program, its libraries, glovesim and the data files), not the tests.
chirolab_build_runnable() {
    local dir=$1
    cmake -S "$CHIROLAB_ROOT" -B "$CHIROLAB_ROOT/$dir" || return
    cmake --build "$CHIROLAB_ROOT/$dir" -j "$(chirolab_jobs)" --target chirolab_runnable
}

# The program is a window application: without a graphical session it cannot start.
# Says so in French and how to run it on a virtual screen; returns non-zero.
chirolab_require_display() {
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        cat >&2 <<'MESSAGE'
Chirolab est un programme à fenêtres : il lui faut une session graphique, et aucune
n'est ouverte ici (ni DISPLAY ni WAYLAND_DISPLAY n'est défini).
Lancez scripts/run depuis un terminal du bureau, ou, sans écran, sur un écran virtuel :
    xvfb-run -a scripts/run
(xvfb-run vient du paquet xvfb : sudo apt-get install xvfb)
MESSAGE
        return 1
    fi
}

# An X display that is named but does not answer (a closed session, a forwarding gone)
# is found before the build, not by the program after it.
chirolab_require_live_display() {
    if [ -z "${DISPLAY:-}" ] || ! command -v xdpyinfo >/dev/null; then return 0; fi
    if ! xdpyinfo >/dev/null 2>&1; then
        echo "L'écran « $DISPLAY » ne répond pas : Chirolab ne peut pas y ouvrir sa fenêtre." >&2
        echo "Lancez scripts/run depuis la session graphique, ou : xvfb-run -a scripts/run" >&2
        return 1
    fi
}
