cellars_bench(bench_assets SOURCES ${CMAKE_CURRENT_LIST_DIR}/assets.cpp LIBS cellars_engine)
