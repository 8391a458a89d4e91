# Sourced by the scripts that make a Debian 12 system of their own (scripts/fresh-check.sh,
# scripts/vm32.sh), so that it fetches from the same mirror as this host and no host name is
# written into the repository.

# host_debian_sources: Debian's own bookworm entries of this host's apt sources, one a line:
# "URI SUITE COMPONENTS".
host_debian_sources() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                       uri = $i; suite = $(i + 1); comps = ""; for (j = i + 2; j <= NF; j++) comps = comps " " $j
                       print uri, suite, comps }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'function flush() { if (types ~ /(^| )deb( |$)/) { n = split(suites, s, " ")
                              for (k = 1; k <= n; k++) { m = split(uris, u, " "); for (l = 1; l <= m; l++) print u[l], s[k], comps } }
                            types = uris = suites = comps = "" }
         /^[ \t]*$/ { flush(); next }
         /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
         /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
         /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
         /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
         END { flush() }' "$file"
  done | awk '$2 ~ /^bookworm/ && $1 ~ /\/debian(-security)?\/?$/'
}

# host_debian_mirror: the URI of this host's plain bookworm entry (empty when it has none).
host_debian_mirror() {
  host_debian_sources | awk '$2 == "bookworm" { print $1; exit }'
}
