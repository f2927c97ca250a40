#!/usr/bin/env bash
# Races plug-ins through the plug-in host benchmark "hostbench" on a shared, noisy machine: every
# plug-in runs once per round and block size, in turns, and the table shows the median of the
# rounds and each one's cost relative to the first entry. Ratios from one run are what to compare.
#
#   bench/hostbench_race.sh [-r ROUNDS] [-s SECONDS] [-c CPU] [-b "64 512"] [-o OUTDIR] ENTRY...
#
# ENTRY is  label=PATH  or  label=PATH|extra hostbench options,  or one of the peer names
# lsp-expander-vst2, lsp-gate-vst2, calf-scgate-lv2, zamgatex2-vst3, ace-exp-lv2 (the generic
# Debian gates and expanders, set as the hostbench tool's peers.sh sets them). Every entry runs
# 2 in / 2 out at 48 kHz unless its extra options say otherwise.
#
# HOSTBENCH (environment) names the hostbench binary; without it, the race takes the one that the
# hostbench README builds beside the checkout (../hostbench-build from the checkout's root).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
HB=${HOSTBENCH:-$root/../hostbench-build/hostbench_artefacts/Release/hostbench}
ROUNDS=5
SECONDS_AUDIO=60
CPU=
BLOCKS="64 512"
OUT=$(mktemp -d /tmp/hostbench-race.XXXXXX)

while getopts "r:s:c:b:o:" opt; do
  case $opt in
    r) ROUNDS=$OPTARG ;;
    s) SECONDS_AUDIO=$OPTARG ;;
    c) CPU=$OPTARG ;;
    b) BLOCKS=$OPTARG ;;
    o) OUT=$OPTARG; mkdir -p "$OUT" ;;
    *) sed -n '2,15p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[[ $# -gt 0 ]] || { sed -n '2,15p' "$0"; exit 2; }
[[ -x $HB ]] || { echo "no hostbench at $HB: build it as its README says, or set HOSTBENCH" >&2; exit 2; }

lsp_common="--set sla=@5 --set shpm=@12~dB --set shpf=@60 --set slpm=@12~dB --set slpf=@250 --set scs=@Middle"
declare -A PEER=(
  [lsp-expander-vst2]="/usr/lib/vst/lsp-plugins/expander-stereo.so|$lsp_common --set em=@Down --set al=@-24"
  [lsp-gate-vst2]="/usr/lib/vst/lsp-plugins/gate-stereo.so|$lsp_common --set gt=@-24"
  [calf-scgate-lv2]="http://calf.sourceforge.net/plugins/SidechainGate|--set sc_mode=@Bandpass~#2 --set threshold=@0.0631 --set f1_freq=@60 --set f2_freq=@250 --set stereo_link=@Maximum"
  [zamgatex2-vst3]="/usr/lib/vst3/ZamGateX2.vst3|--set Threshold=@-24 --set Attack=@1 --set Release=@100"
  [ace-exp-lv2]="urn:ardour:a-exp#stereo|--set thr=@-24 --set rel=@100"
)

labels=() paths=() extras=()
for entry in "$@"; do
  if [[ -n ${PEER[$entry]:-} ]]; then
    label=$entry spec=${PEER[$entry]}
  else
    label=${entry%%=*} spec=${entry#*=}
  fi
  labels+=("$label")
  paths+=("${spec%%|*}")
  if [[ $spec == *"|"* ]]; then extras+=("${spec#*|}"); else extras+=(""); fi
done

run_one() { # index block round -> prints ns per frame or FAIL
  local i=$1 block=$2 round=$3 log args=()
  log="$OUT/${labels[$i]}-b$block-r$round.txt"
  # Option values are written with "~" for spaces in the table above.
  for a in ${extras[$i]}; do args+=("${a//\~/ }"); done
  "$HB" "${paths[$i]}" --in 2 --out 2 --sr 48000 --block "$block" --seconds "$SECONDS_AUDIO" \
      ${CPU:+--cpu $CPU} "${args[@]}" >"$log" 2>"$log.err"
  local last
  last=$(tail -n 1 "$log")
  if [[ $last == rtf=* ]]; then echo "${last##*ns_per_sample_frame=}"; else echo FAIL; fi
}

declare -A RESULT
for ((round = 1; round <= ROUNDS; ++round)); do
  for block in $BLOCKS; do
    for i in "${!labels[@]}"; do
      RESULT[$i,$block]+="$(run_one "$i" "$block" "$round") "
    done
  done
  echo "round $round of $ROUNDS done" >&2
done

median() { tr ' ' '\n' | grep -v '^$' | grep -v FAIL | sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "FAIL"; else if (NR % 2) print v[(NR+1)/2]; else printf "%.3f\n", (v[NR/2]+v[NR/2+1])/2}'; }

echo "hostbench race: 2 in / 2 out, 48 kHz, $SECONDS_AUDIO s of audio per run, $ROUNDS rounds, median ns per sample frame; logs in $OUT"
for block in $BLOCKS; do
  first=$(echo "${RESULT[0,$block]}" | median)
  printf '\nblock %s\n%-24s %12s %14s   %s\n' "$block" "plug-in" "ns/frame" "ratio to ${labels[0]}" "rounds"
  for i in "${!labels[@]}"; do
    m=$(echo "${RESULT[$i,$block]}" | median)
    ratio=$(awk -v a="$m" -v b="$first" 'BEGIN { if (a == "FAIL" || b == "FAIL" || b == 0) print "-"; else printf "%.2f", a / b }')
    printf '%-24s %12s %14s   %s\n' "${labels[$i]}" "$m" "$ratio" "${RESULT[$i,$block]}"
  done
done
