#!/bin/sh
# Runs .ci/run as CI does, in a fresh minimal Debian 12 made with
# debootstrap, on a clean clone of the repository's committed HEAD: the
# check that the suite passes on a system that has never seen Curvana.
#
#     sudo sh scripts/fresh-check.sh [ROOT]
#
# ROOT (default: a new folder under /var/tmp) must not exist yet or be
# empty. The run gets a bare environment: HOME, PATH and CI=true only, no
# DISPLAY, LANG or TERM, and no standard input. JOBS, when set, is handed
# to make as its number of parallel jobs (default: every core). MIRROR
# names the Debian mirror (default: deb.debian.org). KEEP_ROOT=1 leaves the
# system in place afterwards; otherwise it is removed.
#
# Needs root (for debootstrap, the mounts and chroot), debootstrap, git and
# the network to the Debian mirror. Ends with the status of .ci/run.
set -eu

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh-check: run as root (debootstrap, mount and chroot need it)" >&2
    exit 2
fi
for tool in debootstrap git chroot mount umount; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "fresh-check: $tool is missing (apt-get install debootstrap git)" >&2
        exit 2
    fi
done

source_dir=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$source_dir" rev-parse HEAD)
mirror=${MIRROR:-http://deb.debian.org/debian}
root=${1:-}
if [ -z "$root" ]; then
    root=$(mktemp -d /var/tmp/curvana-fresh.XXXXXX)
fi
mkdir -p "$root"
root=$(cd "$root" && pwd)
if [ -n "$(ls -A "$root")" ]; then
    echo "fresh-check: $root is not empty" >&2
    exit 2
fi

mounted=""
finish() {
    status=$?
    for m in $mounted; do
        umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
    done
    if [ "${KEEP_ROOT:-0}" = 1 ]; then
        echo "fresh-check: the system is kept in $root"
    elif ! grep -q " $root/" /proc/mounts; then
        rm -rf --one-file-system "$root"
    else
        echo "fresh-check: $root still has mounts and was not removed" >&2
    fi
    exit $status
}
trap finish EXIT
trap 'exit 130' INT TERM

start=$(date +%s)
echo "fresh-check: Debian 12 (minbase) into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror"

# The updates and security archives, as an installed Debian has them.
security=$(dirname "$mirror")/debian-security
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb $security bookworm-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Packages installed in the chroot start no services of their own.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

# Innermost last, so that the reverse order unmounts them.
mount -t proc proc "$root/proc" && mounted="$root/proc $mounted"
mount -t sysfs sysfs "$root/sys" && mounted="$root/sys $mounted"
mount --bind /dev "$root/dev" && mounted="$root/dev $mounted"
mount --bind /dev/pts "$root/dev/pts" && mounted="$root/dev/pts $mounted"
mount -t tmpfs shm "$root/dev/shm" && mounted="$root/dev/shm $mounted"

echo "fresh-check: a clean clone of $commit"
mkdir -p "$root/root/ci"
git clone --quiet --no-checkout --no-hardlinks "$source_dir" "$root/root/ci/curvana"
git -C "$root/root/ci/curvana" checkout --quiet --detach "$commit"

jobs=""
if [ -n "${JOBS:-}" ]; then
    jobs="JOBS=$JOBS"
fi
echo "fresh-check: .ci/run"
set +e
chroot "$root" /usr/bin/env -i HOME=/root \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin CI=true $jobs \
    /bin/bash -c 'cd /root/ci/curvana && bash .ci/run </dev/null'
status=$?
set -e
echo "fresh-check: .ci/run ended with status $status after $(($(date +%s) - start)) s"
exit $status
