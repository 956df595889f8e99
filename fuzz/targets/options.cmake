# fuzz_options: the option parser, help screen, debug dump and validator.
set(OPTIONS_SRCS options.cc option_table.cc help.cc convert.cc args_dump.cc validate.cc)
list(TRANSFORM OPTIONS_SRCS PREPEND ${ROOT}/src/run/)
add_executable(fuzz_options ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_options.cc ${OPTIONS_SRCS}
  ${BASE_SRCS} ${ROOT}/src/base/path.cc)
target_include_directories(fuzz_options PRIVATE ${ROOT}/src)
