find_package(ZLIB REQUIRED)
cellars_bench(bench_gzip SOURCES ${CMAKE_CURRENT_LIST_DIR}/gzip.cpp LIBS cellars_shell ZLIB::ZLIB)
