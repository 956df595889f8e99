add_executable(sign-fs-floor ${CMAKE_CURRENT_LIST_DIR}/sign-fs-floor.cc)
target_link_libraries(sign-fs-floor PRIVATE tessaly_core)
