cellars_bench(bench_bytes_allocator SOURCES ${CMAKE_CURRENT_LIST_DIR}/bytes_allocator.cpp LIBS cellars_shell)
