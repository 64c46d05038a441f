cellars_bench(bench_transform SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform.cpp LIBS cellars_bind)
