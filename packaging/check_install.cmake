# cmake --install into a fresh prefix puts every file where the package and
# the program expect it.
set(prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed with ${status}")
endif()
foreach(file bin/type7402 bin/type7402-phone share/type7402/TYPE7402.MNU
             share/type7402/TYPE7402.EDT share/man/man1/type7402.1.gz
             share/man/man1/type7402-phone.1.gz share/doc/type7402/copyright)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "cmake --install left out ${file}")
  endif()
endforeach()
file(REMOVE_RECURSE ${prefix})
