# What trashlet.exe needs beside it on Windows: the Qt DLLs, the platform,
# style and image plugins in their folders, and the mingw runtime DLLs; and
# what a Windows user reads beside it: README.txt and LICENSE.txt.
# Installed (cmake --install, with --strip for the zip) into bin/ next to the
# program, which is the folder that goes into the zip. Also lays out the
# folder where the Windows tests run.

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
# The program's: Windows' own platform, the style of the system's controls, and
# the icon reader (the tray icon, and .ico tile pictures); bitmaps and PNG
# need no plugin.
set(TRASHLET_QT_PLUGIN_DIRS platforms styles imageformats)
set(TRASHLET_QT_PLUGIN_FILES
  $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
  $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
  $<TARGET_FILE:Qt6::QICOPlugin>
)
# Only the tests' (windows without a screen): never in the zip.
set(TRASHLET_QT_TEST_PLUGIN_DIRS platforms platforms)
set(TRASHLET_QT_TEST_PLUGIN_FILES
  $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>
  $<TARGET_FILE:Qt6::QMinimalIntegrationPlugin>
)

# The texts beside the program, with the line ends Notepad and every other
# Windows program expect.
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/README.txt.in ${CMAKE_BINARY_DIR}/README.txt
  @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

# Copies the DLLs and every plugin, the tests' too, into `folder` after
# `target` is built, so a test program there runs as it would from the zip.
function(trashlet_deploy_beside target folder)
  set(commands)
  foreach(sub file IN ZIP_LISTS TRASHLET_QT_PLUGIN_DIRS TRASHLET_QT_PLUGIN_FILES)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}/${sub}"
                         COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${folder}/${sub}/")
  endforeach()
  foreach(sub file IN ZIP_LISTS TRASHLET_QT_TEST_PLUGIN_DIRS TRASHLET_QT_TEST_PLUGIN_FILES)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${folder}/${sub}/")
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
install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION bin)

# mingw-w64's release builds keep their debugging sections (libstdc++-6.dll is
# 24 MB with them, 2 MB without); --strip takes them out of the program
# (install(TARGETS) does that itself) and of the DLLs copied beside it.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB_RECURSE dlls \"\${CMAKE_INSTALL_PREFIX}/bin/*.dll\")
    foreach(dll IN LISTS dlls)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()
")
