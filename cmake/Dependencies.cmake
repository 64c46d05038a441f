# Every dependency comes from a Debian package (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit)

# The Lua modules are linked from their static archives: their pkg-config files
# would pull in PUC Lua, which must not be mixed with LuaJIT.
add_library(cellars_lua_modules INTERFACE)
foreach(mod cjson lpeg socket)
  find_library(CELLARS_LUA_${mod} NAMES liblua5.1-${mod}.a REQUIRED)
  target_link_libraries(cellars_lua_modules INTERFACE ${CELLARS_LUA_${mod}})
endforeach()
target_link_libraries(cellars_lua_modules INTERFACE PkgConfig::LUAJIT)

# The scripts' "pb" module reads descriptor sets with libprotobuf; protoc
# makes the sets the tests and benchmarks load.
pkg_check_modules(PROTOBUF REQUIRED IMPORTED_TARGET protobuf)
find_program(CELLARS_PROTOC protoc REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(CURL REQUIRED)
# Database jobs (SQLite) and compression (libdeflate for whole buffers, zlib as the baseline).
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
# Archives (libzip) and MD5 digests (OpenSSL's crypto library).
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
find_package(OpenSSL REQUIRED)
# AMR-NB frame coding for the voice codec.
pkg_check_modules(OPENCORE_AMRNB REQUIRED IMPORTED_TARGET opencore-amrnb)
# PNG decode and encode for textures; FreeType rasterises and measures glyphs.
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# HTTP for the crash-report dev server and the loopback servers of the tests.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# Names, files and lines of the host's own stack frames in error reports.
pkg_check_modules(LIBDW REQUIRED IMPORTED_TARGET libdw)
# Standalone asio (header only) for sockets and the dev servers.
find_path(CELLARS_ASIO_INCLUDE asio.hpp REQUIRED)
add_library(cellars_asio INTERFACE)
target_include_directories(cellars_asio SYSTEM INTERFACE ${CELLARS_ASIO_INCLUDE})
target_compile_definitions(cellars_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
if(CELLARS_SANITIZE STREQUAL "tsan")
  # asio's fenced blocks use std::atomic_thread_fence, which g++ flags under ThreadSanitizer.
  target_compile_options(cellars_asio INTERFACE -Wno-tsan)
endif()
