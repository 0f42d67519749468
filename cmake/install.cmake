# What `cmake --install` puts in place: every program into bin/ and every
# manual page of man/ into share/man/man1/ (GNU directory names, under
# CMAKE_INSTALL_PREFIX). A program is installed when its target exists.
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
