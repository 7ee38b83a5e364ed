curvana_fuzz_target(parser_fuzz ${CMAKE_SOURCE_DIR}/src/equations/parser.cpp)
