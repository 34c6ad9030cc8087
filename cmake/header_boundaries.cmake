# Library boundaries. A library under src/ exposes its own folder's headers and nothing else:
# each gets an include directory of its own in the build tree holding one link, named like the
# folder, to that folder. A library sees a header of another folder only when it links that
# folder's library, so an include across a boundary that the build files do not name fails.

# Exposes the headers of every library defined in `source_dir` (and its subfolders) as
# "<folder>/...", where <folder> is the path below src/.
function(quendrith_expose_headers source_dir)
  get_property(targets DIRECTORY ${source_dir} PROPERTY BUILDSYSTEM_TARGETS)
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/src ${source_dir})
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    set(root ${CMAKE_BINARY_DIR}/headers/${target})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${root}/${folder})
      file(CREATE_LINK ${source_dir} ${root}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
  endforeach()
  get_property(subdirs DIRECTORY ${source_dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    quendrith_expose_headers(${subdir})
  endforeach()
endfunction()
