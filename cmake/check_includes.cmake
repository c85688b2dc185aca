# cmake -DROOT=<source folder> -DDATA=<libraries.cmake> [-DSTAMP=<file>] -P check_includes.cmake
#
# Fails, naming each file and include, when a file of a checked library includes a header of a
# library it does not reach by its links. DATA (written by include_check.cmake) gives, with paths
# relative to ROOT: VC_INCLUDE_ROOT, the folder the quoted includes are written from;
# VC_OWNER_<header as a C identifier>, the library of each header; VC_CHECKED, the libraries to
# check; and for each, VC_FILES_<lib> and VC_REACH_<lib>.

cmake_minimum_required(VERSION 3.20)
include(${DATA})
set(problems)
foreach(lib ${VC_CHECKED})
  foreach(f ${VC_FILES_${lib}})
    file(STRINGS ${ROOT}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      string(MAKE_C_IDENTIFIER "${VC_INCLUDE_ROOT}/${header}" id)
      set(owner "${VC_OWNER_${id}}")
      if(owner AND NOT owner IN_LIST VC_REACH_${lib})
        list(APPEND problems "  ${f} includes ${header} of ${owner}, which ${lib} does not link")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "A library includes a header of one it does not link:\n${text}\n"
                      "Link it (target_link_libraries) where the dependency is meant, or move the code.")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
