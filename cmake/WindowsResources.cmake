# The resources of each Windows program: the manifest, the icon (the Linux artwork rendered at
# 16 to 256 pixels and packed by icotool) and the version information, compiled by windres
# into the .exe itself.
find_program(CHAT_RSVG_CONVERT rsvg-convert)
find_program(CHAT_ICOTOOL icotool)
if(NOT CHAT_RSVG_CONVERT OR NOT CHAT_ICOTOOL)
  message(FATAL_ERROR "rsvg-convert and icotool make the programs' icons; they come with the "
                      "Debian packages librsvg2-bin and icoutils (bash scripts/setup.sh installs them)")
endif()

# chat_windows_resources(TARGET DESCRIPTION): DESCRIPTION in German, ASCII only.
function(chat_windows_resources target description)
  set(svg ${PROJECT_SOURCE_DIR}/packaging/${target}.svg)
  set(icon_dir ${CMAKE_BINARY_DIR}/icons/${target})
  set(ico ${icon_dir}/${target}.ico)
  set(small_pngs)
  foreach(size 16 20 24 32 40)
    list(APPEND small_pngs ${icon_dir}/${size}.png)
  endforeach()
  # The sizes from 48 pixels up go in as PNG, which Windows reads since Vista and which keeps
  # the .exe small; the small ones as bitmaps, which every part of the shell reads.
  add_custom_command(
    OUTPUT ${ico}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
    COMMAND sh -c "for s in 16 20 24 32 40 48 64 128 256; do \"$1\" -w $s -h $s -o \"$2/$s.png\" \"$3\" || exit 1; done"
            sh ${CHAT_RSVG_CONVERT} ${icon_dir} ${svg}
    COMMAND ${CHAT_ICOTOOL} -c -o ${ico} ${small_pngs} -r ${icon_dir}/48.png -r ${icon_dir}/64.png
            -r ${icon_dir}/128.png -r ${icon_dir}/256.png
    DEPENDS ${svg}
    COMMENT "Icon of ${target}.exe"
    VERBATIM)
  add_custom_target(${target}_icon DEPENDS ${ico})
  add_dependencies(${target} ${target}_icon)
  set(CHAT_RC_NAME ${target})
  set(CHAT_RC_FILE ${target}.exe)
  set(CHAT_RC_DESCRIPTION "${description}")
  set(CHAT_RC_ICON ${ico})
  set(CHAT_RC_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/lanchat.manifest)
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(
    ${rc} TARGET_DIRECTORY ${target} PROPERTIES
    OBJECT_DEPENDS "${ico};${CHAT_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${rc})
endfunction()

chat_windows_resources(chathost "LAN-Chat-Host: einen Text-Chat im lokalen Netz bereitstellen")
chat_windows_resources(chatclient "LAN-Chat: an einem Text-Chat im lokalen Netz teilnehmen")
