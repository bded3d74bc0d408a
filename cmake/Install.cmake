# What `cmake --install` puts where (the Debian package is made from it): the
# three programs and, with DRAVEL_MAN_PAGES, their man pages, made by
# help2man from their --help texts so that the two never disagree.
include(GNUInstallDirs)

install(TARGETS Dravel5 dravel-client dravel-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

option(DRAVEL_MAN_PAGES "Make and install the man pages (needs help2man)" OFF)
if(DRAVEL_MAN_PAGES)
  find_program(HELP2MAN_PROGRAM help2man REQUIRED)
  set(man_pages)
  # dravel_man_page(TARGET "what it is"): TARGET.1 from `TARGET --help`.
  function(dravel_man_page target description)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/man/${target}.1)
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              ${HELP2MAN_PROGRAM} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
              --name=${description} --output=${page} $<TARGET_FILE:${target}>
      DEPENDS ${target}
      COMMENT "Man page ${target}.1"
      VERBATIM)
    set(man_pages ${man_pages} ${page} PARENT_SCOPE)
  endfunction()
  dravel_man_page(Dravel5 "the application server of the records system")
  dravel_man_page(dravel-client "command-line client of the Dravel5 server")
  dravel_man_page(dravel-demo "make a working directory for the Dravel5 server")
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
