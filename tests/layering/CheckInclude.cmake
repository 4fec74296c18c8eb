# Builds TARGET, an object library made of one line that includes HEADER
# with the include directories of the library it stands for, and checks the
# outcome against EXPECT: "builds", or "fails" because HEADER cannot be found
# (any other failure fails the check, so a broken build cannot pass for a
# refused include).
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(EXPECT STREQUAL "builds")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TARGET} should build (it includes ${HEADER}):\n${output}")
  endif()
elseif(EXPECT STREQUAL "fails")
  if(result EQUAL 0)
    message(FATAL_ERROR "${TARGET} built, but ${HEADER} should be out of its reach")
  endif()
  string(FIND "${output}" "${HEADER}: No such file or directory" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TARGET} failed, but not because ${HEADER} was out of reach:\n${output}")
  endif()
else()
  message(FATAL_ERROR "EXPECT must be builds or fails, not '${EXPECT}'")
endif()
