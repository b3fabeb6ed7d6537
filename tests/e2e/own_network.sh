#!/bin/sh
# Runs a command in a network of its own: a loopback that no other test or program on this
# machine shares, so the whole-system test may take the mail port 25 and its programs'
# ports without colliding with anything. The user namespace gives the rights to set it up;
# nothing outside changes.
if ! unshare --user --map-root-user --net true 2>/dev/null; then
    echo "own_network.sh: this machine gives no user and network namespaces (unshare --user --net);" \
         "the whole-system test needs them (a container must allow unshare)" >&2
    exit 1
fi
exec unshare --user --map-root-user --net sh -c 'ip link set lo up && exec "$@"' own-network "$@"
