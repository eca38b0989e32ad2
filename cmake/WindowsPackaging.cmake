# The zip and the installer of the Windows build, beside the programs in
# the build folder: cardbox-<version>-windows.zip and
# cardbox-<version>-setup.exe. Both hold no time of the build: the same
# sources give the same bytes.

set(windows_zip "${CMAKE_BINARY_DIR}/cardbox-${PROJECT_VERSION}-windows.zip")
set(windows_setup "${CMAKE_BINARY_DIR}/cardbox-${PROJECT_VERSION}-setup.exe")

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT "${windows_zip}"
  COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/cmake/make_zip.py" "${windows_zip}"
          "LICENSE.txt=${PROJECT_SOURCE_DIR}/LICENSE" "README.md=${PROJECT_SOURCE_DIR}/README.md"
          "cardbox.exe=$<TARGET_FILE:cardbox>" "cardwatch.exe=$<TARGET_FILE:cardwatch>"
  DEPENDS cardbox cardwatch "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE"
          "${PROJECT_SOURCE_DIR}/cmake/make_zip.py"
  COMMENT "Packing cardbox-${PROJECT_VERSION}-windows.zip"
  VERBATIM)

find_program(MAKENSIS makensis)
if(NOT MAKENSIS)
  message(FATAL_ERROR "makensis, which makes the Windows installer, is missing: install the package nsis")
endif()
set(nsi "${PROJECT_SOURCE_DIR}/packaging/windows/cardbox.nsi")
add_custom_command(
  OUTPUT "${windows_setup}"
  COMMAND "${CMAKE_COMMAND}" -E env "SOURCE_DATE_EPOCH=1767225600" "${MAKENSIS}" -V2 -NOCD
          "-DVERSION=${PROJECT_VERSION}" "-DBUILD=${CMAKE_BINARY_DIR}" "-DSOURCE=${PROJECT_SOURCE_DIR}"
          "-DOUTFILE=${windows_setup}" "${nsi}"
  DEPENDS cardbox cardwatch "${nsi}" "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE"
  COMMENT "Making cardbox-${PROJECT_VERSION}-setup.exe"
  VERBATIM)

add_custom_target(windows_packages ALL DEPENDS "${windows_zip}" "${windows_setup}")
