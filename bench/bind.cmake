cellars_bench(bench_bind SOURCES ${CMAKE_CURRENT_LIST_DIR}/bind.cpp LIBS cellars_bind)
