# A full filesystem for the tests that need one: a 1 MiB tmpfs in a mount namespace of the test
# script's own, so that the mount neither outlives the script nor shows anywhere else. Needs the
# script's `work` folder and `skip` function.
#   in_own_mount_namespace "$0" "$@"   runs the script again in its own namespace (once), or skips
#   small_disk                         mounts the tmpfs at $work/disk and sets `disk` to it

in_own_mount_namespace() {
  [ "${CELLSIM_IN_NAMESPACE:-}" = 1 ] && return 0
  local namespace
  if unshare -m true 2>/dev/null; then namespace=(unshare -m)  # root
  elif unshare -rm true 2>/dev/null; then namespace=(unshare -rm)  # root in a user namespace
  else skip "no mount namespace of its own (neither root nor user namespaces)"; fi
  rm -rf "$work"  # the script run again makes its own; exec runs no EXIT trap
  CELLSIM_IN_NAMESPACE=1 exec "${namespace[@]}" --propagation private bash "$@"
}

small_disk() {
  mkdir "$work/disk"
  mount -t tmpfs -o size=1m tmpfs "$work/disk" 2>/dev/null || skip "no tmpfs can be mounted"
  trap 'umount -l "$work/disk"; rm -rf "$work"' EXIT
  disk=$work/disk
}
