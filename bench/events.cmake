cellars_bench(bench_events SOURCES ${CMAKE_CURRENT_LIST_DIR}/events.cpp LIBS cellars_shell)
