cellars_bench(bench_script SOURCES ${CMAKE_CURRENT_LIST_DIR}/script.cpp LIBS cellars_shell)
