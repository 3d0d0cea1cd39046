#!/bin/sh
# The local server beside nginx under wrk, a load client outside both, each
# server pinned to the same two cores (taskset) and wrk to others: kept
# connections and one request per connection ("Connection: close"), at 16,
# 64 and 256 connections, "/health.json" against nginx answering a body of
# the same size from its configuration. Prints one line per case with both
# servers' requests/s and p99 and the ratio; read the ratios (taken a few
# seconds apart on the same cores), not the absolute figures.
#
#   bench/serve_wrk.sh build/release/gustline [seconds] [level2 volume]
#
# With a Level II volume (a KLOT one from the shared data, served by a
# loopback bucket), "/health.json" on 16 kept connections is measured with
# no render running and then while eight clients keep asking for new
# pictures of it (renders of new sizes, up to eight admitted at once).
#
# SERVER_CORES (default 0,1) and LOAD_CORES (default 2-5) choose the cores.
set -eu
exe=$1
seconds=${2:-5}
volume=${3:-}
server_cores=${SERVER_CORES:-0,1}
load_cores=${LOAD_CORES:-2-5}
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/packages/bench.txt)" >&2; exit 1; }
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || { echo "nginx is not installed" >&2; exit 1; }
work=$(mktemp -d)
ours=
theirs=
feeds=
cleanup() {
  [ -n "$feeds" ] && kill "$feeds" 2>/dev/null || true
  [ -n "$ours" ] && kill "$ours" 2>/dev/null || true
  [ -n "$theirs" ] && kill "$theirs" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkdir -p "$work/config" "$work/cache" "$work/data" "$work/nginx"
# The weather service the status collection asks, played on loopback (an
# empty alert list and no stations), so the status is fresh and
# "/health.json" is answered from memory as on a machine with its feeds.
# With a volume it also plays the Level II bucket: a listing of that one
# volume under 2022/03/17/KLOT/ and the volume itself.
cat >"$work/feeds.py" <<'PY'
import http.server, os, sys
volume = os.environ.get("VOLUME", "")
key = "2022/03/17/KLOT/KLOT20220317_000842_V06"
class Feeds(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        kind, body = "application/geo+json", b'{"type":"FeatureCollection","features":[]}'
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
VOLUME=$volume python3 "$work/feeds.py" >"$work/feeds.port" &
feeds=$!
for _ in $(seq 1 100); do [ -s "$work/feeds.port" ] && break; sleep 0.1; done
feeds_url=http://127.0.0.1:$(cat "$work/feeds.port")
GUSTLINE_TEST_REWRITE="https://api.weather.gov=$feeds_url,https://unidata-nexrad-level2.s3.amazonaws.com=$feeds_url/bucket" \
  GUSTLINE_TEST_NOW=2022-03-17T00:30:00Z \
  XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data \
  taskset -c "$server_cores" "$exe" --serve 0 >"$work/serve.out" 2>"$work/serve.log" &
ours=$!
port=
for _ in $(seq 1 600); do
  port=$(sed -n 's/.*serving on http:\/\/[^:]*:\([0-9]*\).*/\1/p' "$work/serve.log" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "the server did not start:" >&2; cat "$work/serve.log" >&2; exit 1; }
# The first request collects the status; later ones are answered from memory.
curl -s "http://127.0.0.1:$port/health.json" >/dev/null || true
body=$(curl -s "http://127.0.0.1:$port/health.json")

nginx_port=$((port + 1))
nginx_close_port=$((port + 2))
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
  server {
    listen 127.0.0.1:$nginx_port;
    keepalive_timeout 15s;
    location = /health.json { default_type application/json; add_header Cache-Control no-cache; return 200 '$quoted'; }
  }
  server {
    listen 127.0.0.1:$nginx_close_port;
    keepalive_timeout 0;
    location = /health.json { default_type application/json; add_header Cache-Control no-cache; return 200 '$quoted'; }
  }
}
CONF
nginx_exe=$(command -v nginx || echo /usr/sbin/nginx)
"$nginx_exe" -p "$work/nginx/" -c "$work/nginx/nginx.conf" &
theirs=$!
for _ in $(seq 1 100); do curl -s "http://127.0.0.1:$nginx_port/health.json" >/dev/null && break; sleep 0.1; done

# "Requests/sec" and the 99% latency in ms of one wrk run.
# With "close" as the third argument every request asks for the close.
measure() {
  if [ "$3" = close ]; then
    out=$(taskset -c "$load_cores" wrk -t4 -c"$2" -d"${seconds}s" --latency -H "Connection: close" \
      "http://127.0.0.1:$1/health.json")
  else
    out=$(taskset -c "$load_cores" wrk -t4 -c"$2" -d"${seconds}s" --latency "http://127.0.0.1:$1/health.json")
  fi
  rps=$(printf '%s\n' "$out" | awk '/Requests\/sec/ {print $2}')
  p99=$(printf '%s\n' "$out" | awk '$1 == "99%" {v = $2; if (v ~ /us$/) {sub(/us/, "", v); v = v / 1000} else if (v ~ /ms$/) {sub(/ms/, "", v)} else if (v ~ /s$/) {sub(/s/, "", v); v = v * 1000}; print v}')
  errors=$(printf '%s\n' "$out" | awk '/Non-2xx|Socket errors/ {print}' | tr '\n' ' ')
  echo "$rps $p99 $errors"
}

echo "load $(cut -d' ' -f1-3 /proc/loadavg); server cores $server_cores, wrk on $load_cores, ${seconds}s per run"
printf '%-6s %-11s %12s %10s %12s %10s %8s\n' conns mode gustline_rps p99_ms nginx_rps p99_ms ratio
for conns in 16 64 256; do
  for mode in keep-alive close; do
    if [ "$mode" = close ]; then np=$nginx_close_port; else np=$nginx_port; fi
    # Alternate which server goes first, so neither always has the warmer machine.
    if [ "$conns" = 64 ]; then
      t=$(measure "$np" "$conns" "$mode"); o=$(measure "$port" "$conns" "$mode")
    else
      o=$(measure "$port" "$conns" "$mode"); t=$(measure "$np" "$conns" "$mode")
    fi
    set -- $o; o_rps=$1; o_p99=$2
    set -- $t; t_rps=$1; t_p99=$2
    ratio=$(awk -v a="$o_rps" -v b="$t_rps" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    printf '%-6s %-11s %12s %10s %12s %10s %8s\n' "$conns" "$mode" "$o_rps" "$o_p99" "$t_rps" "$t_p99" "$ratio"
  done
done

[ -n "$volume" ] || exit 0
idle=$(measure "$port" 16 keep-alive)
stop=$work/stop-renders
i=0
while [ "$i" -lt 8 ]; do
  (size=$((256 + i * 100)); while [ ! -e "$stop" ]; do
    curl -s -o /dev/null "http://127.0.0.1:$port/snapshot.png?site=KLOT&basemap=none&size=$size"
    size=$((size + 1))
  done) &
  painters="${painters:-} $!"
  i=$((i + 1))
done
# The renders under way before the health load starts.
sleep 2
busy=$(measure "$port" 16 keep-alive)
touch "$stop"
# shellcheck disable=SC2086
wait $painters 2>/dev/null || true
wait_renders=$(grep -c "sweep: KLOT" "$work/serve.out" || true)
set -- $idle; i_rps=$1; i_p99=$2
set -- $busy; b_rps=$1; b_p99=$2
echo "health on 16 kept connections: idle $i_rps req/s (p99 $i_p99 ms), during eight renders $b_rps req/s" \
  "(p99 $b_p99 ms), ratio $(awk -v a="$b_rps" -v b="$i_rps" 'BEGIN { printf "%.2f", a / b }');" \
  "$wait_renders renders drawn"
