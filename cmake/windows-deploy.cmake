# What trashlet.exe needs beside it on Windows: the Qt DLLs, the platform,
# style and image plugins in their folders, and the mingw runtime DLLs.
# Installed (cmake --install) into bin/ next to the program, which is the
# folder that goes into the zip. Also used to lay out the test folder.

# The mingw runtime: libstdc++, libgcc (SEH) and winpthread.
set(TRASHLET_MINGW_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "mingw runtime ${dll} not found (${found})")
  endif()
  list(APPEND TRASHLET_MINGW_RUNTIME_DLLS "${found}")
endforeach()

set(TRASHLET_QT_DLLS $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
set(TRASHLET_QT_PLUGINS
  platforms $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
  platforms $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>
  platforms $<TARGET_FILE:Qt6::QMinimalIntegrationPlugin>
  styles $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
  imageformats $<TARGET_FILE:Qt6::QICOPlugin>
)

# Copies the DLLs and plugins into `folder` after `target` is built, so a
# program there runs as it would from the zip.
function(trashlet_deploy_beside target folder)
  set(commands)
  list(LENGTH TRASHLET_QT_PLUGINS n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET TRASHLET_QT_PLUGINS ${i} sub)
    list(GET TRASHLET_QT_PLUGINS ${j} file)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}/${sub}"
                         COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${folder}/${sub}/")
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TRASHLET_QT_DLLS} ${TRASHLET_MINGW_RUNTIME_DLLS} "${folder}/"
    ${commands}
    VERBATIM)
endfunction()

install(FILES ${TRASHLET_QT_DLLS} ${TRASHLET_MINGW_RUNTIME_DLLS} DESTINATION bin)
list(LENGTH TRASHLET_QT_PLUGINS n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET TRASHLET_QT_PLUGINS ${i} sub)
  list(GET TRASHLET_QT_PLUGINS ${j} file)
  install(FILES ${file} DESTINATION bin/${sub})
endforeach()
