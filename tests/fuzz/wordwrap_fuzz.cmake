# The renderer and the text drawing it measures and draws with are built
# into the target, so that the fuzzer sees their branches.
curvana_fuzz_target(wordwrap_fuzz ${CMAKE_SOURCE_DIR}/src/help/wordwrap.cpp
                    ${CMAKE_SOURCE_DIR}/src/platform/screen/text.cpp)
target_link_libraries(wordwrap_fuzz PRIVATE curvana_screen curvana_host curvana_device_headless)
