# Layers whose headers only their dependents can include.
#
# Every header is included by its path from the top of the tree
# ("keelbase/core/Lib.h"), but no target gets the top of the tree as an
# include folder. Instead each layer publishes a folder of its own in the
# build tree that holds links to its headers only; a target sees the headers
# of the layers it links and of none other. An include that runs upward or in
# a circle then fails to compile.

# pw_publish_headers(<target> <folder>... [EXCLUDE <header>...])
#   Publishes the headers of each <folder> and its subfolders (relative to the
#   top of the tree), less the excluded file names, as the PUBLIC (INTERFACE
#   for an interface library) include folder of <target>.
function(pw_publish_headers target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE")
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${root})
  foreach(folder IN LISTS arg_UNPARSED_ARGUMENTS)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${folder}
         ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    foreach(header IN LISTS headers)
      if(NOT header IN_LIST arg_EXCLUDE)
        get_filename_component(dir ${root}/${folder}/${header} DIRECTORY)
        file(MAKE_DIRECTORY ${dir})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
      endif()
    endforeach()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# pw_layer(<target> <folder> [EXCLUDE <file>...] [DEPENDS <target>...])
#   An object library of the sources of <folder> (less the excluded files)
#   that sees its own headers and those of DEPENDS.
function(pw_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE;DEPENDS")
  file(GLOB sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/${folder}
       ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  list(REMOVE_ITEM sources ${arg_EXCLUDE})
  list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/${folder}/)
  add_library(${target} OBJECT ${sources})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  pw_publish_headers(${target} ${folder} EXCLUDE ${arg_EXCLUDE})
  target_link_libraries(${target} PUBLIC ${arg_DEPENDS})
endfunction()

# pw_separate_units(<file>...)
#   Sources of the calling folder (relative to it) that keep a compilation
#   unit of their own in a unity build (CMAKE_UNITY_BUILD, the test build):
#   a file-local name of theirs is also a neighbour's.
function(pw_separate_units)
  set(files ${ARGN})
  list(TRANSFORM files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_source_files_properties(${files} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
