# Shell functions the chat servers' start scripts share (sourced, not run). The caller sets
# `me` (its name, for messages) before sourcing.

die() { echo "$me: $*" >&2; exit 1; }

check_number() {
  local n
  for n in "$@"; do [[ $n =~ ^[0-9]{1,6}$ ]] || die "not a number: $n"; done
}

check_domain() {
  local d
  for d in "$@"; do
    [[ $d =~ ^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$ ]] || die "not a domain name: $d"
  done
}

# The stream is unencrypted and the token goes as a PLAIN password: loopback only.
check_loopback() {
  case "$1" in
    127.*) [[ $1 =~ ^127\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}$ ]] || die "not an address: $1" ;;
    ::1) ;;
    *) die "--listen must be a loopback address (127.0.0.0/8 or ::1), not $1" ;;
  esac
}

# Makes the secret shared with the game server if it is missing (64 hex digits, owner-only;
# linked into place so a concurrent creator's secret wins if it came first), checks its mode
# and prints its absolute path.
ensure_secret() {
  local secret=$1
  if [ ! -e "$secret" ]; then
    (
      umask 077
      tmp=$(mktemp "$secret.new-XXXXXX")
      od -An -tx1 -N32 /dev/urandom | tr -d ' \n' >"$tmp"
      echo >>"$tmp"
      ln "$tmp" "$secret" 2>/dev/null || true
      rm -f "$tmp"
    )
  fi
  [ -f "$secret" ] || die "no secret file at $secret"
  [ "$(( 8#$(stat -c %a "$secret") & 8#077 ))" -eq 0 ] ||
    die "group or others may access $secret; allow the owner only (chmod 600)"
  echo "$(cd "$(dirname "$secret")" && pwd)/$(basename "$secret")"
}

# Whether process $1 holds a listening TCP socket on port $2 of address $3.
listens() {
  local pid=$1 address=$3 hex_port table inode want a b c d
  hex_port=$(printf '%04X' "$2")
  if [ "$address" = ::1 ]; then
    table=/proc/net/tcp6 want=00000000000000000000000001000000:$hex_port
  else
    IFS=. read -r a b c d <<<"$address"
    table=/proc/net/tcp want=$(printf '%02X%02X%02X%02X' "$d" "$c" "$b" "$a"):$hex_port
  fi
  for inode in $(awk -v want="$want" '$2 == want && $4 == "0A" { print $10 }' "$table"); do
    ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "socket:\[$inode\]" && return 0
  done
  return 1
}

# Whether any socket (listening, connected or closing) has port $1 of any address: binding
# to it would fail.
port_taken() {
  local hex_port
  hex_port=$(printf '%04X' "$1")
  cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk -v p=":$hex_port" \
    'substr($2, length($2) - 4) == p { found = 1 } END { exit !found }'
}

# Whether a listening socket holds port $1 of any address. A port given on purpose (to come
# back where clients expect the server) may still have connections closing on it, which do
# not stop a new listener.
port_listened() {
  local hex_port
  hex_port=$(printf '%04X' "$1")
  cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk -v p=":$hex_port" \
    'substr($2, length($2) - 4) == p && $4 == "0A" { found = 1 } END { exit !found }'
}

# A free port below the range the kernel hands out to outgoing connections, which on a busy
# machine come and go faster than a check can see.
pick_port() {
  local low=32768 high=60999 from=10000 to p
  read -r low high </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  to=$((low - 1))
  if [ "$to" -lt 11000 ]; then from=$((high + 1)) to=65535; fi
  [ "$from" -lt "$to" ] || from=1024 to=65535
  for _ in $(seq 100); do
    p=$((from + (RANDOM * 32768 + RANDOM) % (to - from + 1)))
    port_taken "$p" || { echo "$p"; return; }
  done
  die "found no free port"
}

# Whether the command line of process $1 holds the text $2: a pid file may outlive its
# process, and the pid may belong to another program by now.
runs_with() {
  tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -qF -- "$2"
}

# Whether process $1 still runs: one that has ended but is not reaped yet (its parent may be
# a test that adopted it) has stopped.
alive() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
  [ "${state%% *}" != Z ]
}

# Stops process $1 if its command line holds $2: SIGTERM, then SIGKILL after $3 seconds.
stop_pid() {
  local pid=$1 tries=$(($3 * 20))
  runs_with "$pid" "$2" || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq "$tries"); do
    alive "$pid" || return 0
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
}
