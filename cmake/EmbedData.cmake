# Writes OUTPUT, a C++ source that holds the bytes of INPUT as the array
# Vcl::SYMBOL and its size as Vcl::SYMBOLSize. Called at build time by the
# library's CMakeLists.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${name}; edit that file instead.
namespace Vcl {
extern const unsigned char ${SYMBOL}[] = {
    ${bytes}
};
extern const unsigned long ${SYMBOL}Size = sizeof ${SYMBOL};
} // namespace Vcl
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
