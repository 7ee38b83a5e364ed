# Trace's reading of a point, the equation's value and the number texts are
# built into the target, so that the fuzzer sees their branches; the rest of
# the program comes from its libraries.
curvana_fuzz_target(trace_fuzz ${CMAKE_SOURCE_DIR}/src/plot/trace.cpp
                    ${CMAKE_SOURCE_DIR}/src/equations/value.cpp
                    ${CMAKE_SOURCE_DIR}/src/dialogs/values.cpp)
target_link_libraries(trace_fuzz PRIVATE curvana_app curvana_device_headless)
