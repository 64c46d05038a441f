cellars_bench(bench_net SOURCES ${CMAKE_CURRENT_LIST_DIR}/net.cpp LIBS cellars_shell cellars_devserver_lib)
