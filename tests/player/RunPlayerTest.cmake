# Runs artroom-play on one script and compares what it printed with the
# expected files beside the script:
#   NAME.expected  standard output, exactly (required)
#   NAME.error     standard error, exactly; when present the player must fail,
#                  otherwise it must succeed and print nothing on standard error
#   NAME.args      extra arguments, one line; @APP@ and @WORK@ are replaced
#   NAME.pngs      files (one a line, in the work folder) that must be PNG images
# Scripts named stdin-*.script are given on standard input as "-".
# Inputs: PLAYER, APP, SCRIPT, WORK, and DEFAULT_APP (the player's default folder).

cmake_minimum_required(VERSION 3.20)

foreach(var PLAYER APP SCRIPT WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunPlayerTest.cmake needs -D${var}=...")
  endif()
endforeach()

get_filename_component(dir "${SCRIPT}" DIRECTORY)
get_filename_component(name "${SCRIPT}" NAME_WE)
set(base "${dir}/${name}")
file(MAKE_DIRECTORY "${WORK}")

set(extra "")
if(EXISTS "${base}.args")
  file(READ "${base}.args" extraText)
  string(STRIP "${extraText}" extraText)
  string(REPLACE "@APP@" "${APP}" extraText "${extraText}")
  string(REPLACE "@WORK@" "${WORK}" extraText "${extraText}")
  separate_arguments(extra UNIX_COMMAND "${extraText}")
endif()

set(pngs "")
if(EXISTS "${base}.pngs")
  file(STRINGS "${base}.pngs" pngs)
endif()
foreach(png IN LISTS pngs)
  file(REMOVE "${WORK}/${png}")
endforeach()

if(name MATCHES "^stdin-")
  execute_process(COMMAND "${PLAYER}" --app "${APP}" ${extra} -
                  INPUT_FILE "${SCRIPT}" WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
else()
  execute_process(COMMAND "${PLAYER}" --app "${APP}" ${extra} "${SCRIPT}"
                  INPUT_FILE /dev/null WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()

# Messages name the script and the folders by their full paths; compare without them.
string(REPLACE "${dir}/" "" err "${err}")
string(REPLACE "${APP}" "APP" err "${err}")
string(REPLACE "${WORK}" "WORK" err "${err}")
if(DEFINED DEFAULT_APP)
  string(REPLACE "${DEFAULT_APP}" "DEFAULT_APP" err "${err}")
endif()

set(failures "")
if(EXISTS "${base}.error")
  file(READ "${base}.error" wantErr)
  if(code EQUAL 0)
    string(APPEND failures "the player should have failed, but exited with 0\n")
  endif()
  if(NOT err STREQUAL wantErr)
    string(APPEND failures "standard error differs\n--- expected ---\n${wantErr}--- got ---\n${err}----------------\n")
  endif()
else()
  if(NOT code EQUAL 0)
    string(APPEND failures "the player exited with ${code}\n")
  endif()
  if(NOT err STREQUAL "")
    string(APPEND failures "unexpected standard error:\n${err}\n")
  endif()
endif()

if(NOT EXISTS "${base}.expected")
  string(APPEND failures "${base}.expected is missing\n")
else()
  file(READ "${base}.expected" wantOut)
  if(NOT out STREQUAL wantOut)
    string(APPEND failures "standard output differs\n--- expected ---\n${wantOut}--- got ---\n${out}----------------\n")
  endif()
endif()

foreach(png IN LISTS pngs)
  if(NOT EXISTS "${WORK}/${png}")
    string(APPEND failures "${png} was not written\n")
  else()
    file(READ "${WORK}/${png}" magic LIMIT 8 HEX)
    if(NOT magic STREQUAL "89504e470d0a1a0a")
      string(APPEND failures "${png} is not a PNG image\n")
    endif()
  endif()
endforeach()

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "player test ${name}:\n${failures}")
endif()
