# Removes every file that the last `cmake --install` of this build listed in
# install_manifest.txt, and the program's own folders (named trashlet) once
# they are empty; shared folders such as bin/ or the icon theme stay. The
# user's settings stay too, and are named at the end.
#   cmake -DMANIFEST=.../install_manifest.txt -P uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is missing (run cmake --install first)")
endif()

# The manifest holds one path a line, byte for byte as the install wrote it.
# It is read whole and cut at its line ends only, never turned into a list:
# file(STRINGS) would cut a path at every byte beyond ASCII, and a list at
# every ";" or around brackets.
file(READ "${MANIFEST}" manifest)
set(settings "")
while(NOT manifest STREQUAL "")
  string(FIND "${manifest}" "\n" end)
  if(end EQUAL -1)
    set(file "${manifest}")
    set(manifest "")
  else()
    string(SUBSTRING "${manifest}" 0 ${end} file)
    math(EXPR next "${end} + 1")
    string(SUBSTRING "${manifest}" ${next} -1 manifest)
  endif()
  if(file STREQUAL "")
    continue()
  endif()

  set(path "$ENV{DESTDIR}${file}")
  if(IS_SYMLINK "${path}" OR EXISTS "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  else()
    message(STATUS "Already gone: ${path}")
  endif()
  # Settings are the user's, not the install's: a copy that ran before it was
  # installed may have left its file beside the program.
  if(file MATCHES "/bin/trashlet$" AND EXISTS "${path}.ini")
    string(APPEND settings "${path}.ini\n")
  endif()

  cmake_path(GET path PARENT_PATH folder)
  cmake_path(GET folder FILENAME name)
  if(name STREQUAL "trashlet" AND IS_DIRECTORY "${folder}")
    # The folder's own name taken literally in the pattern.
    string(REGEX REPLACE "([][*?])" "[\\1]" pattern "${folder}")
    file(GLOB left "${pattern}/*" "${pattern}/.*")
    if(NOT left)
      message(STATUS "Removing ${folder}")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endwhile()

if(NOT "$ENV{XDG_CONFIG_HOME}" STREQUAL "")
  set(config "$ENV{XDG_CONFIG_HOME}")
else()
  set(config "$ENV{HOME}/.config")
endif()
if(EXISTS "${config}/trashlet/trashlet.ini")
  string(APPEND settings "${config}/trashlet/trashlet.ini\n")
endif()
while(NOT settings STREQUAL "")
  string(FIND "${settings}" "\n" end)
  string(SUBSTRING "${settings}" 0 ${end} file)
  math(EXPR next "${end} + 1")
  string(SUBSTRING "${settings}" ${next} -1 settings)
  message(STATUS "Left in place (your settings; remove it yourself if you want): ${file}")
endwhile()
