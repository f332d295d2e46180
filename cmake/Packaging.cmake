# The Debian package of an installation: `cpack -G DEB` in the build folder, or
# `ninja package`. It holds the program (stripped), the built volume and what
# packaging/ installs; its run-time dependencies are those of the program's
# shared libraries, as dpkg-shlibdeps finds them, and the font of its text.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME artroom)
set(CPACK_PACKAGE_VENDOR "The Art Room developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "art and craft lessons for children aged 3 to 6")

# The long description: the README's first paragraph, in lines that fit the
# package tools' 80 columns.
set(long "")
set(line "")
string(REPLACE " " ";" words "${ARTROOM_README_PARAGRAPH}")
foreach(word IN LISTS words)
  string(LENGTH "${line} ${word}" length)
  if(line STREQUAL "")
    set(line "${word}")
  elseif(length GREATER 78)
    string(APPEND long "${line}\n")
    set(line "${word}")
  else()
    string(APPEND line " ${word}")
  endif()
endforeach()
string(APPEND long "${line}")
set(CPACK_PACKAGE_DESCRIPTION "${long}")

set(ARTROOM_PACKAGE_MAINTAINER "The Art Room developers <artroom-developers@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_NAME artroom)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ARTROOM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The one thing the program needs that no library link names: the text of every
# screen is set in the font it reads from that package's folder.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-sil-andika")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The package is made from an installation of this build only.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_OUTPUT_FILE_PREFIX "")

include(CPack)
