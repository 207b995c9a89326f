#!/usr/bin/env bash
# The Debian package on a brand-new Debian 12 system (debootstrap, minbase), used as a
# user would: `apt install ./chirolab_<version>_<arch>.deb` must pull every dependency;
# `chirolab` starts from any folder and shows its window, its About box and --version
# agree with the package's version, the simulated glove feeds it, "&Glove" > "&Main 3D"
# finds the hand and its textures with no "Error" box; `apt remove chirolab` then leaves
# no file of the package (what `dpkg -L chirolab` listed, compared with the file system).
#   tests/package/check_in_fresh_debian.sh         (as root; 10 to 15 minutes)
#       builds the package first, in another brand-new system given only build-essential
#       and the Build-Depends (apt-get build-dep), from a clone of the committed HEAD
#   tests/package/check_in_fresh_debian.sh DEB     (as root; 2 to 5 minutes)
#       checks that package (scripts/package makes build-package/chirolab_*.deb)
# The base system is the one ../shared/tools/fresh-debian-check caches in
# /var/tmp/fresh-debian/base.tar, made here by debootstrap when it is missing; the
# systems are unpacked in a folder of this check's own, /var/tmp/chirolab-package-check,
# and removed at the end. The logs and the screenshots of the run stay in that folder.
set -uo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=/var/tmp/chirolab-package-check
root=$work/root
base=/var/tmp/fresh-debian/base.tar
[ -s "$base" ] || base=$work/base.tar

if [ "$(id -u)" -ne 0 ]; then echo "à lancer en root (chroot)" >&2; exit 2; fi
if [ $# -ge 1 ] && [ ! -f "$1" ]; then echo "pas de paquet $1" >&2; exit 2; fi

step() { echo "== $*"; }
failed() {
    echo "ÉCHEC : $*"
    exit 1
}
unmount() { for m in dev/pts dev proc sys; do umount -l "$root/$m" 2>/dev/null; done; }
drop_system() { unmount; rm -rf "$root"; }
trap drop_system EXIT

# A brand-new Debian 12 in $root.
new_system() {
    drop_system
    mkdir -p "$root"
    if [ ! -s "$base" ]; then
        step "debootstrap de Debian 12 (une fois, gardé dans $base)"
        local mirror
        mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null)
        [ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list)
        debootstrap --variant=minbase bookworm "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1 ||
            failed "debootstrap, voir $work/debootstrap.log"
        tar -C "$work/base" -cf "$base" . && rm -rf "$work/base"
    fi
    tar -C "$root" -xf "$base"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    mount --bind /proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount --bind /sys "$root/sys"
    inside apt-get update -qq || failed "apt-get update"
}

inside() {
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

mkdir -p "$work"
rm -rf "$work/shots" "$work"/*.log "$work"/*.deb
mkdir -p "$work/shots"

if [ $# -ge 1 ]; then
    deb=$(realpath "$1")
else
    step "construction du paquet sur une Debian 12 neuve (log : $work/build.log)"
    new_system
    git -C "$source_dir" bundle create "$root/root/repo.bundle" HEAD >/dev/null 2>&1 ||
        failed "pas de commit à construire"
    SECONDS=0
    inside bash -c 'apt-get install -y -qq --no-install-recommends build-essential git &&
        git clone -q /root/repo.bundle /root/build/chirolab &&
        cd /root/build/chirolab &&
        apt-get build-dep -y --no-install-recommends ./ &&
        dpkg-buildpackage -us -uc -b -j"$(nproc)"' >"$work/build.log" 2>&1 ||
        { tail -n 25 "$work/build.log"; failed "dpkg-buildpackage sur la Debian neuve"; }
    echo "   construit en ${SECONDS} s : $(cd "$root/root/build" && ls ./*.deb | tr '\n' ' ')"
    cp "$root"/root/build/chirolab_*.deb "$work/" || failed "pas de chirolab_*.deb"
    deb=$(ls "$work"/chirolab_*.deb)
fi
version=$(dpkg-deb -f "$deb" Version)

new_system
name=$(basename "$deb")
cp "$deb" "$root/root/$name"
step "paquet : $name ($version, $(du -k "$deb" | cut -f1) kio)"
# What the package holds and what of it the new system already has (the folders it
# shares with the system, such as /usr/bin).
dpkg-deb -c "$deb" | awk '{ sub(/^\.\//, "/", $6); sub(/\/$/, "", $6); print $6 }' |
    grep -v '^$' | sort >"$work/contents"
while read -r path; do
    if [ -e "$root$path" ] || [ -L "$root$path" ]; then echo "$path"; fi
done <"$work/contents" >"$work/there-before"
inside dpkg-query -W -f='${Package}\n' | sort >"$work/packages-before"

step "apt install ./$name"
inside bash -c "cd /root && apt install -y ./$name" >"$work/install.log" 2>&1 ||
    { tail -n 20 "$work/install.log"; failed "apt install ./$name"; }
inside dpkg-query -W -f='${Package}\n' | sort >"$work/packages-after"
pulled=$(comm -13 "$work/packages-before" "$work/packages-after" | grep -vx chirolab | wc -l)
echo "   $pulled paquets tirés par apt avec chirolab"
inside dpkg -L chirolab | sort >"$work/listed"
echo "   dpkg -L chirolab : $(wc -l <"$work/listed") chemins"

step "ce qu'il faut au programme est là, avant tout outil de test"
for command in Chirolab chirolab chirolab-glovesim; do
    inside sh -c "command -v $command" >/dev/null || failed "la commande $command manque"
done
# The patterns are expanded inside the new system, not here.
for file in '/usr/bin/Chirolab' '/usr/bin/chirolab-glovesim' \
    '/usr/lib/*/chirolab/libTactilink.so' '/usr/lib/*/chirolab/libManovis.so' \
    '/usr/lib/*/chirolab/libChirolabMessage.so' '/usr/lib/*/qt6/plugins/platforms/libqxcb.so' \
    '/usr/lib/*/dri/swrast_dri.so'; do
    resolved=$(inside sh -c "ls $file" 2>/dev/null) || failed "$file manque"
    missing=$(inside ldd "$resolved" | grep 'not found')
    [ -z "$missing" ] || failed "$resolved : $missing"
done
echo "   programme, bibliothèques, greffon xcb de Qt, OpenGL logiciel : aucune bibliothèque manquante"
for font in "DejaVu Sans Condensed:DejaVuSansCondensed.ttf" "Liberation Serif:LiberationSerif-Regular.ttf"; do
    matched=$(inside fc-match -f '%{file}' "${font%%:*}")
    [ "$(basename "$matched")" = "${font#*:}" ] || failed "police ${font%%:*} : $matched"
done
echo "   polices des dialogues (DejaVu Sans Condensed) et des axes (Liberation Serif) : là"
[ -f "$root/usr/share/qt6/translations/qtbase_fr.qm" ] ||
    failed "traductions françaises de Qt (qt6-translations-l10n) absentes"
echo "   traductions françaises de Qt : là"

step "outils de test (serveur X virtuel, bus d'accessibilité)"
inside apt-get install -y -qq --no-install-recommends xvfb xauth x11-utils xdotool imagemagick \
    at-spi2-core python3-pyatspi dbus-x11 python3 >"$work/tools.log" 2>&1 ||
    { tail -n 20 "$work/tools.log"; failed "installation des outils de test"; }

step "chirolab en marche (serveur X virtuel, dbus-run-session)"
mkdir -p "$root/root/check"
cp "$source_dir"/tests/e2e/{harness.py,glovelog.py,versions.py,test_install.py,test_install_viewer.py} \
    "$source_dir/tests/e2e/isolated.sh" "$source_dir/tests/package/installed_program.py" \
    "$root/root/check/"
# An X server that picks a display free on the whole machine (-displayfd): the new
# system shares the machine's X sockets.
inside bash -c "cd /tmp && /root/check/isolated.sh python3 /root/check/installed_program.py \
    '$version' /root/check/shots" 2>&1 | grep -v '^dbus-daemon\|^SpiRegistry' | sed 's/^/   /'
status=${PIPESTATUS[0]}
cp -r "$root/root/check/shots/." "$work/shots/" 2>/dev/null
[ "$status" -eq 0 ] || failed "le programme installé (statut $status)"

step "apt remove chirolab"
inside apt remove -y chirolab >"$work/remove.log" 2>&1 ||
    { tail -n 20 "$work/remove.log"; failed "apt remove chirolab"; }
leftovers=()
while read -r path; do
    [ "$path" != "/." ] || continue
    [ -e "$root$path" ] || [ -L "$root$path" ] || continue
    grep -qxF "$path" "$work/there-before" && continue
    # A folder another installed package owns stays, rightly.
    if [ -d "$root$path" ] && [ ! -L "$root$path" ] && inside dpkg-query -S "$path" >/dev/null 2>&1; then
        continue
    fi
    leftovers+=("$path")
done <"$work/listed"
if [ ${#leftovers[@]} -gt 0 ]; then
    printf '   reste : %s\n' "${leftovers[@]}"
    failed "${#leftovers[@]} chemins du paquet restent après apt remove"
fi
inside sh -c 'command -v chirolab' >/dev/null && failed "la commande chirolab reste"
echo "   aucun des $(wc -l <"$work/listed") chemins de dpkg -L chirolab ne reste (hors dossiers du système)"
echo "OK: $name installé par apt sur une Debian 12 neuve, lancé, vue 3D complète, retiré sans reste"
