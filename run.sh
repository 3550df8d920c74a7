#!/usr/bin/env bash
# Builds what changed and runs the controller in the Java host. Options go to the host (--help).
# The host runs in the directory this was started from, so that the paths given to it are the
# user's; the build stays in the checkout.
set -euo pipefail
# A stop (Ctrl-C, SIGTERM, SIGHUP) at any moment is kept as it comes and passed on to the step that
# runs (the configuration, the build; the host's runner passes it on to the host); the build's steps
# end with it and no host starts.
# The first request's status stands; later ones are passed on as well. A step that ended just before
# (a stop of the whole group reaches it too) takes no signal: that is no failure of this script,
# which runs under set -e. A step that a signal ended without a stop (the out-of-memory killer's
# SIGKILL, a SIGTERM to CMake alone) failed, and is told as what it was.
child=
stopped=
passed=
# A signal ignored when this script began (a Ctrl-C to a job that a script started in the
# background, SIGHUP under nohup) cannot be trapped here: it reaches the steps alone, and a step
# that ends on it was stopped all the same. ninja says "interrupted by user" for SIGINT, SIGTERM and
# SIGHUP alike: that is taken as the first signal ignored here, else as a Ctrl-C.
# Read from this process's own status, not with a subshell: a Ctrl-C that comes as a subshell ends
# well is dropped by bash (the child had the last word), and the host would then start and run on.
unseen=
ignored=
mask=0
while read -r key value; do
  [ "$key" != SigIgn: ] || mask=$((16#$value))
done </proc/$$/status || true
for name in INT:2 TERM:15 HUP:1; do
  if (((mask >> (${name#*:} - 1)) & 1)); then
    unseen=${unseen:-${name%:*}}
    ignored="$ignored ${name%:*} "
  fi
done
# The host cannot start in a current folder that was deleted: said in one line, before the build,
# which ends with "Nothing was changed." where the command line changes settings, as the host's
# refusals do.
if ! pwd -P >/dev/null 2>&1; then
  changes=
  for word do
    case $word in
      --set|--set=*|--set-raw|--set-raw=*|--import|--import=*) changes=' Nothing was changed.' ;;
    esac
  done
  echo "Error: the current folder was deleted: change to a folder that exists and start again.$changes" >&2
  exit 4
fi
# No command or process substitution is expanded in this script: before the traps below, a Ctrl-C
# that comes while one runs is dropped where its subshell ends well (bash takes it that the child
# had the last word), and the host would then start and run on; after them, bash 5.2 may lose a
# trapped signal that comes while it expands one, or fail to parse its trap ("unexpected EOF while
# looking for matching ')'"), and the stop would not reach the step that runs. What they would
# give is worked out in words of the shell's own, or read from files.
# The checkout: the folder of this script, as cd would name it ("." and ".." taken away).
here=.
[[ $0 != */* ]] || here=${0%/*}
[[ $here == /* ]] || here=$PWD/$here
IFS=/ read -ra parts <<<"$here" || true
here=
for part in "${parts[@]}"; do
  case $part in
    ''|.) ;;
    ..) here=${here%/*} ;;
    *) here=$here/$part ;;
  esac
done
here=${here:-/}
# The processors this process may run on (as nproc counts them), for the build's jobs.
jobs=0
while read -r key value; do
  [ "$key" = Cpus_allowed_list: ] || continue
  IFS=, read -ra parts <<<"$value" || true
  for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then
      jobs=$((jobs + ${part#*-} - ${part%-*} + 1))
    else
      jobs=$((jobs + 1))
    fi
  done
done </proc/self/status || true
[ "$jobs" -gt 0 ] || jobs=1
pass_on() {
  stopped=${stopped:-$1}
  passed=${passed:-$2}
  [ -z "$child" ] || kill "-$2" "$child" 2>/dev/null || true
  return 0
}
trap 'pass_on 130 TERM' INT
trap 'pass_on 143 TERM' TERM
trap 'pass_on 129 HUP' HUP
# Waits for the step started in the background as $child to end, its status in $status. A trapped
# signal ends the wait early: the wait goes on until the step's own end.
await_child() {
  status=0
  wait "$child" || status=$?
  while kill -0 "$child" 2>/dev/null; do
    status=0
    wait "$child" || status=$?
  done
  child=
}
# A step that a signal ended (status above 128) was stopped, not failed, where this script took a
# signal too, or where the signal is one it began with ignored. Any other signal is kept in $killed
# ("9 (KILL)") for the step's failure.
killed=
# The names of the signals by their numbers, as kill -l gives them here (Linux on x86 and ARM).
signals=(0 HUP INT QUIT ILL TRAP ABRT BUS FPE KILL USR1 SEGV USR2 PIPE ALRM TERM STKFLT CHLD CONT STOP TSTP
  TTIN TTOU URG XCPU XFSZ VTALRM PROF WINCH IO PWR SYS)
ended_by_signal() {
  local name
  [ "$1" -gt 128 ] && [ -z "$stopped" ] || return 0
  name=${signals[$1 - 128]:-SIG$(($1 - 128))}
  if [[ $ignored == *" $name "* ]]; then
    stopped=$1
  else
    killed="$(($1 - 128)) ($name)"
  fi
}
# A step that a signal ended without a stop fails with status 1, in a line that says so:
#   not_stopped WHAT WHERE-ITS-MESSAGES-ARE
not_stopped() {
  if [ -n "$killed" ]; then
    echo "$1 was ended by signal $killed, not by a stop: $2" >&2
    exit 1
  fi
}
# A stop before the host started ends here, in one line: the host never ran, so nothing of the
# user's was made or changed.
stopped_during() {
  if [ -n "$stopped" ]; then
    echo "Error: stopped at the start$1. Nothing was changed." >&2
    exit "$stopped"
  fi
}

# The help needs no build: --help or -h alone, or after one option (that option's part of it), is
# printed here from host/usage.txt, the text the host prints (its last line ends an option's part),
# with the default data directory in its place. It is printed as the host prints it: in ASCII where
# the host's output is ASCII (--ascii, or a locale without UTF-8, as the launcher tells the host),
# the signs spelled as the host spells them and the directory's name escaped byte by byte
# (caf\xc3\xa9). A text that holds what is not spelled here, and any other command line, is the
# host's to print.
#   print_help OPTION|"" ASCII|""   (status 1: the host's to print)
print_help() {
  local LC_ALL=C
  local lines text line data="$here/data/run" escaped= i found=
  mapfile -t lines <"$here/host/usage.txt" 2>/dev/null && [ "${#lines[@]}" -gt 1 ] || return 1
  text=("${lines[@]:0:${#lines[@]}-1}")
  if [ -n "$1" ]; then
    text=()
    for line in "${lines[@]:0:${#lines[@]}-1}"; do
      if [ -z "$found" ] && [[ $line == "  $1" || $line == "  $1 "* || $line == "  $1,"* ]]; then
        found=1
      elif [ -n "$found" ] && [[ $line != "                    "* ]]; then
        break
      fi
      [ -z "$found" ] || text+=("$line")
    done
    # No line of its own: no option of the host's.
    [ -n "$found" ] || return 1
    text+=("${lines[-1]}")
  fi
  if [ -n "$2" ]; then
    text=("${text[@]//°C/degC}")
    text=("${text[@]//°F/degF}")
    text=("${text[@]//°/deg }")
    [[ ${text[*]} != *[$'\x80'-$'\xff']* ]] || return 1
    for ((i = 0; i < ${#data}; i++)); do
      line=${data:i:1}
      if [[ $line == [$'\x80'-$'\xff'] ]]; then
        printf -v line '\\x%02x' "'$line"
      fi
      escaped+=$line
    done
    data=$escaped
  fi
  # Put in by hand, not by ${line//@DATA@/$data}: bash 5.2 reads & and \ in its replacement as
  # signs of its own (patsub_replacement), and a folder's name may hold them.
  for i in "${!text[@]}"; do
    line=${text[i]}
    text[i]=
    while [[ $line == *@DATA@* ]]; do
      text[i]+=${line%%@DATA@*}$data
      line=${line#*@DATA@}
    done
    text[i]+=$line
  done
  if ! { printf '%s\n' "${text[@]}"; } 2>/dev/null; then
    echo "Error: standard output could not be written: the help is lost." >&2
    exit 4
  fi
  exit 0
}
if [ $# -le 2 ] && [[ ${*: -1} == --help || ${*: -1} == -h ]] && [[ $# -eq 1 || $1 =~ ^(--[a-z][a-z-]*|-h)$ ]]; then
  ascii=
  case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
    *[Uu][Tt][Ff]-8*|*[Uu][Tt][Ff]8*) ;;
    *) ascii=1 ;;
  esac
  [ "$1" != --ascii ] || ascii=1
  option=
  if [ $# -eq 2 ]; then
    option=$1
    # -h is --help's other name.
    [ "$option" != -h ] || option=--help
  fi
  print_help "$option" "$ascii" || true
fi

# An unknown option is refused here, before the packages and the build (minutes on a fresh clone),
# as the host refuses it: the same lines and status, the nearest options named. The options are
# those of the help (host/usage.txt: "  --name ARG", "  --name [ARG]", "  --help, -h"), the words
# read as the host reads them (an option's argument is the next word that is no option, or
# "--name=ARG"). Only a word that starts with a dash and is ASCII is judged here: any other, and
# a line the host refuses before it (an argument left out), are the host's to tell.
#   refuse_unknown_option WORD...
refuse_unknown_option() {
  local LC_ALL=C
  local lines line word name kind next i=0 changes= inline typed option
  local -A takes=()
  local names=() near=()
  mapfile -t lines 2>/dev/null <"$here/host/usage.txt" || return 0
  for line in "${lines[@]}"; do
    # The first line of each option; the lists of options after them name them again.
    [[ $line =~ ^\ \ (--[a-z][-a-z]*)(,\ (-[a-z]))?(\ (\[[^]\ ]*\]|[A-Z][A-Z0-9=_]*))?(\ |$) ]] || continue
    [ -z "${takes[${BASH_REMATCH[1]}]+set}" ] || continue
    kind=none
    if [[ ${BASH_REMATCH[5]} == \[* ]]; then
      kind=optional
    elif [ -n "${BASH_REMATCH[5]}" ]; then
      kind=required
    fi
    takes[${BASH_REMATCH[1]}]=$kind
    [ -z "${BASH_REMATCH[3]}" ] || takes[${BASH_REMATCH[3]}]=$kind
    names+=("${BASH_REMATCH[1]#--}")
  done
  [ "${#names[@]}" -gt 0 ] || return 0
  # Whether a word is one of the options (an empty one is none).
  named() { [ -n "$1" ] && [ -n "${takes[$1]+set}" ]; }
  for word do
    case ${word%%=*} in
      --set|--set-raw|--import) changes=1 ;;
    esac
  done
  local words=("$@")
  while [ "$i" -lt "${#words[@]}" ]; do
    word=${words[i]}
    inline=
    if [[ $word == --*=* ]] && named "${word%%=*}"; then
      inline=1
      word=${word%%=*}
    fi
    if ! named "$word"; then
      name=$word
      [[ $word != -*=* ]] || name=${word%%=*}
      [[ $name == -* && $name =~ ^[!-~]+$ ]] || return 0
      typed=${name#"${name%%[!-]*}"}
      for option in "${names[@]}"; do
        # Its dashes or its case mistyped: that option alone.
        [ "$option" != "${typed,,}" ] || near=("--$option")
      done
      [ "${#near[@]}" -gt 0 ] || near_options "${typed,,}"
      line="unknown option $name"
      if [ "${#near[@]}" -gt 0 ]; then
        line+="; did you mean ${near[0]}"
        for option in "${near[@]:1}"; do
          line+=", $option"
        done
        line+="?"
      fi
      if [ -n "$changes" ]; then
        [[ $line == *[.?!] ]] || line+=.
        line+=" Nothing was changed."
      fi
      printf 'Error: %s\nSee run.sh --help.\n' "$line" >&2
      exit 2
    fi
    next=${words[i + 1]-}
    i=$((i + 1))
    if [ -z "$inline" ] && [ "$i" -lt "${#words[@]}" ] && [[ $next == --help || $next == -h ]]; then
      # That option's help: the rest of the line is read on.
      i=$((i + 1))
      continue
    fi
    kind=${takes[$word]}
    if [ "$kind" != none ] && [ -z "$inline" ]; then
      [[ $next != ?*=* ]] || next=${next%%=*}
      if [ "$i" -lt "${#words[@]}" ] && ! [[ $kind == optional && $next == --* ]] && ! named "$next"; then
        i=$((i + 1))
      elif [ "$kind" = required ]; then
        return 0
      fi
    elif [ "$kind" = none ] && [ -n "$inline" ]; then
      return 0
    fi
  done
  return 0
}
# The options nearest to a word that is none, as the host finds them: those whose name holds it
# (from three letters on), shortest first; else those fewest edits away (at most a third of its
# letters, two at least), the nearest alone; three at most. Into $near, with their dashes.
#   near_options TYPED   (in lower case, its dashes taken off; $names: the options without theirs)
near_options() {
  local typed=$1 option length longest=0 edits least= limit
  local holding=() closest=() sorted=()
  for option in "${names[@]}"; do
    if [[ $option == *"$typed"* ]]; then
      holding+=("$option")
      [ "${#option}" -le "$longest" ] || longest=${#option}
    fi
  done
  if [ "${#holding[@]}" -gt 0 ] && [ "${#typed}" -ge 3 ]; then
    # Shortest first; names of one length in the help's order.
    for ((length = 1; length <= longest; length++)); do
      for option in "${holding[@]}"; do
        [ "${#option}" -ne "$length" ] || sorted+=("--$option")
      done
    done
    near=("${sorted[@]:0:3}")
    return 0
  fi
  limit=$((${#typed} / 3 > 2 ? ${#typed} / 3 : 2))
  for option in "${names[@]}"; do
    edit_distance "$typed" "$option"
    [ "$edits" -le "$limit" ] || continue
    if [ -z "$least" ] || [ "$edits" -lt "$least" ]; then
      least=$edits
      closest=()
    fi
    [ "$edits" -ne "$least" ] || closest+=("$option")
  done
  # By name (in byte order: LC_ALL is C here), three at most.
  for option in "${closest[@]}"; do
    for ((length = ${#sorted[@]}; length > 0; length--)); do
      [[ $option < ${sorted[length - 1]} ]] || break
      sorted[length]=${sorted[length - 1]}
    done
    sorted[length]=$option
  done
  for option in "${sorted[@]:0:3}"; do
    near+=("--$option")
  done
}
# The edits (insert, delete, replace) from one name to the other, into $edits; 999 where their
# lengths are further apart than a third of the first's (two at least).
#   edit_distance A B
edit_distance() {
  local a=$1 b=$2 i j above diagonal cost apart=$((${#1} - ${#2}))
  local row=()
  if [ "${apart#-}" -gt $((${#a} / 3 > 2 ? ${#a} / 3 : 2)) ]; then
    edits=999
    return 0
  fi
  for ((j = 0; j <= ${#b}; j++)); do
    row[j]=$j
  done
  for ((i = 1; i <= ${#a}; i++)); do
    diagonal=${row[0]}
    row[0]=$i
    for ((j = 1; j <= ${#b}; j++)); do
      above=${row[j]}
      cost=1
      [ "${a:i-1:1}" != "${b:j-1:1}" ] || cost=0
      row[j]=$((row[j] + 1 < row[j - 1] + 1 ? row[j] + 1 : row[j - 1] + 1))
      row[j]=$((row[j] < diagonal + cost ? row[j] : diagonal + cost))
      diagonal=$above
    done
  done
  edits=${row[${#b}]}
}
refuse_unknown_option "$@"

build="$here/build"
log="$build/run-build.log"
# The packages are looked at once the tools are missing or nothing is configured yet.
if [ ! -f "$build/build.ninja" ] || ! command -v cmake >/dev/null || ! command -v ninja >/dev/null \
    || ! command -v java >/dev/null; then
  deps=0
  # A step that a signal ended is told below, without bash's own notice of it ("Killed").
  { "$here/scripts/ensure-deps.sh" 2>&3 3>&- || deps=$?; } 3>&2 2>/dev/null
  ended_by_signal "$deps"
  # The step runs in the foreground: a signal to this script alone waits for its end, one to the
  # group may stop apt-get halfway. So the line tells the settings unchanged, not the packages.
  if [ -n "$stopped" ] && [ "$deps" -ne 0 ]; then
    echo "Error: stopped at the start, during the package step; run ./run.sh again to finish it." \
      "No settings were changed." >&2
    exit "$stopped"
  elif [ -n "$stopped" ]; then
    echo "Error: stopped at the start, once the package step was done. No settings were changed." >&2
    exit "$stopped"
  fi
  not_stopped "The package step" "its messages are above."
  [ "$deps" -eq 0 ] || exit "$deps"
fi

# Configured once: afterwards the build files run CMake again by themselves when a CMake file
# changed. CMake runs in the background, as the build and the host do, so that a stop reaches it
# from here at once. A stop that came before it began (a Ctrl-C to the group also ends the grep,
# which then finds no configuration) stopped no configuration.
if [ ! -f "$build/build.ninja" ] || ! grep -qx 'ZVM_WITH_JAVA:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  stopped_during ""
  echo "Configuring the build..." >&2
  mkdir -p "$build"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON >"$log" 2>&1 &
  child=$!
  [ -z "$stopped" ] || kill "-$passed" "$child" 2>/dev/null || true
  await_child 2>/dev/null
  ended_by_signal "$status"
  stopped_during ", during the build's configuration (CMake's output so far is in $log)"
  if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    not_stopped "The build's configuration" "CMake's messages are above."
    echo "The build could not be configured (CMake's messages are above)." >&2
    exit 1
  fi
fi

# Quiet when nothing changed (ninja's check of the globbed folders is no step of the build). While
# it builds, the count of its steps done: at a terminal on one line that is rewritten, elsewhere a
# line at the first step, then at most one every 5 s, and the last count. A failure shows the
# build's messages; all of its output is kept in the log.
# ninja writes into the log, which is read here as it grows (a pipe from it would need a process
# substitution, see above); a read that found no whole line waits a fifth of a second.
: >"$log"
exec 3<"$log"
NINJA_STATUS='[%f/%t] ' ninja -C "$build" -j "$jobs" zorvovm zorvovm_host zorvovm_host_archive >>"$log" 2>&1 3<&- &
child=$!
[ -z "$stopped" ] || kill "-$passed" "$child" 2>/dev/null || true
in_place=
[ -t 2 ] && [ "${TERM:-dumb}" != dumb ] && in_place=1
count=
shown=
shown_at=0
progress() {
  if [ -n "$in_place" ]; then
    printf '\rBuilding the controller and its host: %s\033[K' "$count" >&5
  else
    echo "Building the controller and its host: $count" >&5
  fi
  shown=$count
  shown_at=$EPOCHSECONDS
}
# The lines the log holds so far; the last one read before its end is kept in $partial.
partial=
interrupted=
follow() {
  local line
  while IFS= read -r line; do
    line=$partial$line
    partial=
    if [[ $line =~ ^\[([0-9]+/[0-9]+)\]\  ]] && [[ $line != *"Re-checking globbed"* ]]; then
      count=${BASH_REMATCH[1]}
      if [ -n "$in_place" ] || [ $((EPOCHSECONDS - shown_at)) -ge 5 ]; then
        progress
      fi
    elif [[ $line =~ ^ninja:\ (build\ stopped|error:\ rebuilding\ \'.*\'):\ interrupted\ by\ user\.?$ ]]; then
      interrupted=$line
    fi
  done <&3
  partial+=$line
}
# The count goes to standard error (5), bash's own notice of a step that a signal ended
# ("Killed") nowhere: that end is told below, in words.
exec 5>&2
{
  while kill -0 "$child"; do
    follow
    sleep 0.2 || true
  done
  await_child
} 2>/dev/null
built=$status
follow
partial=
exec 3<&-
# The last count, and a line of its own for what follows.
if [ -n "$count" ]; then
  [ "$count" = "$shown" ] || progress
  [ -z "$in_place" ] || echo >&2
fi
exec 5>&-
ended_by_signal "$built"
# ninja ends on SIGINT, SIGTERM and SIGHUP as on a stop, and says so ($interrupted): "build
# stopped" during a step of the build, else "rebuilding 'build.ninja'" (its check of the globbed
# folders).
if [ "$built" -ne 0 ] && [ -z "$stopped" ] && [ -n "$interrupted" ]; then
  case ${unseen:-INT} in
    TERM) stopped=143 ;;
    HUP) stopped=129 ;;
    *) stopped=130 ;;
  esac
fi
# The stop names the build only where a step of it had begun: its count was shown, or ninja stopped
# during a step (into a pipe it shows a step's line as the step ends).
if [ -n "$count" ] || [[ $interrupted == "ninja: build stopped"* ]]; then
  stopped_during ", during the build (its output so far is in $log)"
fi
stopped_during ""
if [ "$built" -ne 0 ]; then
  grep -v '^\[[0-9]*/[0-9]*\] ' "$log" >&2 || true
  not_stopped "The build" "its messages are above (all of the build's output in $log)."
  echo "The build failed: its messages are above (all of the build's output in $log)." >&2
  exit 1
fi

# The host is started by host-runner (host/runner/host_runner.cpp), which this script becomes, so
# that a signal sent to run.sh reaches it: it passes every SIGINT, SIGTERM and SIGHUP it gets on to
# the host but the terminal's own Ctrl-C, which reached the host itself; it starts the host again
# after the controller's reset (status 75), and ends with the host's status. From here on a signal
# ends this script at once (nothing was started yet): the traps are let go, so that none is kept
# by a trap that would run only after the exec.
runner="$build/host/host-runner"
trap - INT TERM HUP
stopped_during ""
if [ ! -x "$runner" ]; then
  echo "Error: the host's runner, $runner, is missing: build the host again (./run.sh does)." >&2
  exit 1
fi
exec "$runner" "$build/host/run-host" "$@"
