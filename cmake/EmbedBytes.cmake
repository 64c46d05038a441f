# cmake -DINPUT=file -DOUTPUT=header.h -DNAME=symbol -P EmbedBytes.cmake
# Writes the bytes of INPUT as `inline constexpr unsigned char NAME[]`.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}" "#pragma once\n// Generated from ${INPUT}.\ninline constexpr unsigned char ${NAME}[] = {${bytes}};\n")
