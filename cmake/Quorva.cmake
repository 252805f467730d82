# Helpers shared by the build files.

# quorva_glob(<var> <folder>): every .cpp below the folder.
function(quorva_glob var folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# quorva_object_library(<name> <sources>): an object library linked into deliverables and tests.
# Always defined (an interface stand-in while the folder is empty) so that targets can link it.
function(quorva_object_library name sources)
  if(sources)
    add_library(${name} OBJECT ${sources})
    target_link_libraries(${name} PUBLIC quorva-platform)
  else()
    add_library(${name} INTERFACE)
  endif()
endfunction()

# quorva_bundle(<target> <bundle dir> <resource dir>): <bundle>/Contents/{Info.plist, MacOS/<target>, Resources/}.
# The resource folder holds Info.plist (its @PROJECT_VERSION@ filled in) and a Resources/ folder copied
# as it is. The bundle is installed whole, with what the build drew into its Resources.
function(quorva_bundle target bundle resources)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${bundle}/Contents/MacOS
    LIBRARY_OUTPUT_DIRECTORY ${bundle}/Contents/MacOS
    BUILD_RPATH ${CMAKE_BINARY_DIR}/lib)
  configure_file(${resources}/Info.plist ${bundle}/Contents/Info.plist @ONLY)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${resources}/Resources/*)
  set(outputs)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${resources} ${f})
    set(out ${bundle}/Contents/${rel})
    add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E copy ${f} ${out} DEPENDS ${f} VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${target}-resources DEPENDS ${outputs})
  add_dependencies(${target} ${target}-resources)
  add_dependencies(quorva-products ${target})
  quorva_install_bundle(${target} ${bundle})
endfunction()

# quorva_program(<name> <sources...>): a program in build/bin linked against the platform.
function(quorva_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE quorva-platform)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUORVA_BIN_DIR}
                                           BUILD_RPATH ${CMAKE_BINARY_DIR}/lib)
  add_dependencies(quorva-products ${name})
endfunction()
