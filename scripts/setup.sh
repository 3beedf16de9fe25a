#!/usr/bin/env bash
# Installs everything the station needs to build, test and run on Debian 12.
# Safe to run again: apt is skipped when every package is already present.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build ccache pkg-config git clang-format
  clang libclang-rt-14-dev lld
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-multimedia-dev qt6-serialport-dev qt6-websockets-dev qt6-httpserver-dev
  qt6-qpa-plugins libqt6sql6-sqlite libgl-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtquick-dialogs qml6-module-qt-labs-platform qml6-module-qttest
  qml6-module-qt-labs-folderlistmodel
  qt6-translations-l10n qt6-gtk-platformtheme
  qml6-module-qtmultimedia qml6-module-qtqml
  libzxing-dev libqrcodegencpp-dev libssl-dev
  libespeak-ng-dev espeak-ng espeak-ng-data
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  fonts-wqy-microhei fonts-noto-cjk
  xvfb xauth xdotool x11-xkb-utils x11-apps trayer libxcb1-dev socat poppler-utils sqlite3 python3 python3-openpyxl python3-cryptography
  curl openssl cups printer-driver-cups-pdf
  dbus at-spi2-core python3-pyatspi openbox
  nodejs
  xdg-utils
  unzip libxlsxwriter-dev
  pulseaudio pulseaudio-utils
)

# npm comes with some Node.js builds; Debian's npm package conflicts with those.
if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi
# A check that found everything leaves a stamp; while dpkg's database has not changed since and the
# list is the same, a later start skips the query.
stamp="$here/third_party/.packages-present"
dpkg_status=/var/lib/dpkg/status
missing=()
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${packages[*]}" ] && [ -f "$dpkg_status" ] \
  && [ ! "$dpkg_status" -nt "$stamp" ]; then
  echo "setup: ${#packages[@]} packages present (unchanged since the last check)"
else
  echo "setup: checking ${#packages[@]} packages"
  # One query for all of them: a package dpkg does not know prints nothing and so counts as missing.
  declare -A installed=()
  while read -r name status; do
    if [ "$status" = "installed" ]; then installed["${name%%:*}"]=1; fi
  done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
  for p in "${packages[@]}"; do
    if [ -z "${installed[$p]:-}" ]; then missing+=("$p"); fi
  done
fi

if ((${#missing[@]})); then
  echo "setup: installing ${#missing[@]} package(s): ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
mkdir -p "$here/third_party"
echo "${packages[*]}" >"$stamp"

# The offline voice worker loads sherpa-onnx's C API at run time; Debian does not
# package it, so it comes from the npm registry at one pinned release. The worker and its
# tests need it, so a failed fetch stops here rather than leaving a station without it.
sherpa_version="1.13.8"
sherpa_dir="$here/third_party/sherpa-onnx"
if [ ! -f "$sherpa_dir/VERSION" ] || [ "$(cat "$sherpa_dir/VERSION")" != "$sherpa_version" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    echo "setup: error: npm is missing, so sherpa-onnx $sherpa_version cannot be fetched" >&2
    exit 1
  fi
  echo "setup: fetching sherpa-onnx C API $sherpa_version"
  tmp="$(mktemp -d)"
  if ! (cd "$tmp" && npm pack --silent "sherpa-onnx-linux-x64@$sherpa_version" >/dev/null); then
    rm -rf "$tmp"
    echo "setup: error: could not fetch sherpa-onnx-linux-x64@$sherpa_version from the npm registry" >&2
    exit 1
  fi
  rm -rf "$sherpa_dir"
  mkdir -p "$sherpa_dir"
  if ! tar -xzf "$tmp"/sherpa-onnx-linux-x64-*.tgz -C "$sherpa_dir" --strip-components=1; then
    rm -rf "$tmp" "$sherpa_dir"
    # tar's own message above says why (a full disk, a cut download); the package is not at fault.
    echo "setup: error: could not unpack sherpa-onnx-linux-x64@$sherpa_version into $sherpa_dir" \
      "($(df -h --output=avail "$here" | tail -1 | tr -d ' ') free there)" >&2
    exit 1
  fi
  if [ ! -f "$sherpa_dir/libsherpa-onnx-c-api.so" ]; then
    rm -rf "$tmp" "$sherpa_dir"
    echo "setup: error: the sherpa-onnx-linux-x64@$sherpa_version package holds no libsherpa-onnx-c-api.so" >&2
    exit 1
  fi
  echo "$sherpa_version" >"$sherpa_dir/VERSION"
  rm -rf "$tmp"
fi
