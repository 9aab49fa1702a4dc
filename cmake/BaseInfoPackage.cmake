# The Debian package, made by CPack from the install rules (cmake/BaseInfoInstall.cmake):
#   cmake --build build && (cd build && cpack -G DEB)
# Depends: the libraries the binaries link, as dpkg-shlibdeps finds them, and what the
# program loads by name at run time: the Chinese font its windows and reports use and Qt's
# own translations. Recommends: LibreOffice, which reads and writes the Word documents of the
# compile description, PostgreSQL's client tools for the server documents, and xdg-open, which
# opens the files and links the window shows.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${BASEINFO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${BASEINFO_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "The BaseInfo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "basic information of construction cost documents")
# The long description below the summary; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The basic-information module of a construction-cost application, with a
reference host of its own: names and numbers, dates, pricing basis, region
class, tender and bid data, project characteristics, cost composition,
filing data, a rich-text compile description and a table of
technical-economic indicators that can be exported to Excel.

A document is one SQLite file or a document on a PostgreSQL server; every
edit also works from a script, without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-zenhei, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "libreoffice-writer-nogui | libreoffice-writer, postgresql-client, xdg-utils, libwmf-bin")
include(CPack)
