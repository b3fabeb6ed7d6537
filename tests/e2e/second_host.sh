#!/bin/sh
# second_host.sh HERE THERE COMMAND...: runs COMMAND as a second PC on the test's network,
# in a network of its own joined to this one by a cable (a veth pair), with address THERE;
# this side of the cable gets HERE (both /24). A program there may listen on the same port
# numbers as one here, as on two real PCs. Needs the rights own_network.sh gives.
here=$1
there=$2
shift 2
# This side plugs the cable in once the command's network exists (the process id stays the
# same through the exec below).
(
    self=$(readlink /proc/self/ns/net)
    tries=0
    while [ "$(readlink /proc/$$/ns/net)" = "$self" ] && [ $tries -lt 200 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    ip link add kova-here type veth peer name kova-there netns $$ &&
        ip addr add "$here/24" dev kova-here && ip link set kova-here up
) &
exec unshare --net sh -c '
    tries=0
    while ! ip link show kova-there >/dev/null 2>&1 && [ $tries -lt 200 ]; do
        sleep 0.05
        tries=$((tries + 1))
    done
    ip link set lo up && ip addr add "$1/24" dev kova-there && ip link set kova-there up && shift && exec "$@"
' second-host "$there" "$@"
