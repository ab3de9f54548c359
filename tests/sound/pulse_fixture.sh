#!/usr/bin/env bash
# A private PulseAudio daemon for tests, on its own socket, stopped by PID.
#
#   pulse_fixture.sh run COMMAND [ARG...]   start a daemon in a fresh folder, run the command
#                                            with the client environment, stop the daemon,
#                                            exit with the command's status
#   pulse_fixture.sh start DIR               start a daemon whose files live in DIR
#   pulse_fixture.sh env DIR                 print the client environment (NAME=VALUE lines)
#   pulse_fixture.sh stop DIR                stop it (SIGTERM, then SIGKILL after 5 s)
#   pulse_fixture.sh tone FILE HZ SECONDS [AMPLITUDE]   a mono 48 kHz sine made with sox
#
# The server: null sinks "speakers" (the default sink), "headphones" and
# "mic_feed", all 48000 Hz with norewinds=1; the source "builtin_mic"
# ("Built-in Microphone", device.form_factor=internal, device.bus=pci, mono)
# remaps the monitor of "mic_feed" and is the default source, so a tone
# played into "mic_feed" is what the built-in microphone hears. The monitor
# "speakers.monitor" carries device.form_factor=internal and device.bus=pci
# too, and comes first: a monitor must never be taken for the microphone.
# No D-Bus, no autospawn, no idle exit; anonymous access on the socket.
set -euo pipefail

die() { echo "[pulse-fixture] $*" >&2; exit 1; }

client_env() {
  local dir=$1
  echo "PULSE_SERVER=unix:$dir/native"
  echo "PULSE_CLIENTCONFIG=$dir/client.conf"
  echo "NEMBA_PULSE_DIR=$dir"
}

# Runs a command with the client environment of the daemon in DIR.
as_client() {
  local dir=$1 settings
  shift
  mapfile -t settings < <(client_env "$dir")
  env "${settings[@]}" "$@"
}

start() {
  local dir=$1
  mkdir -p "$dir/runtime" "$dir/state" "$dir/home"
  chmod 700 "$dir/runtime"
  head -c 256 /dev/urandom >"$dir/cookie"
  cat >"$dir/client.conf" <<CONF
autospawn = no
default-server = unix:$dir/native
cookie-file = $dir/cookie
CONF
  cat >"$dir/server.pa" <<PA
.fail
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=speakers norewinds=1 rate=48000 sink_properties="device.description=Speakers"
load-module module-null-sink sink_name=headphones norewinds=1 rate=48000 sink_properties="device.description=Headphones"
load-module module-null-sink sink_name=mic_feed norewinds=1 rate=48000 sink_properties="device.description='Microphone Feed'"
load-module module-remap-source source_name=builtin_mic master=mic_feed.monitor channels=1 source_properties="device.form_factor=internal device.bus=pci device.description='Built-in Microphone'"
update-source-proplist speakers.monitor device.form_factor=internal device.bus=pci
set-default-sink speakers
set-default-source builtin_mic
PA
  env -u DBUS_SESSION_BUS_ADDRESS HOME="$dir/home" XDG_CONFIG_HOME="$dir/home" \
    PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" \
    PULSE_CLIENTCONFIG="$dir/client.conf" \
    pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
      --log-target="file:$dir/pulse.log" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/pulse.pid"

  # Ready when the socket answers; bounded to 10 s.
  local i
  for ((i = 0; i < 100; i++)); do
    kill -0 "$(cat "$dir/pulse.pid")" 2>/dev/null || die "daemon exited: $(tail -n 5 "$dir/pulse.log" 2>/dev/null)"
    if as_client "$dir" timeout 2 pactl info >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  stop "$dir"
  die "daemon did not answer within 10 s"
}

stop() {
  local dir=$1 pid
  [[ -f $dir/pulse.pid ]] || return 0
  pid=$(cat "$dir/pulse.pid")
  kill -TERM "$pid" 2>/dev/null || true
  local i
  for ((i = 0; i < 50; i++)); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$dir/pulse.pid"; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$dir/pulse.pid"
}

tone() {
  local file=$1 hz=$2 seconds=$3 amplitude=${4:-0.5}
  sox -n -r 48000 -c 1 -b 16 "$file" synth "$seconds" sine "$hz" vol "$amplitude"
}

run_dir=
run() {
  local status=0
  run_dir=$(mktemp -d /tmp/nemba-pulse.XXXXXX)
  trap 'stop "$run_dir"; rm -rf "$run_dir"' EXIT
  start "$run_dir"
  as_client "$run_dir" "$@" || status=$?
  return "$status"
}

command=${1:-}
shift || true
case $command in
  run) (($#)) || die "run needs a command"; run "$@" ;;
  start) start "${1:?folder}" ;;
  env) client_env "${1:?folder}" ;;
  stop) stop "${1:?folder}" ;;
  tone) tone "$@" ;;
  *) die "usage: $0 run|start|env|stop|tone ..." ;;
esac
