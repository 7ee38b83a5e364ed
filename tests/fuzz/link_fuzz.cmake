# The link reader compiled into the target, so that the fuzzer sees inside it.
curvana_fuzz_target(link_fuzz ${CMAKE_SOURCE_DIR}/src/shell/link.cpp)
target_link_libraries(link_fuzz PRIVATE curvana_app curvana_device_headless)
