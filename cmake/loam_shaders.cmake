# loam_shaders(target [LAYER] FILES a.wgsl ...): embeds WGSL files in `target`. Each file becomes an
# accessor `std::string_view <name>_wgsl()` (header <name>_wgsl.h) whose first call registers the
# file's SPIR-V and reflection with the GPU layer. wgslc translates at build time and glslc compiles; a
# fault in a text fails the build with "path:line:col: error: what". Nothing compiles at run time.
# A line `#include "gpu/shader_parts/x.wgsl"` stands for a shared piece, named from libs/; the pieces
# live in folders named shader_parts, and a change to one translates every shader again.
# LAYER is for the GPU layer's own shaders: the target is loam::gpu itself, so it is not linked to it
# and the accessors' headers stay private to it.
find_program(LOAM_GLSLC glslc)
set(LOAM_SHADER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/build_shader.cmake)

# The translator and the icon drawer run on the build machine. A cross build makes them in a host build
# of its own first, with the build machine's compiler and libraries; scripts/test-windows runs the
# package check made there too.
if(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(LOAM_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
  ExternalProject_Add(host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${LOAM_HOST_TOOLS_DIR}
    CMAKE_ARGS -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOAM_TESTS=OFF -DLOAM_BENCH=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${LOAM_HOST_TOOLS_DIR} --target wgslc make_icon windows_package_check
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${LOAM_HOST_TOOLS_DIR}/tools/wgslc/wgslc ${LOAM_HOST_TOOLS_DIR}/tools/make_icon/make_icon
                     ${LOAM_HOST_TOOLS_DIR}/tools/windows_package_check/windows_package_check)
  set(LOAM_WGSLC ${LOAM_HOST_TOOLS_DIR}/tools/wgslc/wgslc)
  # The host build is one target: the shaders depend on the translator's file too, so that a changed
  # translator translates them again.
  set(LOAM_WGSLC_TARGET host_tools ${LOAM_WGSLC})
  set(LOAM_MAKE_ICON ${LOAM_HOST_TOOLS_DIR}/tools/make_icon/make_icon)
  set(LOAM_MAKE_ICON_TARGET host_tools)
else()
  set(LOAM_WGSLC $<TARGET_FILE:wgslc>)
  set(LOAM_WGSLC_TARGET wgslc)
  set(LOAM_MAKE_ICON $<TARGET_FILE:make_icon>)
  set(LOAM_MAKE_ICON_TARGET make_icon)
endif()

function(loam_shaders target)
  cmake_parse_arguments(ARG "LAYER" "" "FILES" ${ARGN})
  if(NOT LOAM_GLSLC)
    message(FATAL_ERROR "glslc was not found; scripts/install-deps installs it")
  endif()
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_shaders)
  file(GLOB_RECURSE parts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/libs/*.wgsl)
  list(FILTER parts INCLUDE REGEX "/shader_parts/[^/]+$")
  foreach(file ${ARG_FILES})
    get_filename_component(input ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME_WE)
    add_custom_command(
      OUTPUT ${out_dir}/${name}_wgsl.cpp ${out_dir}/${name}_wgsl.h
      COMMAND ${CMAKE_COMMAND} -DWGSLC=${LOAM_WGSLC} -DGLSLC=${LOAM_GLSLC} -DINPUT=${input} -DNAME=${name}
              -DOUT_DIR=${out_dir} -DINCLUDE_ROOT=${PROJECT_SOURCE_DIR}/libs -P ${LOAM_SHADER_SCRIPT}
      DEPENDS ${LOAM_WGSLC_TARGET} ${input} ${parts} ${LOAM_SHADER_SCRIPT}
      COMMENT "Translating shader ${file}"
      VERBATIM)
    target_sources(${target} PRIVATE ${out_dir}/${name}_wgsl.cpp)
    # Every accessor file names its SPIR-V arrays alike: they stay out of a unity build.
    set_source_files_properties(${out_dir}/${name}_wgsl.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
  if(ARG_LAYER)
    target_include_directories(${target} PRIVATE ${out_dir})
  else()
    target_include_directories(${target} PUBLIC ${out_dir})
    target_link_libraries(${target} PRIVATE loam::gpu)
  endif()
endfunction()
