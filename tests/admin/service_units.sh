#!/usr/bin/env bash
# Installs the build into a temporary prefix with cmake --install, then checks what an operator's
# machine gets: the units name the prefix's programs and pass systemd-analyze verify with nothing
# to say, the service user's sysusers file is there, and Prosody takes the chat configuration.
#   service_units.sh BUILD_DIR     (exit 77: skipped, systemd-analyze is not installed)
set -euo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quendrith-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
chmod 755 "$prefix"  # prosodyctl checks that the prosody user could read the configuration
cmake --install "$build" --prefix "$prefix" >/dev/null

server=$prefix/lib/systemd/system/quendrith-server.service
chat=$prefix/lib/systemd/system/quendrith-chat.service
fail() { echo "service_units: $*" >&2; exit 1; }
[ -x "$prefix/bin/quendrith-server" ] && [ -x "$prefix/bin/quendrith-admin" ] || fail "programs missing"
grep -q "^ExecStart=$prefix/bin/quendrith-server " "$server" || fail "ExecStart does not name $prefix"
grep -q "^ExecStart=/usr/bin/prosody -F --config $prefix/share/quendrith/chat/prosody.cfg.lua$" \
  "$chat" || fail "the chat unit does not name the installed configuration"
for unit in "$server" "$chat"; do
  for line in "User=quendrith" "LimitNOFILE=65536" "Restart=on-failure" "KillSignal=SIGTERM"; do
    grep -qx "$line" "$unit" || fail "$(basename "$unit") lacks $line"
  done
done
grep -q "^u quendrith " "$prefix/lib/sysusers.d/quendrith.conf" || fail "no service user"
! grep -v -e "^#" -e "^ *--" "$server" "$chat" "$prefix/share/quendrith/chat/prosody.cfg.lua" |
  grep "@[A-Z_]*@" || fail "a name was left unfilled"

if command -v prosodyctl >/dev/null; then
  prosodyctl --config "$prefix/share/quendrith/chat/prosody.cfg.lua" check config >/dev/null 2>&1 ||
    fail "prosodyctl check config refuses the chat configuration"
fi

if ! command -v systemd-analyze >/dev/null; then
  echo "SKIPPED: systemd-analyze is not installed (apt-get install systemd); the units are unverified"
  exit 77
fi
# It reports what it cannot parse on stderr and still exits 0: any word from it is a failure.
said=$(systemd-analyze verify "$server" "$chat" 2>&1) || fail "systemd-analyze verify: $said"
[ -z "$said" ] || fail "systemd-analyze verify: $said"
echo "units verified: $(basename "$server") $(basename "$chat")"
