# The ladder of the client's libraries (cmake/ladder.txt): each library links only libraries on
# lower rungs, so the library graph has no cycle and a link that would make one stops the
# configuration. Every static library under src/ must have its rung.

function(quendrith_check_ladder)
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/ladder.txt lines REGEX "^[0-9]")
  set(names "")
  foreach(line ${lines})
    string(REGEX MATCH "^([0-9]+)[ \t]+([a-z_]+)" _ "${line}")
    set(rung_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
    list(APPEND names ${CMAKE_MATCH_2})
  endforeach()

  set(dirs ${ARGN})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY" AND target MATCHES "^quendrith_(.+)$")
        set(name ${CMAKE_MATCH_1})
        if(NOT DEFINED rung_${name})
          message(FATAL_ERROR "${target} has no rung in cmake/ladder.txt (docs/developing.md, "
                              "\"The ladder\")")
        endif()
      endif()
    endforeach()
  endwhile()

  foreach(name ${names})
    if(NOT TARGET quendrith_${name})
      continue()
    endif()
    get_target_property(direct quendrith_${name} LINK_LIBRARIES)
    get_target_property(interface quendrith_${name} INTERFACE_LINK_LIBRARIES)
    foreach(dep ${direct} ${interface})
      if(NOT dep MATCHES "^quendrith_(.+)$")
        continue()
      endif()
      set(other ${CMAKE_MATCH_1})
      if(DEFINED rung_${other})
        if(NOT other STREQUAL name AND NOT rung_${other} LESS rung_${name})
          message(FATAL_ERROR
            "quendrith_${name} (rung ${rung_${name}}) links quendrith_${other} (rung "
            "${rung_${other}}): a library links only libraries on lower rungs "
            "(cmake/ladder.txt, docs/developing.md \"The ladder\")")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
