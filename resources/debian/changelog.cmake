# Run by cpack once the package's files are staged: adds the Debian changelog,
# written for the version and the maintainer that the package itself carries, so
# that a maintainer named on cpack's command line signs it too. gzip -n leaves out
# the time, so the same changelog gives the same file.
set(VERSION ${CPACK_PACKAGE_VERSION})
set(MAINTAINER ${CPACK_DEBIAN_PACKAGE_MAINTAINER})
set(doc ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${CPACK_PACKAGE_NAME})
configure_file(${CPACK_DEBIAN_CHANGELOG_IN} ${doc}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
