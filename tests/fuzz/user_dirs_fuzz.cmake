# The bounded file read and the reading of user-dirs.dirs are built into the
# target, so that the fuzzer sees their branches.
curvana_fuzz_target(user_dirs_fuzz ${CMAKE_SOURCE_DIR}/src/platform/host/datafile.cpp
                    ${CMAKE_SOURCE_DIR}/src/platform/host/snapshot.cpp)
target_link_libraries(user_dirs_fuzz PRIVATE curvana_screen curvana_host curvana_device_headless)
