#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests.
#   pg-test-server.sh start        makes a temporary folder, starts a server in it and prints
#                                  the folder; its connection name is in FOLDER/uri
#   pg-test-server.sh stop FOLDER  stops that server (and its standby) and removes the folder
#   pg-test-server.sh standby FOLDER   a streaming standby of that server (pg_basebackup -R) in
#                                  FOLDER/standby; prints a name with both servers (libpq's
#                                  multi-host form), also kept in FOLDER/uri-failover
#   pg-test-server.sh restart FOLDER   restarts the server (pg_ctl restart -m fast)
#   pg-test-server.sh failover FOLDER  stops the server and promotes its standby
# The server runs as an unprivileged user (as root: "nobody"), trusts only local
# connections and listens on a Unix socket inside the folder, never on a network port.
set -euo pipefail

bindir() {
  local dir
  for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ] && { echo "$dir"; return 0; }
  done
  echo "pg-test-server: no PostgreSQL server found (scripts/install-deps.sh installs postgresql-15)" >&2
  return 1
}

# Runs a command as the server's user.
as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

start() {
  local bin base folder port waited
  bin=$(bindir)
  # The server's user must reach the folder, and a socket's path is at most 107 bytes.
  base=${TMPDIR:-/tmp}
  if [ ${#base} -gt 60 ] || { [ "$(id -u)" -eq 0 ] && ! runuser -u nobody -- test -x "$base"; }; then
    base=/tmp
  fi
  folder=$(mktemp -d "$base/baseinfo-pg.XXXXXX")
  chmod 700 "$folder"
  [ "$(id -u)" -eq 0 ] && chown nobody: "$folder"
  # The socket's name carries the port; any number does, the folder is ours alone.
  port=$((20000 + RANDOM % 20000))
  if ! as_server "$bin/initdb" -D "$folder/data" -U baseinfo --auth=trust -E UTF8 --locale=C \
      >"$folder/initdb.log" 2>&1; then
    echo "pg-test-server: initdb failed:" >&2
    cat "$folder/initdb.log" >&2
    rm -rf "$folder"
    return 1
  fi
  # One role signs in with a password, so the tests can see libpq's own means give it.
  { echo "local all baseinfo_password scram-sha-256"; cat "$folder/data/pg_hba.conf"; } \
    >"$folder/pg_hba.conf" && as_server cp "$folder/pg_hba.conf" "$folder/data/pg_hba.conf"
  if ! as_server "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 30 \
      -o "-c listen_addresses='' -c unix_socket_directories='$folder' -p $port -c fsync=off -c max_connections=300" \
      start >"$folder/pg_ctl.log" 2>&1; then
    echo "pg-test-server: the server did not start:" >&2
    cat "$folder/pg_ctl.log" "$folder/server.log" >&2 2>/dev/null || true
    as_server "$bin/pg_ctl" -D "$folder/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$folder"
    return 1
  fi
  waited=0
  until "$bin/pg_isready" -q -h "$folder" -p "$port"; do
    waited=$((waited + 1))
    if [ "$waited" -gt 60 ]; then
      echo "pg-test-server: the server does not answer after 30 s:" >&2
      cat "$folder/server.log" >&2 || true
      stop "$folder"
      return 1
    fi
    sleep 0.5
  done
  echo "postgresql://baseinfo@/postgres?host=$folder&port=$port" >"$folder/uri"
  echo "$folder"
}

# The port of a server started here, from its connection name.
port_of() {
  sed -n 's/.*port=\([0-9]*\).*/\1/p' "$1/uri"
}

test_folder() {
  case "$1" in
    */baseinfo-pg.*) [ -d "$1/data" ] ;;
    *) echo "pg-test-server: $1 is not a test server's folder" >&2; return 1 ;;
  esac
}

standby() {
  local folder=${1:?pg-test-server: standby needs the folder start printed} bin port sport waited
  test_folder "$folder"
  bin=$(bindir)
  port=$(port_of "$folder")
  sport=$((port + 1 + RANDOM % 1000))
  if ! as_server "$bin/pg_basebackup" -D "$folder/standby" -R -X stream -h "$folder" -p "$port" \
      -U baseinfo >"$folder/basebackup.log" 2>&1; then
    echo "pg-test-server: pg_basebackup failed:" >&2
    cat "$folder/basebackup.log" >&2
    return 1
  fi
  if ! as_server "$bin/pg_ctl" -D "$folder/standby" -l "$folder/standby.log" -w -t 30 \
      -o "-c listen_addresses='' -c unix_socket_directories='$folder' -p $sport -c fsync=off -c max_connections=300" \
      start >"$folder/standby-pg_ctl.log" 2>&1; then
    echo "pg-test-server: the standby did not start:" >&2
    cat "$folder/standby-pg_ctl.log" "$folder/standby.log" >&2 2>/dev/null || true
    return 1
  fi
  waited=0
  until "$bin/pg_isready" -q -h "$folder" -p "$sport"; do
    waited=$((waited + 1))
    [ "$waited" -gt 60 ] && { echo "pg-test-server: the standby does not answer" >&2; return 1; }
    sleep 0.5
  done
  echo "postgresql://baseinfo@/postgres?host=$folder,$folder&port=$port,$sport" >"$folder/uri-failover"
  cat "$folder/uri-failover"
}

restart() {
  local folder=${1:?pg-test-server: restart needs the folder start printed}
  test_folder "$folder"
  as_server "$(bindir)/pg_ctl" -D "$folder/data" -m fast -w -t 30 restart >"$folder/restart.log" 2>&1 ||
    { cat "$folder/restart.log" >&2; return 1; }
}

failover() {
  local folder=${1:?pg-test-server: failover needs the folder start printed}
  test_folder "$folder"
  [ -d "$folder/standby" ] || { echo "pg-test-server: $folder has no standby" >&2; return 1; }
  as_server "$(bindir)/pg_ctl" -D "$folder/data" -m fast -w -t 30 stop >"$folder/failover.log" 2>&1
  as_server "$(bindir)/pg_ctl" -D "$folder/standby" -w -t 30 promote >>"$folder/failover.log" 2>&1 ||
    { cat "$folder/failover.log" >&2; return 1; }
}

stop() {
  local folder=${1:?pg-test-server: stop needs the folder start printed}
  [ -d "$folder" ] || return 0
  case "$folder" in
    */baseinfo-pg.*) ;;
    *) echo "pg-test-server: $folder is not a test server's folder" >&2; return 1 ;;
  esac
  local data
  for data in "$folder/data" "$folder/standby"; do
    if [ -f "$data/postmaster.pid" ]; then
      as_server "$(bindir)/pg_ctl" -D "$data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
        as_server "$(bindir)/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1 || true
    fi
  done
  rm -rf "$folder"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  standby) standby "${2:-}" ;;
  restart) restart "${2:-}" ;;
  failover) failover "${2:-}" ;;
  *) echo "usage: pg-test-server.sh start | stop FOLDER | standby FOLDER | restart FOLDER | failover FOLDER" >&2; exit 2 ;;
esac
