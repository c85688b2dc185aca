# The include check: a file of one of the program's libraries includes only headers of that
# library and of the libraries it links, directly or through them. A static library links no
# symbol at its own build, and a header-only use (an inline function, a type) never needs one,
# so without the check a use of another library with no link would go unseen. The check runs
# at every build in which a file it reads changed (check_includes.cmake).

# The files of 'target', for the check.
function(varcanto_owns target)
  set_property(TARGET ${target} APPEND PROPERTY VARCANTO_FILES ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VARCANTO_LIBRARIES ${target})
endfunction()

# The libraries 'target' reaches: itself and what it links, through what they link (the
# program's own; libraries from outside are not followed).
function(varcanto_reach target out)
  set(reached ${target})
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo lib)
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${lib} LINK_LIBRARIES)
    endif()
    foreach(l ${links})
      if(TARGET ${l} AND NOT l IN_LIST reached)
        get_target_property(imported ${l} IMPORTED)
        if(imported)
          continue()
        endif()
        list(APPEND reached ${l})
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${reached} PARENT_SCOPE)
endfunction()

# Checks every library made so far, but those named after EXCEPT, at every build.
function(varcanto_check_includes)
  cmake_parse_arguments(CHECK "" "" "EXCEPT" ${ARGN})
  get_property(libs GLOBAL PROPERTY VARCANTO_LIBRARIES)
  list(REMOVE_DUPLICATES libs)
  set(data "set(VC_INCLUDE_ROOT src)\n")
  set(checked)
  set(depends)
  foreach(lib ${libs})
    get_target_property(files ${lib} VARCANTO_FILES)
    set(relative)
    foreach(f ${files})
      file(RELATIVE_PATH r ${CMAKE_SOURCE_DIR} ${f})
      list(APPEND relative ${r})
      if(r MATCHES "\\.h$")
        string(MAKE_C_IDENTIFIER "${r}" id)
        string(APPEND data "set(VC_OWNER_${id} ${lib})\n")
      endif()
    endforeach()
    if(NOT lib IN_LIST CHECK_EXCEPT)
      list(APPEND checked ${lib})
      list(APPEND depends ${files})
      varcanto_reach(${lib} reach)
      string(APPEND data "set(VC_FILES_${lib} ${relative})\nset(VC_REACH_${lib} ${reach})\n")
    endif()
  endforeach()
  string(APPEND data "set(VC_CHECKED ${checked})\n")
  set(data_file ${CMAKE_BINARY_DIR}/include_check/libraries.cmake)
  # Rewritten only when it changes, so a configure alone does not run the check again.
  file(WRITE ${data_file}.new "${data}")
  configure_file(${data_file}.new ${data_file} COPYONLY)
  set(stamp ${CMAKE_BINARY_DIR}/include_check/checked.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DDATA=${data_file} -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${depends} ${data_file} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking that each library includes only what it links"
    VERBATIM)
  add_custom_target(include_check ALL DEPENDS ${stamp})
endfunction()
