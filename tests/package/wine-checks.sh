#!/usr/bin/env bash
# wine-checks.sh WINDOWS-BUILD NATIVE-SCENE-TRACE NATIVE-SOUND-TRACE: the
# 32-bit Windows build under Wine. The random sequence and the picture
# parser check themselves; the scene's state after thousands of uneven
# frames and the synthesiser's samples through a scripted run must match the
# native build's, digest for digest.
set -uo pipefail
build=$1 native_trace=$2 native_sound_trace=$3
for program in random_check.exe texture_file_check.exe crossbuild/scene_trace.exe crossbuild/sound_trace.exe; do
  [ -f "$build/tests/win32/$program" ] || { echo "no $build/tests/win32/$program: build the Windows preset first" >&2; exit 1; }
done
prefix=$(mktemp -d)
export WINEPREFIX="$prefix" WINEDEBUG=-all
finish() { wineserver -k >/dev/null 2>&1; rm -rf -- "$prefix"; }
trap finish EXIT
status=0
timeout 300 wineboot -i >/dev/null 2>&1
echo "random_check.exe:"
timeout 120 wine "$build/tests/win32/random_check.exe" || status=1
echo "texture_file_check.exe:"
(cd "$build/tests/win32" && timeout 120 wine texture_file_check.exe corpus) || status=1
# compare_traces NAME NATIVE-PROGRAM: NAME.exe under Wine prints what the
# native program prints, line for line.
compare_traces() {
  local name=$1 native=$2
  echo "$name: native against Windows"
  "$native" > "$prefix/native.$name" || status=1
  timeout 300 wine "$build/tests/win32/crossbuild/$name.exe" | tr -d '\r' > "$prefix/windows.$name" || status=1
  if [ -s "$prefix/native.$name" ] && diff "$prefix/native.$name" "$prefix/windows.$name"; then
    echo "the two builds agree on $(wc -l < "$prefix/native.$name") digests"
  else
    echo "the native and the Windows $name differ" >&2
    status=1
  fi
}
compare_traces scene_trace "$native_trace"
compare_traces sound_trace "$native_sound_trace"
exit $status
