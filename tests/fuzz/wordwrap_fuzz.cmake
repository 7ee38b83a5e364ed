curvana_fuzz_target(wordwrap_fuzz ${CMAKE_SOURCE_DIR}/src/help/wordwrap.cpp)
target_link_libraries(wordwrap_fuzz PRIVATE curvana_screen curvana_host curvana_device_headless)
