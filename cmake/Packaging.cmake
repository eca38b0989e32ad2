# The Debian package of both programs: `cpack -G DEB` in a build directory.
# Its dependencies on shared libraries come from dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME cardbox)
set(CPACK_PACKAGE_VENDOR "The Cardbox Project")
set(CPACK_PACKAGE_CONTACT "The Cardbox Project <maintainers@cardbox.example>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "card reader input demos: cardbox and cardwatch")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Two small desktop programs for card readers that act as a keyboard.
cardbox gathers what a reader types in an ID box, shows each entry in a
message and logs it, numbered, in a list; cardwatch does the same at
window level, with no input box.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.cardbox.example/")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not shared libraries, so not found by shlibdeps: the classic fonts (the
# programs draw condensed substitutes without them), the scalable Chinese
# font those substitutes use, and Qt's Wayland plugin, the road under
# GNOME Shell and in sessions without XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, xfonts-wqy, fonts-wqy-microhei, qt6-wayland")
set(CPACK_STRIP_FILES ON)
include(CPack)
