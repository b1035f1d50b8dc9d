# cmake --install --strip into a fresh prefix puts every file where the
# package and the program expect it, the programs without debug symbols.
set(prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --strip
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed with ${status}")
endif()
foreach(file bin/type7402 bin/type7402-phone share/type7402/TYPE7402.MNU
             share/type7402/TYPE7402.EDT share/man/man1/type7402.1.gz
             share/man/man1/type7402-phone.1.gz share/doc/type7402/copyright
             share/doc/type7402/changelog.Debian.gz
             share/bash-completion/completions/type7402)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "cmake --install left out ${file}")
  endif()
endforeach()
find_program(READELF readelf REQUIRED)
foreach(program type7402 type7402-phone)
  execute_process(COMMAND ${READELF} -S --wide ${prefix}/bin/${program}
                  OUTPUT_VARIABLE sections RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR sections MATCHES "\\.debug_|\\.symtab")
    message(FATAL_ERROR "cmake --install --strip left symbols in bin/${program}")
  endif()
endforeach()
file(REMOVE_RECURSE ${prefix})
