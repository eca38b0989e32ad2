# Build helpers for programs written against the vcl class library.

set(VCL_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/EmbedResource.cmake")
set(VCL_XPM_TO_ICO "${CMAKE_CURRENT_LIST_DIR}/xpm_to_ico.py")
set(VCL_MANIFEST "${CMAKE_CURRENT_LIST_DIR}/program.manifest")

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
# Compiles the picture (XPM or PNG) into <target> as its windows' icon; on
# Windows, an XPM as the program's icon resource, made into an .ico.
function(vcl_add_icon target)
  cmake_parse_arguments(ARG "" "FILE" "" ${ARGN})
  get_filename_component(source "${ARG_FILE}" ABSOLUTE)
  get_filename_component(name "${ARG_FILE}" NAME)
  if(WIN32)
    get_filename_component(stem "${ARG_FILE}" NAME_WE)
    set(ico "${CMAKE_CURRENT_BINARY_DIR}/${stem}.ico")
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_icon.rc")
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_custom_command(
      OUTPUT "${ico}"
      COMMAND Python3::Interpreter "${VCL_XPM_TO_ICO}" "${source}" "${ico}"
      DEPENDS "${source}" "${VCL_XPM_TO_ICO}"
      COMMENT "Making ${stem}.ico of ${name}"
      VERBATIM)
    file(WRITE "${rc}.in" "1 ICON \"${ico}\"\n")
    configure_file("${rc}.in" "${rc}" COPYONLY)
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${ico}")
    target_sources(${target} PRIVATE "${rc}")
    return()
  endif()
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
# Carries the version information in the program file: on Linux as an ELF
# packaging metadata note, so that `readelf -n <program>` shows it without
# running it; on Windows as its VERSIONINFO resource, beside the manifest
# that declares the program aware of the screen's resolution.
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
  if(WIN32)
    _vcl_version_resource(${target})
    return()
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

# The VERSIONINFO resource of vcl_version_info's fields, in the function's
# scope: its string block is named by the language and the code page.
macro(_vcl_version_resource target)
  string(REPLACE "." "," fixed "${V_FIXED}")
  math(EXPR code_page_hex "${V_CODE_PAGE}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${code_page_hex}" 2 -1 code_page_digits)
  string(LENGTH "${code_page_digits}" digits)
  while(digits LESS 4)
    string(PREPEND code_page_digits "0")
    math(EXPR digits "${digits} + 1")
  endwhile()
  string(TOUPPER "${V_LANGUAGE}${code_page_digits}" block)
  set(strings "")
  foreach(field IN LISTS _vcl_version_fields)
    if(V_${field} MATCHES "[\"\\\\]")
      message(FATAL_ERROR "vcl_version_info(${target}): ${field} may not hold quotes or backslashes")
    endif()
    string(APPEND strings "            VALUE \"${field}\", \"${V_${field}}\"\n")
  endforeach()
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
  file(WRITE "${rc}.in"
"#include <winver.h>
1 VERSIONINFO
FILEVERSION ${fixed}
PRODUCTVERSION ${fixed}
FILEFLAGSMASK 0x3F
FILEFLAGS 0x0
FILEOS VOS__WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE 0x0
BEGIN
    BLOCK \"StringFileInfo\"
    BEGIN
        BLOCK \"${block}\"
        BEGIN
${strings}        END
    END
    BLOCK \"VarFileInfo\"
    BEGIN
        VALUE \"Translation\", 0x${V_LANGUAGE}, ${V_CODE_PAGE}
    END
END
1 24 \"${VCL_MANIFEST}\"
")
  configure_file("${rc}.in" "${rc}" COPYONLY)
  set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${VCL_MANIFEST}")
  target_sources(${target} PRIVATE "${rc}")
endmacro()
