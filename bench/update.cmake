cellars_bench(bench_update SOURCES ${CMAKE_CURRENT_LIST_DIR}/update.cpp LIBS cellars_shell cellars_devserver_lib)
