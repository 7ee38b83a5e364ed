# The landmark finders and the equation's value are built into the target,
# so that the fuzzer sees their branches.
curvana_fuzz_target(landmarks_fuzz ${CMAKE_SOURCE_DIR}/src/plot/landmarks.cpp
                    ${CMAKE_SOURCE_DIR}/src/equations/value.cpp)
target_link_libraries(landmarks_fuzz PRIVATE curvana_app curvana_device_headless)
