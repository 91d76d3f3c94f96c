# Sourced by the build scripts. fetch_debian_sources FOLDER PACKAGE...
# unpacks Debian source packages into FOLDER, fetched with apt through a
# private source list made from the system's own (FOLDER/apt), so the
# system's apt configuration stays untouched.
fetch_debian_sources() {
  local into=$1
  shift
  local apt=$into/apt
  mkdir -p "$apt"/parts "$apt"/lists/partial "$apt"/cache/archives/partial
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" > "$apt/parts/$(basename "$f")"
  done
  if [ -s /etc/apt/sources.list ]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > "$apt/parts/main.list"
  fi
  local opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/parts"
              -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" -qq update
  (cd "$into" && apt-get "${opts[@]}" -qq source "$@" >/dev/null 2>&1)
}
