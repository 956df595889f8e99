add_executable(checksum-digest-speed ${CMAKE_CURRENT_LIST_DIR}/checksum-digest-speed.cc)
target_link_libraries(checksum-digest-speed PRIVATE tessaly_core)
add_executable(checksum-stage ${CMAKE_CURRENT_LIST_DIR}/checksum-stage.cc)
target_link_libraries(checksum-stage PRIVATE tessaly_core)
