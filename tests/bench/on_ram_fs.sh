#!/usr/bin/env bash
# Runs a command with TMPDIR on a fresh file system made in RAM, so that the
# benchmark's trees live on that file system and not on the shared disk:
#   tests/bench/on_ram_fs.sh ext4|xfs|btrfs COMMAND [ARG...]
# e.g. tests/bench/on_ram_fs.sh xfs build/trashlet-bench trash
# The image (4 GB, sparse) is a file in /dev/shm, mounted through a loop
# device in a private mount namespace (root only) and removed at the end.
set -euo pipefail
if (($# < 2)); then
  echo "usage: $0 ext4|xfs|btrfs COMMAND [ARG...]" >&2
  exit 2
fi
type=$1
shift
case "$type" in
  ext4) mkfs=(mkfs.ext4 -q -F -i 4096) ;;  # room for a million small files
  xfs) mkfs=(mkfs.xfs -q -f) ;;
  btrfs) mkfs=(mkfs.btrfs -q -f) ;;
  *) echo "$0: no such file system here: $type" >&2; exit 2 ;;
esac
image=$(mktemp /dev/shm/trashlet-bench-XXXXXX.img)
trap 'rm -f "$image"' EXIT
truncate -s 4G "$image"
"${mkfs[@]}" "$image" >/dev/null
# Inside the namespace: mount, run, and the mount goes with the namespace.
unshare -m --propagation private bash -c '
  set -e
  mnt=$(mktemp -d)
  mount -o loop "$1" "$mnt"
  mkdir "$mnt/tmp" && chmod 1777 "$mnt/tmp"
  shift
  status=0
  TMPDIR="$mnt/tmp" "$@" || status=$?
  umount "$mnt" && rmdir "$mnt"
  exit $status
' on-ram-fs "$image" "$@"
