cellars_bench(bench_raycast SOURCES ${CMAKE_CURRENT_LIST_DIR}/raycast.cpp LIBS cellars_engine)
