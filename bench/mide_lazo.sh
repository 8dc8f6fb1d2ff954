#!/usr/bin/env bash
# Runs the DC motor loop, build/sim_motor with build/reg_motor, in a temporary
# directory with every device started from the consoles, and after a while reports
# each process's CPU share, threads and resident memory. The queue the pair made
# and the directory are removed at the end.
#
#   bench/mide_lazo.sh [seconds]      (10 by default; BUILD_DIR=dir for another build)
set -euo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
binarios=${BUILD_DIR:-$raiz/build}
segundos=${1:-10}
id_bus=3101

for programa in sim_motor reg_motor; do
  [[ -x $binarios/$programa ]] || { echo "falta $binarios/$programa: compile primero" >&2; exit 1; }
done

# The key the bus derives from its directory (ftok: low bits of the id, the device and the inode).
clave_de() {
  local dispositivo inodo
  read -r dispositivo inodo < <(stat -c '%d %i' "$1")
  printf '0x%08x' $(( ((id_bus & 0xff) << 24) | ((dispositivo & 0xff) << 16) | (inodo & 0xffff) ))
}

# A directory whose key no queue holds yet, so that the queue the pair opens is theirs.
directorio= clave=
for _ in $(seq 20); do
  candidato=$(mktemp -d)
  clave=$(clave_de "$candidato")
  if ! ipcs -q | grep -qi "^$clave "; then directorio=$candidato; break; fi
  rmdir "$candidato"
done
[[ -n $directorio ]] || { echo "no hay clave libre para la cola" >&2; exit 1; }

pid_planta= pid_control=
limpia() {
  exec 3>&- 4>&- 2>/dev/null || true
  for pid in $pid_planta $pid_control; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  ipcrm -Q "$clave" 2>/dev/null || true
  rm -rf "$directorio"
}
trap limpia EXIT
trap 'exit 130' INT TERM

mkfifo "$directorio/planta.in" "$directorio/control.in"
(cd "$directorio" && exec "$binarios/sim_motor" <planta.in >planta.out 2>&1) &
pid_planta=$!
(cd "$directorio" && exec "$binarios/reg_motor" <control.in >control.out 2>&1) &
pid_control=$!
exec 3>"$directorio/planta.in" 4>"$directorio/control.in"

# Start all: option 7 in the plant's menu, 8 in the controller's.
echo 7 >&3
echo 8 >&4
sleep 1

tic=$(getconf CLK_TCK)
cpu_de() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
campo_de() { awk -v c="$2:" '$1 == c { print $2 }' "/proc/$1/status"; }

cpu_planta=$(cpu_de "$pid_planta")
cpu_control=$(cpu_de "$pid_control")
inicio=$(date +%s.%N)
sleep "$segundos"
fin=$(date +%s.%N)

printf '%-10s %8s %6s %10s\n' proceso "CPU %" hilos "RSS kB"
for fila in "sim_motor $pid_planta $cpu_planta" "reg_motor $pid_control $cpu_control"; do
  read -r nombre pid antes <<<"$fila"
  ahora=$(cpu_de "$pid")
  cuota=$(awk -v a="$antes" -v b="$ahora" -v t="$tic" -v i="$inicio" -v f="$fin" \
    'BEGIN { printf "%.2f", 100 * (b - a) / t / (f - i) }')
  printf '%-10s %8s %6s %10s\n' "$nombre" "$cuota" "$(campo_de "$pid" Threads)" "$(campo_de "$pid" VmRSS)"
done

# The link is up when the plant's bus screen shows both headers received.
echo 6 >&3; echo 1 >&3; echo 0 >&3
sleep 0.5
if grep -q $'Cabec.Recibida:\t\t\tSI\t\t\tSI' "$directorio/planta.out"; then enlace=SI; else enlace=NO; fi
echo "enlace: $enlace ($segundos s medidos)"

echo 0 >&3
echo 0 >&4
