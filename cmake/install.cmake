# What `cmake --install` puts in place (GNU directory names under
# CMAKE_INSTALL_PREFIX):
#   bin/                              every program that has a manual page
#   share/man/man1/                   the manual pages of man/
#   share/harrowvine-seed/workflow/   the Snakemake workflow with its profiles
#   share/harrowvine-seed/examples/   the example data sets
#   share/doc/harrowvine-seed/        README.md
# A program is installed when its target exists. The same tree makes the
# Debian package (cmake/package.cmake).
include(GNUInstallDirs)

file(GLOB HV_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
list(SORT HV_MAN_PAGES)
foreach(page ${HV_MAN_PAGES})
  get_filename_component(program ${page} NAME_WE)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${HV_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(HV_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATADIR}/harrowvine-seed)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/workflow/ DESTINATION ${HV_INSTALL_SHAREDIR}/workflow
        PATTERN "__pycache__" EXCLUDE PATTERN ".snakemake" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${HV_INSTALL_SHAREDIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/harrowvine-seed)

include(${CMAKE_SOURCE_DIR}/cmake/package.cmake)
