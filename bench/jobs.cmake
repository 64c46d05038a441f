cellars_bench(bench_jobs SOURCES ${CMAKE_CURRENT_LIST_DIR}/jobs.cpp LIBS cellars_shell)
