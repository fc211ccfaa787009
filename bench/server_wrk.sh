#!/usr/bin/env bash
# mirel-server as its users see it: the real binary on real sockets, driven by wrk (Debian's
# package; scripts/install-deps.sh installs it), for the endpoints the game uses: the counter
# lookup, the patch, the game's submission pair (a lookup, then a patch), a score report, the
# board of a player (GET /games/top?playerId=...) among --players players, the same beside
# counter lookups on other connections, and the catalogue (POST /MoreGames). Each runs for
# --seconds at each number of --clients connections, on SQLite and on PostgreSQL (a throw-away
# cluster with PostgreSQL's own durability settings). Beside them, as the anchor, nginx answers a
# constant reply on the same cores with as many workers as the server has event loops, when it
# is installed (apt-get install nginx-light; it is not needed for anything else). Prints one
# line per run: requests per second, p50 and p99 latency, errors, and the ratio to nginx.
#
#   cmake --preset release && cmake --build --preset release --target mirel-server
#   bench/server_wrk.sh                              # everything, about 25 minutes
#   bench/server_wrk.sh --only lookup,patch --stores sqlite --seconds 5
#
# The players are made through the API (sign-in, then a score report each) by a wrk script,
# --fill-connections at a time, with the sign-in limit lifted; --keep DIR keeps the filled
# SQLite file (and the players' ids and secrets) there and reuses it on the next run with the
# same --players. The server runs on --server-cores, wrk on --client-cores (default 0-3 and
# 4-7: at most eight cores on a shared machine).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build/release"
server_cores=0-3
client_cores=4-7
clients=16,64,256
seconds=10
stores=sqlite,postgresql
players=1000000
only=lookup,patch,pair,score,top,top+lookup,moregames
keep=""
fill_connections=64

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --server-cores) server_cores=$2; shift 2 ;;
    --client-cores) client_cores=$2; shift 2 ;;
    --clients) clients=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --stores) stores=$2; shift 2 ;;
    --players) players=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --fill-connections) fill_connections=$2; shift 2 ;;
    -h|--help) sed -n '2,22p' "$0"; exit 0 ;;
    *) echo "server_wrk: unknown option $1" >&2; exit 2 ;;
  esac
done

server_bin="$build/mirel-server"
[ -x "$server_bin" ] || { echo "server_wrk: no $server_bin (build the release preset)" >&2; exit 2; }
command -v wrk >/dev/null || { echo "server_wrk: wrk is not installed (scripts/install-deps.sh)" >&2; exit 2; }

# Cores in a taskset list, counted.
count_cores() {
  local n=0 part
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
  done
  echo "$n"
}
expand_cores() {  # one core a line
  local part i
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then for ((i = ${part%-*}; i <= ${part#*-}; i++)); do echo "$i"; done
    else echo "$part"; fi
  done
}
loops=$(count_cores "$server_cores")
wrk_threads=$(count_cores "$client_cores")

work=$(mktemp -d /tmp/mirel-wrk-XXXXXX)
chmod 711 "$work"  # PostgreSQL runs as nobody when we are root
pids=()
pg_ctl_bin=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ -n "$pg_ctl_bin" ]; then as_pg "$pg_ctl_bin" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export MIREL_TOKEN=B3nchT0ken0123456789abcdefghijkl
where='where%5Bsdate%5D=2024-01-01&where%5Bversion%5D=1.0.0&where%5Bos%5D=Android&where%5Blocation%5D=Others'

# --- the wrk scripts -------------------------------------------------------------------------
cat >"$work/report.lua" <<'EOF'
done = function(summary, latency, requests)
  local e = summary.errors
  local bad = e.connect + e.read + e.write + e.timeout + e.status
  io.write(string.format("RESULT %.0f %.3f %.3f %d\n", summary.requests / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, bad))
end
EOF
cat >"$work/lookup.lua" <<EOF
wrk.method = "GET"
wrk.path = "/mirel-card-game/count?$where"
wrk.headers["X-Access-Token"] = "$MIREL_TOKEN"
dofile("$work/report.lua")
EOF
cat >"$work/patch.lua" <<EOF
wrk.method = "POST"
wrk.path = "/mirel-card-game?type=patch&$where"
wrk.headers["X-Access-Token"] = "$MIREL_TOKEN"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"games_played":1,"wins":1}'
dofile("$work/report.lua")
EOF
cat >"$work/pair.lua" <<EOF
local lookup, patch
init = function()
  lookup = wrk.format("GET", "/mirel-card-game/count?$where", {["X-Access-Token"] = "$MIREL_TOKEN"})
  patch = wrk.format("POST", "/mirel-card-game?type=patch&$where",
    {["X-Access-Token"] = "$MIREL_TOKEN", ["Content-Type"] = "application/json"},
    '{"games_played":1,"wins":1}')
end
local n = 0
request = function()
  n = n + 1
  if n % 2 == 1 then return lookup end
  return patch
end
dofile("$work/report.lua")
EOF
cat >"$work/moregames.lua" <<EOF
wrk.method = "POST"
wrk.path = "/MoreGames"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"keyword":"mirel","device_type":1,"organization":"vk","token":"$MIREL_TOKEN"}'
dofile("$work/report.lua")
EOF
# The players: id, secret and score a line (players.txt), read by the board and score scripts.
cat >"$work/players.lua" <<'EOF'
local ids, secrets = {}, {}
load_players = function(file)
  for line in io.lines(file) do
    local id, secret = line:match("^(%S+) (%S+)")
    ids[#ids + 1] = id
    secrets[#secrets + 1] = secret
  end
  math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16))
end
random_player = function()
  local i = math.random(#ids)
  return ids[i], secrets[i]
end
EOF
cat >"$work/top.lua" <<EOF
dofile("$work/players.lua")
init = function() load_players("$work/players.txt") end
request = function()
  local id = random_player()
  return wrk.format("GET", "/games/top?limit=20&playerId=" .. id)
end
dofile("$work/report.lua")
EOF
cat >"$work/score.lua" <<EOF
dofile("$work/players.lua")
init = function() load_players("$work/players.txt") end
request = function()
  local id, secret = random_player()
  return wrk.format("POST", "/games/score",
    {["Content-Type"] = "application/json", ["X-Player-Secret"] = secret},
    '{"playerId":"' .. id .. '","score":' .. math.random(0, 2000000) .. '}')
end
dofile("$work/report.lua")
EOF
# Sign in a new player, then report a score for it: the answers of sign-ins queue the reports.
# Each thread makes its share of the players and writes them to a file of its own.
cat >"$work/fill.lua" <<'EOF'
local threads = {}
setup = function(thread)
  thread:set("index", #threads)
  threads[#threads + 1] = thread
end
local queue, made, reported, out = {}, 0, 0, nil
local last_reported, last_change = -1, 0
init = function(args)
  share = tonumber(args[1])
  dir = args[2]
  out = io.open(dir .. "/made." .. index, "w")
  math.randomseed(1000 + index)
end
request = function()
  local p = table.remove(queue)
  if p then
    return wrk.format("POST", "/games/score",
      {["Content-Type"] = "application/json", ["X-Player-Secret"] = p.secret},
      '{"playerId":"' .. p.id .. '","score":' .. p.score .. '}')
  end
  if made >= share then
    -- Done once every report is answered, or nothing moved for 3 s (an answer wrk lost).
    local now = os.time()
    if reported ~= last_reported then last_reported, last_change = reported, now end
    if out and (reported >= made or now - last_change >= 3) then
      out:close(); out = nil
      io.open(dir .. "/done." .. index, "w"):close()
    end
    return wrk.format("GET", "/app/latest")
  end
  made = made + 1
  return wrk.format("POST", "/games/signin", {["Content-Type"] = "application/json"},
    '{"deviceId":"bench","name":"Player ' .. made .. '"}')
end
response = function(status, headers, body)
  local id = body:match('"playerId":"(%x+)"')
  local secret = body:match('"secret":"(%x+)"')
  if id and secret then
    -- Scores spread over a range wider than the players, most of them distinct.
    local p = {id = id, secret = secret, score = math.random(0, 2000000)}
    queue[#queue + 1] = p
    if out then out:write(id, " ", secret, " ", p.score, "\n") end
  elseif body:match('"best"') then
    reported = reported + 1
  end
end
EOF

# --- servers ---------------------------------------------------------------------------------
port_of() {  # waits for the {"address","port"} line a mirel-server prints
  local file=$1 i
  for i in $(seq 1 600); do
    if grep -q '"port"' "$file" 2>/dev/null; then sed -n 's/.*"port":\([0-9]*\).*/\1/p' "$file"; return; fi
    sleep 0.1
  done
  echo "server_wrk: the server did not start:" >&2; cat "$work"/*.err >&2; exit 1
}

server_pid=""
start_server() {  # db, extra options...
  local db=$1; shift
  taskset -c "$server_cores" "$server_bin" --port 0 --db "$db" --threads "$loops" \
    --max-connections-per-address 100000 --signin-burst 1000000 --signin-per-minute 1000000 "$@" >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  pids+=("$server_pid")
  port=$(port_of "$work/server.out")
}
stop_server() {
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  rm -f "$work/server.out"
}

nginx_port=""
start_nginx() {
  command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || return 0
  local nginx_bin; nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
  mkdir -p "$work/nginx/logs"
  nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  cat >"$work/nginx/nginx.conf" <<EOF
worker_processes $loops;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 8192; }
http {
  access_log off;
  keepalive_requests 100000000;
  keepalive_timeout 60s;
  server {
    listen 127.0.0.1:$nginx_port reuseport;
    default_type application/json;
    location / { return 200 '{"count":1,"location":"Others"}'; }
  }
}
EOF
  taskset -c "$server_cores" "$nginx_bin" -p "$work/nginx" -c "$work/nginx/nginx.conf" \
    -g 'daemon off;' 2>"$work/nginx/logs/stderr" &
  pids+=($!)
  sleep 0.5
}

# --- runs ------------------------------------------------------------------------------------
declare -A anchor  # nginx's req/s by number of connections
run_wrk() {  # script, connections, port -> "req/s p50 p99 errors"
  local threads=$wrk_threads
  [ "$2" -lt "$threads" ] && threads=$2
  taskset -c "$client_cores" wrk -t "$threads" -c "$2" -d "${seconds}s" --timeout 10s \
    -s "$work/$1.lua" "http://127.0.0.1:$3" | sed -n 's/^RESULT //p'
}
header_printed=""
print_row() {  # store, endpoint, connections, "req/s p50 p99 errors"
  local rps p50 p99 bad ratio="-"
  read -r rps p50 p99 bad <<<"$4"
  [ -n "${anchor[$3]:-}" ] && ratio=$(awk -v a="$rps" -v b="${anchor[$3]}" 'BEGIN{printf "%.2f", a/b}')
  if [ -z "$header_printed" ]; then
    printf '%-10s %-22s %6s %10s %9s %9s %7s %6s\n' store endpoint conns req/s p50_ms p99_ms errors xnginx
    header_printed=1
  fi
  printf '%-10s %-22s %6s %10s %9s %9s %7s %6s\n' "$1" "$2" "$3" "$rps" "$p50" "$p99" "$bad" "$ratio"
}
wants() { [[ ",$only," == *",$1,"* ]]; }
needs_players() { wants top || wants top+lookup || wants score; }

start_nginx
if [ -n "$nginx_port" ]; then
  for c in ${clients//,/ }; do
    r=$(run_wrk lookup "$c" "$nginx_port")
    anchor[$c]=$(echo "$r" | cut -d' ' -f1)
    print_row nginx "constant reply" "$c" "$r"
  done
else
  echo "server_wrk: nginx is not installed: no anchor (apt-get install nginx-light)" >&2
fi

fill_players() {  # fills the running server with $players players into $work/players.txt
  local share=$(( (players + wrk_threads - 1) / wrk_threads )) t0 t1
  rm -f "$work"/made.*
  t0=$(date +%s.%N)
  rm -f "$work"/done.*
  taskset -c "$client_cores" wrk -t "$wrk_threads" -c "$fill_connections" -d 3600s --timeout 30s \
    -s "$work/fill.lua" "http://127.0.0.1:$port" -- "$share" "$work" >/dev/null &
  local filler=$!
  pids+=("$filler")
  # Each wrk thread leaves done.N once its players are all made and written.
  while [ "$(ls "$work"/done.* 2>/dev/null | wc -l)" -lt "$wrk_threads" ]; do
    kill -0 "$filler" 2>/dev/null || { echo "server_wrk: the fill stopped" >&2; exit 1; }
    sleep 0.5
  done
  kill "$filler"; wait "$filler" 2>/dev/null || true
  t1=$(date +%s.%N)
  cat "$work"/made.[0-9]* >"$work/players.txt"
  echo "server_wrk: $(wc -l <"$work/players.txt") players made through the API in $(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.0f", b-a}') s" >&2
}

run_store() {  # store name, db
  local store=$1 db=$2 c r
  start_server "$db"
  if needs_players; then
    if [ "$store" = sqlite ] && [ -n "$keep" ] && [ -f "$keep/players-$players.txt" ]; then
      cp "$keep/players-$players.txt" "$work/players.txt"
    else
      fill_players
      if [ "$store" = sqlite ] && [ -n "$keep" ]; then
        stop_server
        mkdir -p "$keep"
        cp "$work/players.txt" "$keep/players-$players.txt"
        cp "$db" "$keep/server-$players.db"
        start_server "$db"
      fi
    fi
  fi
  for c in ${clients//,/ }; do
    wants lookup && print_row "$store" "lookup" "$c" "$(run_wrk lookup "$c" "$port")"
    wants patch && print_row "$store" "patch" "$c" "$(run_wrk patch "$c" "$port")"
    wants pair && print_row "$store" "lookup+patch" "$c" "$(run_wrk pair "$c" "$port")"
    wants score && print_row "$store" "score" "$c" "$(run_wrk score "$c" "$port")"
    wants top && print_row "$store" "board ($players)" "$c" "$(run_wrk top "$c" "$port")"
    wants moregames && print_row "$store" "MoreGames" "$c" "$(run_wrk moregames "$c" "$port")"
  done
  if wants top+lookup; then
    # Counter lookups on their own, then beside as many connections asking for boards; each
    # wrk on its own half of the client cores, alone as beside, so that the two clients do not
    # take turns on the same cores.
    local all_cores=$client_cores all_threads=$wrk_threads
    local first second
    first=$(expand_cores "$client_cores" | head -n $((wrk_threads / 2)) | paste -sd,)
    second=$(expand_cores "$client_cores" | tail -n +$((wrk_threads / 2 + 1)) | paste -sd,)
    wrk_threads=$((wrk_threads / 2))
    for c in ${clients//,/ }; do
      client_cores=$first
      print_row "$store" "lookup alone" "$c" "$(run_wrk lookup "$c" "$port")"
      client_cores=$second
      run_wrk top "$c" "$port" >"$work/beside" &
      local beside=$!
      client_cores=$first
      print_row "$store" "lookup beside boards" "$c" "$(run_wrk lookup "$c" "$port")"
      wait "$beside"
      print_row "$store" "boards beside lookups" "$c" "$(cat "$work/beside")"
    done
    client_cores=$all_cores wrk_threads=$all_threads
  fi
  if [ -f "$work/server.err" ]; then
    echo "server_wrk: $store: $(grep -c '\[error\]' "$work/server.err" || true) error lines in the server's log" >&2
  fi
  stop_server
}

if [[ ",$stores," == *",sqlite,"* ]]; then
  db="$work/server.db"
  if needs_players && [ -n "$keep" ] && [ -f "$keep/server-$players.db" ]; then
    cp "$keep/server-$players.db" "$db"
  fi
  run_store sqlite "$db"
fi

as_pg() { if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; else "$@"; fi; }
if [[ ",$stores," == *",postgresql,"* ]]; then
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [ -n "$pg_bin" ] || { echo "server_wrk: PostgreSQL is not installed" >&2; exit 2; }
  mkdir -p "$work/pg"
  [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$work/pg"
  as_pg "$pg_bin/initdb" -D "$work/pg/data" -A trust -U mirel -E UTF8 --locale=C -N >/dev/null
  pg_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  cat >>"$work/pg/data/postgresql.auto.conf" <<EOF
port = $pg_port
listen_addresses = '127.0.0.1'
unix_socket_directories = '$work/pg'
max_connections = 200
shared_buffers = 512MB
EOF
  # PostgreSQL on the server's cores: the database is part of what the server needs.
  as_pg taskset -c "$server_cores" "$pg_bin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w start >/dev/null
  pg_ctl_bin="$pg_bin/pg_ctl"
  as_pg "$pg_bin/createdb" -h 127.0.0.1 -p "$pg_port" -U mirel bench
  run_store postgresql "postgresql://mirel@127.0.0.1:$pg_port/bench"
fi
