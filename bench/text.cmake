cellars_bench(bench_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/text.cpp LIBS cellars_engine_text PkgConfig::FREETYPE)
