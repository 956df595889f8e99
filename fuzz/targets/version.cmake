# fuzz_version: the build information from build-time strings, and the
# semantic-version check. Version() without arguments reads the strings
# compiled into the binary, so they are generated here as in the main build.
set(FUZZ_BUILD_STRINGS ${CMAKE_BINARY_DIR}/generated/build_strings.cc)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${ROOT} -DOUTPUT=${FUZZ_BUILD_STRINGS}
  -DTAG_OVERRIDE= -P ${ROOT}/cmake/BuildInfo.cmake)
add_executable(fuzz_version ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_version.cc
  ${ROOT}/src/run/version.cc ${ROOT}/src/run/semver.cc ${FUZZ_BUILD_STRINGS} ${BASE_SRCS})
target_include_directories(fuzz_version PRIVATE ${ROOT}/src)
