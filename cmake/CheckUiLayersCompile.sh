#!/bin/sh
# The compiler launcher of the catalogue windows' lower layers (framework/, lists/): runs the compile
# it is given, then holds what the compiler read, its own dependency output, to the layers
# (CheckUiLayers.cmake, on the translation unit). So the check sees each unit as the compiler is
# given it: a unity build's batch, where a source sees the macros of the sources before it and is
# itself an included file. A unit that includes from a room above fails, and its object is removed.
# Usage: CheckUiLayersCompile.sh CMAKE CHECK_SCRIPT UI_DIR LAYER -- [LAUNCHER...] COMPILER ARGUMENT...
# (the compile line as a build runs it: its -MF names the dependency output, -o the object and -c the
# source; without -MF one is asked for beside the object).
cmake=$1 script=$2 ui_dir=$3 layer=$4
shift 4
[ "${1:-}" = -- ] && shift
depfile='' object='' unit='' previous=''
for argument in "$@"; do
    case $previous in
    -MF) depfile=$argument ;;
    -o) object=$argument ;;
    -c) unit=$argument ;;
    esac
    case $argument in
    -MF?*) depfile=${argument#-MF} ;;
    esac
    previous=$argument
done
[ -n "$unit" ] || unit=$previous
if [ -z "$depfile" ]; then
    depfile=$object.layers.d
    set -- "$@" -MD -MF "$depfile"
fi
"$@" || exit
if ! "$cmake" -DUI_DIR="$ui_dir" -DLAYER="$layer" -DUNIT="$unit" -DDEPFILE="$depfile" \
    -DWORKING_DIRECTORY="$PWD" -P "$script"; then
    rm -f "$object"
    exit 1
fi
