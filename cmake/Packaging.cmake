# Desktop integration of both programs (menu entries, icons, AppStream metainfo, man pages) and
# the Debian package "lanchat" with its copyright file and changelog.
# Included last from the root, so that CPack sees every install rule.
include(GNUInstallDirs)

set(CHAT_DESKTOP_APPS chathost chatclient)
set(CHAT_ICON_SIZES 16 22 24 32 48 64 128 256)

find_program(CHAT_RSVG_CONVERT rsvg-convert)
find_program(CHAT_GZIP gzip REQUIRED)
if(NOT CHAT_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert renders the program icons; it comes with the Debian package "
                      "librsvg2-bin (bash scripts/setup.sh installs it)")
endif()

# Installs app's menu entry and its icon, the SVG as drawn and a PNG rendered per theme size;
# the PNGs' paths are added to the list named by out_pngs.
function(chat_install_desktop_app app out_pngs)
  set(source_dir ${PROJECT_SOURCE_DIR}/packaging)
  set(theme_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${source_dir}/${app}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${source_dir}/${app}.svg DESTINATION ${theme_dir}/scalable/apps)
  set(pngs ${${out_pngs}})
  foreach(size IN LISTS CHAT_ICON_SIZES)
    set(png_dir ${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size})
    add_custom_command(
      OUTPUT ${png_dir}/${app}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${png_dir}
      COMMAND ${CHAT_RSVG_CONVERT} --width ${size} --height ${size} --output ${png_dir}/${app}.png
              ${source_dir}/${app}.svg
      DEPENDS ${source_dir}/${app}.svg
      COMMENT "Rendering ${app} icon at ${size}x${size}"
      VERBATIM)
    install(FILES ${png_dir}/${app}.png DESTINATION ${theme_dir}/${size}x${size}/apps)
    list(APPEND pngs ${png_dir}/${app}.png)
  endforeach()
  set(${out_pngs} ${pngs} PARENT_SCOPE)
endfunction()

# Compresses source (a file of packaging/) into the build tree as name.gz, without a time
# stamp so that the package is the same from build to build, and installs it to destination.
function(chat_install_gzipped source name destination out_files)
  set(gz ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
    COMMAND ${CHAT_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/${source} > ${gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${source}
    COMMENT "Compressing ${source}")
  install(FILES ${gz} DESTINATION ${destination})
  set(${out_files} ${${out_files}} ${gz} PARENT_SCOPE)
endfunction()

set(chat_icon_pngs)
set(chat_gzipped)
foreach(app IN LISTS CHAT_DESKTOP_APPS)
  chat_install_desktop_app(${app} chat_icon_pngs)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.example.lanchat.${app}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  chat_install_gzipped(${app}.1 ${app}.1 ${CMAKE_INSTALL_MANDIR}/man1 chat_gzipped)
endforeach()
set(chat_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/lanchat)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${chat_doc_dir})
# A native package: its Debian changelog goes in as changelog.gz.
chat_install_gzipped(changelog changelog ${chat_doc_dir} chat_gzipped)
add_custom_target(chat_icons ALL DEPENDS ${chat_icon_pngs})
add_custom_target(chat_docs ALL DEPENDS ${chat_gzipped})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lanchat)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text chat for the local network (host and client)")
# Debian wants the long description in lines of at most 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A small text chat for a local network, made of two desktop programs: chathost\n"
    "opens a server on a TCP port and relays every line, chatclient joins it with a\n"
    "name and a colour. The user interface is German. There is no encryption and no\n"
    "password: use it on a network you trust.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "LAN-Chat maintainers <lanchat@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://example.org/lanchat)
# dpkg-shlibdeps (dpkg-dev) finds the Qt 6 and C++ runtime libraries that the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese, Japanese and Korean text and emoji in the chat need fonts that draw them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, fonts-symbola")
include(CPack)
