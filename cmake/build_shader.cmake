cmake_minimum_required(VERSION 3.25)
# Run by loam_shaders for one WGSL file: wgslc translates it, then glslc compiles each entry point's
# GLSL to SPIR-V words that the generated source includes. Arguments: WGSLC, GLSLC, INPUT, NAME, OUT_DIR,
# INCLUDE_ROOT (optional: the folder include lines name their files from).
set(source ${OUT_DIR}/${NAME}_wgsl.cpp)
execute_process(COMMAND ${WGSLC} ${INPUT} ${NAME} ${OUT_DIR} ${INCLUDE_ROOT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${source})
  message(FATAL_ERROR "wgslc refused ${INPUT}")
endif()
file(STRINGS ${OUT_DIR}/${NAME}.glslc jobs)
foreach(job ${jobs})
  string(REPLACE "|" ";" parts "${job}")
  list(GET parts 0 stage)
  list(GET parts 1 glsl)
  list(GET parts 2 words)
  execute_process(COMMAND ${GLSLC} --target-env=vulkan1.3 -Werror -fshader-stage=${stage} -mfmt=num -o ${words} ${glsl}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    # The source would include SPIR-V that was never made; without it the step runs again next time.
    file(REMOVE ${source})
    message(FATAL_ERROR "glslc could not compile ${glsl}, translated from ${INPUT}")
  endif()
endforeach()
