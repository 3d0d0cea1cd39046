#!/bin/sh
# The local server beside nginx under wrk, a load client outside both, each
# server pinned to the same two cores (taskset) and wrk to others: kept
# connections and one request per connection ("Connection: close"), at 16,
# 64 and 256 connections, "/health.json" against nginx answering a body of
# the same size from its configuration, and two static files of a web root
# both serve (4 KiB and 1 MiB; nginx with sendfile, as it is usually run).
# Then "/health.json" on 64 kept connections across the moment the status
# is collected again: each gustline's run starts once its status is
# EXPIRY_AT seconds old (default 57, so the run spans the minute its status
# is fresh for), while the alert service takes FEEDS_DELAY seconds (default
# 0.5) to answer; nginx's run is its plain health run.
#
#   bench/serve_wrk.sh build/release/gustline [seconds] [level2 volume]
#
# Each case runs ROUNDS times (default 3), the servers in a new order each
# round, so none always has the warmer or the quieter machine. Printed per
# case: each server's median requests/s, p99 and CPU time per answer (its
# user and system time over the answers it gave; nginx's is its workers'),
# and the medians of the rounds' ratios to nginx. On a shared machine the
# requests/s follow whatever else runs on those cores; the CPU time per
# answer holds far better.
#
# BEFORE=<another gustline executable> measures that one too, in the same
# rounds (an older build beside this one: before and after in one run).
#
# With a Level II volume (a KLOT one from the shared data, served by a
# loopback bucket), "/health.json" on 16 kept connections is measured while
# eight clients keep asking for new pictures of it (renders of new sizes, up
# to eight admitted at once) and with no render running just before and
# just after, the busy rate set against the mean of those two, for each
# gustline in turn for ROUNDS rounds; printed with the goal (at least 0.9 of
# the idle rate) met or not, and what the loops got of the cores meanwhile:
# their CPU time, their wait for a core and the rest of the process's CPU
# time (the renders). MODES=" " measures that alone.
#
# PERF=<directory> records a profile of each server (perf record -g; nginx's
# workers) during its kept-connection runs at 64 connections, a file per run.
#
# SERVER_CORES (default 0,1) and LOAD_CORES (default 2-5) choose the cores;
# CONNS (default "16 64 256") and MODES (default "keep-alive close") the cases,
# TARGETS (default "/health.json /page4k.html /page1m.bin") the paths; EXPIRY=0
# leaves the expiry case out.
set -eu
exe=$1
seconds=${2:-5}
volume=${3:-}
rounds=${ROUNDS:-3}
before=${BEFORE:-}
perf_dir=${PERF:-}
server_cores=${SERVER_CORES:-0,1}
load_cores=${LOAD_CORES:-2-5}
conns_list=${CONNS:-16 64 256}
modes_list=${MODES:-keep-alive close}
targets_list=${TARGETS:-/health.json /page4k.html /page1m.bin}
expiry=${EXPIRY:-1}
expiry_at=${EXPIRY_AT:-57}
feeds_delay=${FEEDS_DELAY:-0.5}
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/packages/bench.txt)" >&2; exit 1; }
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || { echo "nginx is not installed" >&2; exit 1; }
[ -z "$perf_dir" ] || command -v perf >/dev/null || { echo "perf is not installed" >&2; exit 1; }
work=$(mktemp -d)
pids=
cleanup() {
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT HUP INT PIPE TERM

mkdir -p "$work/nginx" "$work/www"
# The static files both servers answer from one folder.
head -c 4096 /dev/urandom | base64 -w 76 | head -c 4096 >"$work/www/page4k.html"
head -c 1048576 /dev/urandom >"$work/www/page1m.bin"
# nginx's workers run as another user: the folders on the way must let them read.
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/page4k.html" "$work/www/page1m.bin"
# The weather service the status collection asks, played on loopback (an
# empty alert list and no stations), so the status is fresh and
# "/health.json" is answered from memory as on a machine with its feeds.
# With a volume it also plays the Level II bucket: a listing of that one
# volume under 2022/03/17/KLOT/ and the volume itself.
cat >"$work/feeds.py" <<'PY'
import http.server, os, sys, time
volume = os.environ.get("VOLUME", "")
delay = float(os.environ.get("FEEDS_DELAY", "0"))
key = "2022/03/17/KLOT/KLOT20220317_000842_V06"
class Feeds(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        kind, body = "application/geo+json", b'{"type":"FeatureCollection","features":[]}'
        if self.path.startswith("/alerts"):
            time.sleep(delay)
        if self.path.startswith("/bucket/?"):
            kind = "application/xml"
            listed = ""
            if volume and "prefix=2022%2F03%2F17%2FKLOT" in self.path.replace("/", "%2F"):
                listed = ("<Contents><Key>%s</Key><LastModified>2022-03-17T00:10:00.000Z</LastModified>"
                          "<Size>%d</Size></Contents>" % (key, os.path.getsize(volume)))
            body = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult><IsTruncated>false"
                    "</IsTruncated>%s</ListBucketResult>" % listed).encode()
        elif self.path == "/bucket/" + key and volume:
            kind = "application/octet-stream"
            with open(volume, "rb") as f:
                body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Feeds)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
FEEDS_DELAY=$feeds_delay VOLUME=$volume python3 "$work/feeds.py" >"$work/feeds.port" &
pids="$pids $!"
for _ in $(seq 1 100); do [ -s "$work/feeds.port" ] && break; sleep 0.1; done
feeds_url=http://127.0.0.1:$(cat "$work/feeds.port")

# Starts a gustline under the name $1 (executable $2); sets <name>_port and <name>_pid.
start_gustline() {
  home=$work/$1
  mkdir -p "$home/config" "$home/cache" "$home/data"
  GUSTLINE_TEST_REWRITE="https://api.weather.gov=$feeds_url,https://unidata-nexrad-level2.s3.amazonaws.com=$feeds_url/bucket" \
    GUSTLINE_TEST_NOW=2022-03-17T00:30:00Z \
    XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_DATA_HOME=$home/data \
    taskset -c "$server_cores" "$2" --serve 0 --web-root "$work/www" >"$home/serve.out" 2>"$home/serve.log" &
  pid=$!
  pids="$pids $pid"
  port=
  for _ in $(seq 1 600); do
    port=$(sed -n 's/.*serving on http:\/\/[^:]*:\([0-9]*\).*/\1/p' "$home/serve.log" | head -n 1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "$1 did not start:" >&2; cat "$home/serve.log" >&2; exit 1; }
  # The first request collects the status; later ones are answered from memory.
  curl -s "http://127.0.0.1:$port/health.json" >/dev/null || true
  eval "${1}_port=$port ${1}_pid=$pid"
}

servers=now
start_gustline now "$exe"
if [ -n "$before" ]; then
  start_gustline before "$before"
  servers="before now"
fi
body=$(curl -s "http://127.0.0.1:$now_port/health.json")

nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
nginx_close_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mask() { printf '1'; i=0; while [ "$i" -lt "$1" ]; do printf '0'; i=$((i + 1)); done; }
masks=
for core in $(echo "$server_cores" | tr ',' ' '); do masks="$masks $(mask "$core")"; done
quoted=$(printf '%s' "$body" | sed "s/\\\\/\\\\\\\\/g; s/'/\\\\'/g")
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 2;
worker_cpu_affinity$masks;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log crit;
daemon off;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  keepalive_requests 1000;
  sendfile on;
  types { text/html html; application/octet-stream bin; }
  server {
    listen 127.0.0.1:$nginx_port;
    keepalive_timeout 15s;
    root $work/www;
    location = /health.json { default_type application/json; add_header Cache-Control no-cache; return 200 '$quoted'; }
  }
  server {
    listen 127.0.0.1:$nginx_close_port;
    keepalive_timeout 0;
    root $work/www;
    location = /health.json { default_type application/json; add_header Cache-Control no-cache; return 200 '$quoted'; }
  }
}
CONF
nginx_exe=$(command -v nginx || echo /usr/sbin/nginx)
"$nginx_exe" -p "$work/nginx/" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
pids="$pids $nginx_pid"
for _ in $(seq 1 100); do curl -s "http://127.0.0.1:$nginx_port/health.json" >/dev/null && break; sleep 0.1; done
# Every server answers every path with the same bytes, or the figures compare nothing.
for target in $targets_list; do
  want=$(curl -s "http://127.0.0.1:$nginx_port$target" | cksum)
  for p in $nginx_close_port $now_port ${before_port:-}; do
    code=$(curl -s -o "$work/check" -w '%{http_code}' "http://127.0.0.1:$p$target")
    [ "$code" = 200 ] || { echo "port $p answers $target with $code" >&2; exit 1; }
    [ "$target" = /health.json ] || [ "$(cksum <"$work/check")" = "$want" ] ||
      { echo "port $p answers $target with other bytes than nginx" >&2; exit 1; }
  done
done

tick=$(getconf CLK_TCK)
# User and system time, in clock ticks, of the processes given and of their children.
cpu_ticks() {
  for p in "$@" $(for q in "$@"; do pgrep -P "$q" || true; done); do
    [ -r "/proc/$p/stat" ] && sed 's/.*) //' "/proc/$p/stat" | awk '{print $12 + $13}'
  done | awk '{s += $1} END {print s + 0}'
}

# One wrk run against port $1 (the server's process $4) with $2 connections,
# "close" or "keep-alive" as $3, for path $5 (default /health.json):
# requests/s, p99 in ms, CPU us per answer.
measure() {
  path=${5:-/health.json}
  t0=$(cpu_ticks "$4")
  if [ "$3" = close ]; then
    out=$(taskset -c "$load_cores" wrk -t4 -c"$2" -d"${seconds}s" --latency -H "Connection: close" \
      "http://127.0.0.1:$1$path")
  else
    out=$(taskset -c "$load_cores" wrk -t4 -c"$2" -d"${seconds}s" --latency "http://127.0.0.1:$1$path")
  fi
  t1=$(cpu_ticks "$4")
  printf '%s\n' "$out" | awk -v ticks=$((t1 - t0)) -v hz="$tick" '
    /Requests\/sec/ { rps = $2 }
    / requests in / { n = $1 }
    $1 == "99%" { v = $2; if (v ~ /us$/) { sub(/us/, "", v); v = v / 1000 } else if (v ~ /ms$/) { sub(/ms/, "", v) }
                  else if (v ~ /s$/) { sub(/s/, "", v); v = v * 1000 }; p99 = v }
    /Non-2xx|Socket errors/ { errors = errors " " $0 }
    END { printf "%s %s %.1f%s\n", rps, p99, (n > 0 ? ticks * 1e6 / hz / n : 0), errors }'
}

median() { sort -g | awk '{v[NR] = $1} END {print NR ? v[int((NR + 1) / 2)] : 0}'; }

# Waits until gustline $1's status is $2 seconds old, by one reading of its
# age and a sleep: a request near the end would start the next collection.
status_age() {
  curl -s "http://127.0.0.1:$1/health.json" | sed -n 's/.*"status_age_secs":\([0-9.]*\).*/\1/p'
}
await_status_age() {
  age=$(status_age "$1")
  # Past the point where a reading starts the next collection: read again once it is in.
  if [ -z "$age" ] || awk -v a="$age" 'BEGIN {exit !(a >= 44)}'; then
    sleep 3
    age=$(status_age "$1")
  fi
  [ -n "$age" ] || age=0
  wait_s=$(awk -v a="$age" -v w="$2" 'BEGIN {d = w - a; printf "%.1f", (d > 0 ? d : 0)}')
  sleep "$wait_s"
}

echo "load $(cut -d' ' -f1-3 /proc/loadavg); server cores $server_cores, wrk on $load_cores, ${seconds}s per run, $rounds rounds"
printf '%-12s %-5s %-10s %-7s %10s %8s %9s %9s %9s\n' path conns mode server req/s p99_ms cpu_us/ans rps/nginx cpu/nginx
cases=
for target in $targets_list; do for conns in $conns_list; do for mode in $modes_list; do
  cases="$cases $target,$conns,$mode"
done; done; done
[ "$expiry" = 0 ] || cases="$cases expiry,64,keep-alive"
for case in $cases; do
  target=${case%%,*}; rest=${case#*,}; conns=${rest%%,*}; mode=${rest#*,}
  {
    if [ "$mode" = close ]; then np=$nginx_close_port; else np=$nginx_port; fi
    order="nginx $servers"
    r=0
    rm -f "$work"/fig.*
    while [ "$r" -lt "$rounds" ]; do
      for s in $order; do
        if [ "$s" = nginx ]; then
          sp=$np spid=$nginx_pid
          profiled=$(pgrep -P "$nginx_pid" | paste -sd, -)
        else
          eval "sp=\$${s}_port spid=\$${s}_pid"
          profiled=$spid
        fi
        perf_job=
        if [ -n "$perf_dir" ] && [ "$conns" = 64 ] && [ "$mode" = keep-alive ]; then
          mkdir -p "$perf_dir"
          perf record -q -g -o "$perf_dir/$s-r$r.data" -p "$profiled" -- sleep "$seconds" >/dev/null 2>&1 &
          perf_job=$!
        fi
        path=$target
        if [ "$target" = expiry ]; then
          path=/health.json
          [ "$s" = nginx ] || await_status_age "$sp" "$expiry_at"
        fi
        figures=$(measure "$sp" "$conns" "$mode" "$spid" "$path")
        case "$figures" in *Non-2xx*|*"Socket errors"*) echo "  $s $path $conns $mode: $figures" >&2 ;; esac
        set -- $figures
        [ -z "$perf_job" ] || wait "$perf_job" || true
        echo "$r $1 $2 $3" >>"$work/fig.$s"
      done
      # The next round starts with the server that went last.
      order=$(echo "$order" | awk '{printf "%s", $NF; for (i = 1; i < NF; i++) printf " %s", $i}')
      r=$((r + 1))
    done
    # join reads its files in the order of their keys.
    for s in nginx $servers; do sort -k1,1 "$work/fig.$s" >"$work/fig.$s.sorted"; mv "$work/fig.$s.sorted" "$work/fig.$s"; done
    for s in nginx $servers; do
      rps=$(awk '{print $2}' "$work/fig.$s" | median)
      p99=$(awk '{print $3}' "$work/fig.$s" | median)
      cpu=$(awk '{print $4}' "$work/fig.$s" | median)
      if [ "$s" = nginx ]; then
        printf '%-12s %-5s %-10s %-7s %10s %8s %9s %9s %9s\n' "$target" "$conns" "$mode" "$s" "$rps" "$p99" "$cpu" - -
      else
        # Ratios round by round (figures a moment apart), then their median.
        rr=$(join "$work/fig.$s" "$work/fig.nginx" | awk '$5 > 0 {print $2 / $5}' | median)
        cr=$(join "$work/fig.$s" "$work/fig.nginx" | awk '$7 > 0 {print $4 / $7}' | median)
        printf '%-12s %-5s %-10s %-7s %10s %8s %9s %9.2f %9.2f\n' "$target" "$conns" "$mode" "$s" "$rps" "$p99" "$cpu" "$rr" "$cr"
      fi
      # Every round's figures, for the spread: round req/s p99 cpu.
      [ -z "${SPREAD:-}" ] || awk -v s="$s" '{printf "    %s round %s: %s req/s, p99 %s ms, %s us\n", s, $1, $2, $3, $4}' "$work/fig.$s"
    done
  }
done

[ -n "$volume" ] || exit 0
# The event loops' time on the cores and their time waiting for one (run
# queue, /proc/<pid>/task/<tid>/schedstat, ns), summed: the main thread and
# the "serve-loop" threads.
loop_sched() {
  for t in /proc/"$1"/task/*; do
    [ "${t##*/}" = "$1" ] || [ "$(cat "$t/comm" 2>/dev/null)" = serve-loop ] || continue
    cat "$t/schedstat" 2>/dev/null || true
  done | awk '{run += $1; wait += $2} END {printf "%.0f %.0f\n", run, wait}'
}
# One health run as `measure`, followed by the loops' CPU time and run-queue
# wait and the rest of the process's CPU time (the renders, mostly), in ms.
measure_sched() {
  s0=$(loop_sched "$2"); t0=$(cpu_ticks "$2")
  m=$(measure "$1" 16 keep-alive "$2")
  s1=$(loop_sched "$2"); t1=$(cpu_ticks "$2")
  set -- $s0 $s1
  echo "$m" | awk -v r0="$1" -v w0="$2" -v r1="$3" -v w1="$4" -v ticks=$((t1 - t0)) -v hz="$tick" '
    {loop = (r1 - r0) / 1e6; printf "%s %s %.0f %.0f %.0f\n", $1, $2, loop, (w1 - w0) / 1e6, ticks * 1000 / hz - loop}'
}
# Each busy run is measured between two idle ones and set against their
# mean, so that a machine that speeds up or slows down over the run (other
# builds come and go) weighs on the idle rate and the busy one alike; the
# servers take their turns round by round, and the ratio is the median of
# the rounds' ones.
paint() {
  stop=$work/stop-renders
  rm -f "$stop"
  painters=
  i=0
  while [ "$i" -lt 8 ]; do
    (size=$((256 + $2 * 1000 + i * 100)); while [ ! -e "$stop" ]; do
      curl -s -o /dev/null "http://127.0.0.1:$1/snapshot.png?site=KLOT&basemap=none&size=$size"
      size=$((size + 1))
    done) &
    painters="$painters $!"
    i=$((i + 1))
  done
}
for s in $servers; do
  eval "sp=\$${s}_port spid=\$${s}_pid"
  rm -f "$work/burst.$s"
  measure_sched "$sp" "$spid" >"$work/idle.$s"
done
r=0
while [ "$r" -lt "$rounds" ]; do
  for s in $servers; do
    eval "sp=\$${s}_port spid=\$${s}_pid"
    paint "$sp" "$r"
    # The renders under way before the health load starts.
    sleep 2
    busy=$(measure_sched "$sp" "$spid")
    touch "$stop"
    # shellcheck disable=SC2086
    wait $painters 2>/dev/null || true
    after=$(measure_sched "$sp" "$spid")
    echo "$(cat "$work/idle.$s") $busy $after" >>"$work/burst.$s"
    echo "$after" >"$work/idle.$s"
  done
  r=$((r + 1))
done
for s in $servers; do
  drawn=$(grep -c "sweep: KLOT" "$work/$s/serve.out" || true)
  ratio=$(awk '$1 + $11 > 0 {print $6 * 2 / ($1 + $11)}' "$work/burst.$s" | median | awk '{printf "%.2f", $1}')
  echo "$s: health on 16 kept connections, idle, during eight renders and idle again, round by round:" \
    "$(awk '{printf "%s%.0f/%.0f/%.0f (p99 %s/%s ms)", (NR > 1 ? "; " : ""), $1, $6, $11, $2, $7}' "$work/burst.$s");" \
    "median ratio $ratio ($(echo "$ratio" | awk '{print ($1 >= 0.9 ? "meets" : "below")}') the goal of 0.9);" \
    "$drawn renders drawn in all"
  # What took the loops' cores: while renders are drawn, the loops' wait for
  # a core grows by what the render threads hold them for.
  echo "$s: loops' CPU and run-queue wait, rest of the process's CPU (ms per ${seconds}s run; medians), idle:" \
    "$(awk '{print $3}' "$work/burst.$s" | median)/$(awk '{print $4}' "$work/burst.$s" | median)/$(awk '{print $5}' "$work/burst.$s" | median);" \
    "during renders: $(awk '{print $8}' "$work/burst.$s" | median)/$(awk '{print $9}' "$work/burst.$s" | median)/$(awk '{print $10}' "$work/burst.$s" | median)"
done
