# Installation and packaging: the tool and the loadable component for users, the headers, the
# reference host library, a CMake package and a pkg-config file for host developers.
include(CMakePackageConfigHelpers)

set(DDC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ddc)
set(DDC_COMPONENT_DIR ${CMAKE_INSTALL_LIBDIR}/ddc)

install(TARGETS ddc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS DDCKQT_HX7100102 EXPORT ddcTargets
        LIBRARY DESTINATION ${DDC_COMPONENT_DIR} COMPONENT runtime)
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
install(FILES ${PROJECT_BINARY_DIR}/completion/ddc
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT runtime)
install(FILES ${PROJECT_BINARY_DIR}/man/ddc.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)

install(TARGETS ddc_host_model ddc_host EXPORT ddcTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(DIRECTORY include/ddc DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(DIRECTORY host DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ddc/refhost COMPONENT development
        FILES_MATCHING PATTERN "*.h" PATTERN "asio_link.h" EXCLUDE PATTERN "tls.h" EXCLUDE)
install(EXPORT ddcTargets NAMESPACE ddc:: DESTINATION ${DDC_CMAKE_DIR} COMPONENT development)

configure_package_config_file(cmake/ddcConfig.cmake.in ${PROJECT_BINARY_DIR}/ddcConfig.cmake
                              INSTALL_DESTINATION ${DDC_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ddcConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ddcConfig.cmake ${PROJECT_BINARY_DIR}/ddcConfigVersion.cmake
        DESTINATION ${DDC_CMAKE_DIR} COMPONENT development)

# Relocatable: the prefix is found from where the file lies.
file(RELATIVE_PATH DDC_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(cmake/ddc.pc.in ${PROJECT_BINARY_DIR}/ddc.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ddc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# Debian packages: ddc (the tool and the component) and ddc-dev (what host developers build with).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ddc)
set(CPACK_PACKAGE_VENDOR "Brenholt+Marr")
set(CPACK_PACKAGE_CONTACT "ddc maintainers <ddc@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "device description of the Sondaris S / KRX 53x / V1.02 level transmitter, with the ddc host")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ddc)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ddc-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "ddc (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_ARCHITECTURE_ALL OFF)
include(CPack)
