#!/usr/bin/env bash
# check-links.sh <name>:<file>:<kinds> ...
# Reads each program's symbols with nm and checks what it links: every kind listed in <kinds>
# (comma-separated; "-" for none) must be there, every other kind must not. So a program
# without capture links no V4L2 code, a client links no listener and only the server program
# links the services it adds to its core (its configuration file, its announcements); a rename
# that would make the patterns miss shows as the server program missing what it has.
set -u
declare -A pattern=(
  [capture]='v4l2|CCaptureGraph::|CCaptureCardSet::'
  [listener]='plat::ConnectionListener<|CHttpServer::|CRemoteServer::|CRemoteControlServer::'
  [services]='CServerServices::|CConfigFileKeeper::|CIpAnnounceService::'
)
failed=0
for entry in "$@"; do
  IFS=: read -r name file kinds <<<"$entry"
  bad=0
  if ! symbols=$(nm -C "$file" 2>/dev/null); then
    echo "$name: cannot read the symbols of $file"
    failed=1
    continue
  fi
  for kind in "${!pattern[@]}"; do
    count=$(grep -ciE "${pattern[$kind]}" <<<"$symbols")
    if [[ ",$kinds," == *",$kind,"* ]]; then
      if [[ $count -eq 0 ]]; then
        echo "$name: links no $kind code, but it should: are the patterns still the code's names?"
        bad=1
      fi
    elif [[ $count -ne 0 ]]; then
      echo "$name: links $count $kind symbols, for example:"
      grep -iE "${pattern[$kind]}" <<<"$symbols" | head -5 | sed 's/^/    /'
      bad=1
    fi
  done
  if [[ $bad -eq 0 ]]; then echo "$name: links ${kinds/-/none of capture, listener, services} as it should"; else failed=1; fi
done
exit $failed
