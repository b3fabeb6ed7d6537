#!/bin/sh
# Runs a command in a network of its own: a loopback that no other test or program on this
# machine shares, so the whole-system test may take the mail port 25 and its programs'
# ports without colliding with anything. The user namespace gives the rights to set it up;
# nothing outside changes.
exec unshare --user --map-root-user --net sh -c 'ip link set lo up && exec "$@"' own-network "$@"
