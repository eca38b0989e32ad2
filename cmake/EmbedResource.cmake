# Writes OUTPUT, a C++ source that compiles the bytes of INPUT into the
# program and registers them: KIND "form" as the form description of the
# form class CLASS, KIND "icon" as the application's icon. A terminating zero
# keeps the array valid for an empty file. Called by vcl_add_form and
# vcl_add_icon at build time.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
if(KIND STREQUAL "form")
  set(header "vcl/FormReader.h")
  set(registration "TFormDescriptionRegistration Registration(\"${CLASS}\", \"${NAME}\", Data, sizeof Data - 1);")
elseif(KIND STREQUAL "icon")
  set(header "vcl/Forms.h")
  set(registration "TApplicationIconRegistration Registration(\"${NAME}\", Data, sizeof Data - 1);")
else()
  message(FATAL_ERROR "EmbedResource: unknown KIND '${KIND}'")
endif()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${NAME}; edit that file instead.
#include \"${header}\"

namespace {
const unsigned char Data[] = {
    ${bytes}0x00
};
const ${registration}
} // namespace
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
