# Collects the .cpp files below the given folders (relative to the source root).
function(mirvane_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Compiles a module's resource folder (string table, pictures, version block)
# into the module with the project's resource compiler. A module without a
# resource folder gets none.
function(mirvane_resources target folder)
  if(NOT EXISTS ${folder})
    return()
  endif()
  if(NOT TARGET mvrc)
    return()
  endif()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${folder}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND mvrc ${folder} ${out} ${target}
    DEPENDS mvrc ${inputs}
    COMMENT "Compiling resources of ${target}")
  target_sources(${target} PRIVATE ${out})
endfunction()
