# What `cmake --install` puts in place: the three programs into bin/ and
# their manual pages into share/man/man1/ (GNU directory names, under
# CMAKE_INSTALL_PREFIX).
include(GNUInstallDirs)

foreach(program harrowvine-seed harrowvine-simulate harrowvine-plot)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES
  ${CMAKE_SOURCE_DIR}/man/harrowvine-seed.1
  ${CMAKE_SOURCE_DIR}/man/harrowvine-simulate.1
  ${CMAKE_SOURCE_DIR}/man/harrowvine-plot.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
