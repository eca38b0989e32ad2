# Build helpers for programs written against the vcl class library.

set(VCL_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedResource.cmake")

# vcl_add_form(<target> CLASS <form class> FILE <file.dfm>)
# Compiles the form description into <target>, registered under the form
# class's name so that the form finds it when it is created.
function(vcl_add_form target)
  cmake_parse_arguments(ARG "" "CLASS;FILE" "" ${ARGN})
  if(NOT ARG_CLASS OR NOT ARG_FILE)
    message(FATAL_ERROR "vcl_add_form(${target}): CLASS and FILE are required")
  endif()
  get_filename_component(source "${ARG_FILE}" ABSOLUTE)
  get_filename_component(name "${ARG_FILE}" NAME)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_${ARG_CLASS}_form.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${source}" "-DOUTPUT=${output}"
            "-DKIND=form" "-DCLASS=${ARG_CLASS}" "-DNAME=${name}" -P "${VCL_EMBED_SCRIPT}"
    DEPENDS "${source}" "${VCL_EMBED_SCRIPT}"
    COMMENT "Embedding form description ${name} as ${ARG_CLASS}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()

# vcl_add_icon(<target> FILE <picture>)
# Compiles the picture (XPM or PNG) into <target> as its windows' icon.
function(vcl_add_icon target)
  cmake_parse_arguments(ARG "" "FILE" "" ${ARGN})
  get_filename_component(source "${ARG_FILE}" ABSOLUTE)
  get_filename_component(name "${ARG_FILE}" NAME)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_icon.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${source}" "-DOUTPUT=${output}" "-DKIND=icon" "-DNAME=${name}"
            -P "${VCL_EMBED_SCRIPT}"
    DEPENDS "${source}" "${VCL_EMBED_SCRIPT}"
    COMMENT "Embedding icon ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()

set(_vcl_version_fields
    FileVersion ProductVersion FileDescription ProductName InternalName
    OriginalFilename Comments CompanyName LegalCopyright LegalTrademarks)

# vcl_version_info(<target> FIXED <a.b.c.d> LANGUAGE <hex id> CODE_PAGE <n>
#                  [FileVersion <text>] [ProductVersion <text>] ...)
# Carries the version information in the program file as an ELF packaging
# metadata note, so that `readelf -n <program>` shows it without running it.
function(vcl_version_info target)
  cmake_parse_arguments(V "" "FIXED;LANGUAGE;CODE_PAGE;${_vcl_version_fields}" "" ${ARGN})
  foreach(required FIXED LANGUAGE CODE_PAGE)
    if(NOT V_${required})
      message(FATAL_ERROR "vcl_version_info(${target}): ${required} is required")
    endif()
  endforeach()
  if(NOT V_FIXED MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "vcl_version_info(${target}): FIXED '${V_FIXED}' is not a.b.c.d")
  endif()
  set(json "{\"type\":\"bin\",\"name\":\"${target}\",\"version\":\"${V_FIXED}\"")
  string(APPEND json ",\"fixedFileVersion\":\"${V_FIXED}\",\"fixedProductVersion\":\"${V_FIXED}\"")
  string(APPEND json ",\"language\":\"${V_LANGUAGE}\",\"codePage\":${V_CODE_PAGE}")
  foreach(field IN LISTS _vcl_version_fields)
    set(value "${V_${field}}")
    if(value MATCHES "[\"'\\\\]")
      message(FATAL_ERROR "vcl_version_info(${target}): ${field} may not hold quotes or backslashes")
    endif()
    string(APPEND json ",\"${field}\":\"${value}\"")
  endforeach()
  string(APPEND json "}")
  target_link_options(${target} PRIVATE "SHELL:-Xlinker '--package-metadata=${json}'")
endfunction()
