# The headless device, whose key-script reader this fuzzes, is built into
# the target in place of its uninstrumented object library.
curvana_fuzz_target(script_fuzz ${CMAKE_SOURCE_DIR}/src/platform/devices/headless/device_headless.cpp)
target_link_libraries(script_fuzz PRIVATE curvana_screen curvana_host)
