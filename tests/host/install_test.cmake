# cmake -DBUILD_DIR=... -DPREFIX=... -DVERSION=... -P install_test.cmake
# Installs the build into PREFIX (emptied first), checks the layout a desktop
# and the dock expect, and runs the installed program through its link.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}): ${err}")
endif()

set(root "${PREFIX}/lib/zandelle-dock")
set(docklet "${root}/docklets/zandelle")
foreach(f
    "${root}/zandelle-dock"
    "${root}/lib/libzandelle_platform.so"
    "${docklet}/libzandelle_docklet.so.${VERSION}"
    "${docklet}/icons/background.png"
    "${docklet}/icons/menu.png"
    "${PREFIX}/share/applications/zandelle-dock.desktop"
    "${PREFIX}/share/icons/hicolor/256x256/apps/zandelle-dock.png")
  if(NOT EXISTS "${f}" OR IS_SYMLINK "${f}")
    message(FATAL_ERROR "not installed as a file: ${f}")
  endif()
endforeach()
# The dock loads the unversioned name; the program is reached from bin/.
foreach(link "${PREFIX}/bin/zandelle-dock" "${docklet}/libzandelle_docklet.so" "${docklet}/libzandelle_docklet.so.0")
  if(NOT IS_SYMLINK "${link}" OR NOT EXISTS "${link}")
    message(FATAL_ERROR "not a working link: ${link}")
  endif()
endforeach()

file(STRINGS "${PREFIX}/share/applications/zandelle-dock.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Zandelle Dock" "Comment=A daily comic strip on your desktop"
             "Exec=zandelle-dock" "Icon=zandelle-dock" "Categories=Utility;")
  list(FIND entry "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks \"${line}\": ${entry}")
  endif()
endforeach()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/zandelle-dock.desktop"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate: ${out}")
  endif()
endif()

# Run from the installed tree alone: its own platform library and docklet.
execute_process(COMMAND "${PREFIX}/bin/zandelle-dock" --version
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(expected "zandelle-dock ${VERSION}\ndocklet: Zandelle Docklet ${VERSION}\n")
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "installed zandelle-dock --version (${rc}) printed:\n${out}${err}\nexpected:\n${expected}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
