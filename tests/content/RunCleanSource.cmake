# Builds the volume's own sources (movies only) and passes when the builder
# has nothing to warn about: every warning of the real content is a fault a
# child would see or hear (a colour off the palette, a picture cut off).
#   -DBUILDER=... -DCONTENT=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${BUILDER} --content ${CONTENT} --out ${WORK}/app --work ${WORK}/work --movies-only
  RESULT_VARIABLE result
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
file(REMOVE_RECURSE ${WORK})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the volume does not build:\n${err}")
endif()
string(FIND "${err}" "warning:" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the volume builds with warnings:\n${err}")
endif()
