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
# Each plugin with the folder it goes into, as two lists walked side by side.
set(TRASHLET_QT_PLUGIN_DIRS platforms platforms platforms styles imageformats)
set(TRASHLET_QT_PLUGIN_FILES
  $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
  $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>
  $<TARGET_FILE:Qt6::QMinimalIntegrationPlugin>
  $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
  $<TARGET_FILE:Qt6::QICOPlugin>
)

# Copies the DLLs and plugins into `folder` after `target` is built, so a
# program there runs as it would from the zip.
function(trashlet_deploy_beside target folder)
  set(commands)
  foreach(sub file IN ZIP_LISTS TRASHLET_QT_PLUGIN_DIRS TRASHLET_QT_PLUGIN_FILES)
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
foreach(sub file IN ZIP_LISTS TRASHLET_QT_PLUGIN_DIRS TRASHLET_QT_PLUGIN_FILES)
  install(FILES ${file} DESTINATION bin/${sub})
endforeach()
