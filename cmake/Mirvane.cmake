# Collects the .cpp files below the given folders (relative to the source root).
function(mirvane_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Compiles a module's resource folder (the *.rc files in it and the files
# they name; see resources/README.md) into the module with the project's
# resource compiler: `mvrc <folder> <out.cpp> <target>` writes one source that
# registers the string table and named resources when the module loads and
# puts the version block into the module's ".mvversion" section. The module
# must link `platform`. A module without a resource folder gets none.
function(mirvane_resources target folder)
  if(NOT TARGET mvrc)
    return()
  endif()
  # mvrc shares the structures and constants of win/Resources.h.
  get_property(done GLOBAL PROPERTY MIRVANE_MVRC_INCLUDES)
  if(NOT done)
    set_property(TARGET mvrc APPEND PROPERTY INCLUDE_DIRECTORIES
      ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform)
    set_property(GLOBAL PROPERTY MIRVANE_MVRC_INCLUDES TRUE)
  endif()
  if(NOT EXISTS ${folder})
    return()
  endif()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${folder}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND mvrc ${folder} ${out} ${target}
    DEPENDS mvrc ${inputs}
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# The standard headers that the units of the libraries with many units
# include, compiled once a library: parsing them took about a third of a
# unit's time at -O0. Never the project's own headers, which a unit must
# still name.
set(MIRVANE_STD_PCH
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstdio> <cstdlib>
  <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex>
  <optional> <set> <sstream> <string> <string_view> <thread>
  <unordered_map> <utility> <vector>)
function(mirvane_std_pch target)
  target_precompile_headers(${target} PRIVATE ${MIRVANE_STD_PCH})
endfunction()
