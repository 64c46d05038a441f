cellars_bench(bench_database SOURCES ${CMAKE_CURRENT_LIST_DIR}/database.cpp LIBS cellars_shell)
