# Replays a fuzz target's seed corpus with TMPDIR set to an empty folder of its own, and fails when the replay
# fails or leaves anything in that folder. Arguments: PROGRAM (the replay program), TARGET (the fuzz target's
# name), CORPUS, WORK (the folder).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${WORK}" "${PROGRAM}" "${TARGET}" "${CORPUS}"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the replay of ${CORPUS} failed (${status})")
endif()
file(GLOB left "${WORK}/*")
if(left)
  message(FATAL_ERROR "the replay left behind: ${left}")
endif()
file(REMOVE_RECURSE "${WORK}")
