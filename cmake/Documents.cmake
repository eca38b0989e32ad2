# The manual pages and the package's documents, compressed as Debian wants
# them (gzip -9n: no name or time stamp, so the build is reproducible), and
# installed with the programs.

find_program(GZIP_PROGRAM gzip REQUIRED)

# cardbox_compressed_document(<source> <output name> <destination>)
function(cardbox_compressed_document source name destination)
  set(output "${CMAKE_BINARY_DIR}/documents/${name}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/documents"
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" compress "${GZIP_PROGRAM}" "${source}" "${output}"
    DEPENDS "${source}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY CARDBOX_DOCUMENTS "${output}")
  install(FILES "${output}" DESTINATION "${destination}")
endfunction()

foreach(program cardbox cardwatch)
  cardbox_compressed_document("${PROJECT_SOURCE_DIR}/docs/man/${program}.1" "${program}.1.gz"
                              "${CMAKE_INSTALL_MANDIR}/man1")
endforeach()
cardbox_compressed_document("${PROJECT_SOURCE_DIR}/packaging/changelog" changelog.gz
                            "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

get_property(documents GLOBAL PROPERTY CARDBOX_DOCUMENTS)
add_custom_target(documents ALL DEPENDS ${documents})
