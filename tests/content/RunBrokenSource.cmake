# Runs the volume builder on a content folder with faults and passes when the
# build fails with messages that name each faulty file and line.
#   -DBUILDER=... -DCONTENT=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${BUILDER} --content ${CONTENT} --out ${WORK}/app --work ${WORK}/work --movies-only
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${err}")
if(result EQUAL 0)
  message(FATAL_ERROR "the build of a broken volume succeeded")
endif()
foreach(expected
    "scenes/main.scene:4: error: y=wobbly is not a number"
    "volume.txt:2: error: movie main.movie is not made"
    "scenes/missing.scene: error: cannot be read"
    "lessons/lesson01.lesson:3: error: movie Volume1/lession1/caidan.movie is not made")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the build did not say: ${expected}")
  endif()
endforeach()
if(EXISTS ${WORK}/app/main.movie)
  message(FATAL_ERROR "a failed build wrote a movie")
endif()
