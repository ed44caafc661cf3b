#!/usr/bin/env bash
# Serves a web build folder (default: build/web) with nginx and tools/web/nginx-site.conf, and
# checks what docs/web.md asks of a static host: the program as application/wasm and the script
# as JavaScript, both gzipped; the manifest's type; revalidation; a range of a package answered
# 206. Exits 77 (skipped) without nginx or the build.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build/web}" 2>/dev/null && pwd || true)"
nginx="$(command -v nginx || echo /usr/sbin/nginx)"
if [ -z "$build" ] || [ ! -f "$build/tattoo-studio.wasm" ] || [ ! -x "$nginx" ]; then
  echo "SKIPPED: no web build or no nginx"
  exit 77
fi
tmp="$(mktemp -d)"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
sed -e "s|listen 8080;|listen 127.0.0.1:$port;|" -e "s|root /srv/tattoo-studio;|root $build;|" \
  "$here/../../tools/web/nginx-site.conf" > "$tmp/site.conf"
cat > "$tmp/nginx.conf" <<CONF
pid $tmp/nginx.pid;
error_log $tmp/error.log;
events {}
http {
  include /etc/nginx/mime.types;
  access_log off;
  client_body_temp_path $tmp/body;
  proxy_temp_path $tmp/proxy;
  fastcgi_temp_path $tmp/fastcgi;
  uwsgi_temp_path $tmp/uwsgi;
  scgi_temp_path $tmp/scgi;
  include $tmp/site.conf;
}
CONF
"$nginx" -q -p "$tmp" -c "$tmp/nginx.conf"
trap 'kill "$(cat "$tmp/nginx.pid")" 2>/dev/null || true; rm -rf "$tmp"' EXIT
for _ in $(seq 50); do [ -f "$tmp/nginx.pid" ] && break; sleep 0.1; done
url="http://127.0.0.1:$port"
failures=0
expect() {  # what, headers of a request, the header line wanted (a regex)
  if grep -qiE "$3" <<<"$2"; then echo "ok   nginx: $1"; else echo "FAIL nginx: $1"; failures=$((failures + 1)); fi
}
head() { curl -s -o /dev/null -D - "$@"; }
wasm="$(head -H 'Accept-Encoding: gzip' "$url/tattoo-studio.wasm")"
expect "the program's type" "$wasm" '^content-type: application/wasm'
expect "the program gzipped" "$wasm" '^content-encoding: gzip'
js="$(head -H 'Accept-Encoding: gzip' "$url/tattoo-studio.js")"
expect "the script's type" "$js" '^content-type: (application|text)/javascript'
expect "the script gzipped" "$js" '^content-encoding: gzip'
expect "the manifest's type" "$(head "$url/manifest.webmanifest")" '^content-type: application/manifest\+json'
sw="$(head "$url/sw.js")"
expect "the service worker revalidated" "$sw" '^cache-control: no-cache'
expect "a validator" "$sw" '^etag: '
expect "a package's range" "$(head -H 'Range: bytes=100-' -H 'Accept-Encoding: gzip' "$url/packs/title.pack")" '^HTTP/1.1 206'
expect "the page" "$(head "$url/")" '^content-type: text/html'
[ "$failures" -eq 0 ] && echo "all checks passed"
exit $((failures > 0))
