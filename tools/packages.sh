# The Debian packages Quenlora builds against, and the installer that tools/setup and
# tools/cross share. Sourced, not run.

# The libraries the radio, its pixel screens, its outputs and its C++ tests link: the build
# machine's own, or another architecture's (multiarch) for a cross build.
target_libraries=(
  libsigc++-3.0-dev libexpat1-dev libncurses-dev
  libgtest-dev libgmock-dev
  libcurl4-gnutls-dev libssh2-1-dev libmpg123-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libfribidi-dev libharfbuzz-dev
  libasound2-dev libpulse-dev
  libfaad-dev libogg-dev libvorbis-dev libopus-dev libsoxr-dev
)
# The HLS containers' demultiplexers (libdvbpsi with libbitstream for transport streams,
# libavformat for fragmented MP4) and the ID3 tag reader (libid3tag), for the build machine's own
# build: a cross build that finds them builds HLS too, and leaves it out without them
# (libavcodec's runtime dependencies are a hundred packages more of every architecture).
hls_libraries=(libdvbpsi-dev libbitstream-dev libid3tag0-dev libavformat-dev libavcodec-dev libavutil-dev)

# Whether the package is installed: for NAME:ARCH that architecture's, for NAME this machine's
# own (or the architecture-independent one). With other architectures beside this machine's,
# dpkg answers for each of them.
package_installed() {
  local wanted=${1#*:}
  [[ $1 == *:* ]] || wanted=$(dpkg --print-architecture)
  dpkg-query -W -f='${Architecture} ${Status}\n' "$1" 2>/dev/null |
    grep -Eq "^($wanted|all) install ok installed$"
}

# install_missing WHO PACKAGE...: as root installs those not installed yet (after one
# `apt-get update`); otherwise names them and the command that installs them, and fails.
install_missing() {
  local who=$1
  shift
  local missing=()
  local p
  for p in "$@"; do
    package_installed "$p" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "$who: missing Debian packages: ${missing[*]}" >&2
    echo "$who: install them with: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "$who: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}
