# Making a root of a Debian release with debootstrap, from the mirror this
# machine's apt already uses: shared by scripts/test-release (the suite in
# another release's root) and tests/device/make-image (the device tests'
# guest). Sourced; each function fails with a line that says why.

# The codename debootstrap is given for 12, 13 or testing (the next
# release by its suite's name: an older debootstrap knows no script for
# its codename); empty for another.
debian_codename() {
    case "$1" in
    12) echo bookworm ;;
    13) echo trixie ;;
    testing) echo testing ;;
    esac
}

# The repository apt on this machine takes Release from.
debian_repo_of() {
    apt-get indextargets --format '$(REPO_URI) $(RELEASE)' | awk -v release="$1" '$2 == release { print $1; exit }'
}

# Sets DEBIAN_MIRROR, the mirror this machine's apt takes its own release
# from (a testing machine's apt may name it by the suite), and
# DEBIAN_SECURITY, the security archive beside it or empty.
debian_find_mirror() {
    local host
    host=$(. /etc/os-release && echo "${VERSION_CODENAME:-testing}")
    DEBIAN_MIRROR=$(debian_repo_of "$host")
    [ -n "$DEBIAN_MIRROR" ] || DEBIAN_MIRROR=$(debian_repo_of testing)
    DEBIAN_SECURITY=$(debian_repo_of "$host-security")
    [ -n "$DEBIAN_SECURITY" ] || DEBIAN_SECURITY=$(debian_repo_of testing-security)
    if [ -z "$DEBIAN_MIRROR" ]; then
        echo "apt on this machine names no mirror for $host; run apt-get update" >&2
        return 1
    fi
}

# debootstrap of Codename into Root, its log in Log.
debian_bootstrap() {
    local codename=$1 root=$2 log=$3
    debootstrap --variant=minbase "$codename" "$root" "$DEBIAN_MIRROR" >"$log" 2>&1 || {
        tail -n 20 "$log" >&2
        echo "debootstrap of Debian $codename failed; its log is $log" >&2
        return 1
    }
}

# Root's apt sources: the release, its updates and its security archive
# where they exist. The machine's mirror is a frozen copy and testing's
# Release files are valid for a week: only a testing root takes them as
# they are (a live mirror renews them).
debian_sources() {
    local root=$1 codename=$2
    {
        echo "deb $DEBIAN_MIRROR $codename main"
        [ "$codename" = testing ] || echo "deb $DEBIAN_MIRROR $codename-updates main"
        [ -z "$DEBIAN_SECURITY" ] || echo "deb $DEBIAN_SECURITY $codename-security main"
    } >"$root/etc/apt/sources.list"
    if [ "$codename" = testing ]; then
        echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99frozen-mirror"
    else
        rm -f "$root/etc/apt/apt.conf.d/99frozen-mirror"
    fi
}

# No service a package's installation starts in Root outlives it.
debian_no_services() {
    printf '#!/bin/sh\nexit 101\n' >"$1/usr/sbin/policy-rc.d"
    chmod +x "$1/usr/sbin/policy-rc.d"
}
