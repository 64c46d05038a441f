set(CELLARS_PB_BENCH_SET ${CMAKE_CURRENT_BINARY_DIR}/bench.desc)
add_custom_command(OUTPUT ${CELLARS_PB_BENCH_SET}
  COMMAND ${CELLARS_PROTOC} --proto_path=${CMAKE_CURRENT_LIST_DIR}/proto --descriptor_set_out=${CELLARS_PB_BENCH_SET} bench.proto
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/proto/bench.proto)
add_custom_target(pb_bench_set DEPENDS ${CELLARS_PB_BENCH_SET})
cellars_bench(bench_pb SOURCES ${CMAKE_CURRENT_LIST_DIR}/pb.cpp LIBS cellars_bind)
add_dependencies(bench_pb pb_bench_set)
target_compile_definitions(bench_pb PRIVATE CELLARS_PB_BENCH_SET="${CELLARS_PB_BENCH_SET}")
