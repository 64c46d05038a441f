cellars_bench(bench_ui_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_frame.cpp LIBS cellars_engine)
