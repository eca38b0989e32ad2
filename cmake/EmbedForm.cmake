# Writes OUTPUT, a C++ source that registers the bytes of INPUT as the form
# description of the form class CLASS (with a terminating zero, so that an
# empty file still gives a valid array). Called by vcl_add_form at build time.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${NAME}; edit that file instead.
#include \"vcl/FormReader.h\"

namespace {
const unsigned char Description[] = {
    ${bytes}0x00
};
const TFormDescriptionRegistration Registration(\"${CLASS}\", \"${NAME}\", Description, sizeof Description - 1);
} // namespace
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
