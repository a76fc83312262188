# The Windows zip: both programs and the short readme, made by `cmake --build . --target
# windows_zip` (scripts/build-windows.sh does).
set(CHAT_ZIP ${PROJECT_BINARY_DIR}/lanchat-windows-${PROJECT_VERSION}.zip)
find_program(CHAT_ZIP_TOOL zip REQUIRED)
add_custom_command(
  OUTPUT ${CHAT_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf zip-stage
  COMMAND ${CMAKE_COMMAND} -E make_directory zip-stage/lanchat
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:chathost> $<TARGET_FILE:chatclient>
          zip-stage/lanchat/
  # In the programs' code page with CRLF line ends, as every Windows editor reads it.
  COMMAND sh -c "iconv -f UTF-8 -t WINDOWS-1252 \"$1\" | sed -e 's/$/\\r/' > \"$2\""
          sh ${PROJECT_SOURCE_DIR}/packaging/windows/LIESMICH.txt zip-stage/lanchat/LIESMICH.txt
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CHAT_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir zip-stage ${CHAT_ZIP_TOOL} -q -X -r ${CHAT_ZIP} lanchat
  DEPENDS chathost chatclient ${PROJECT_SOURCE_DIR}/packaging/windows/LIESMICH.txt
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Zipping the Windows programs"
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${CHAT_ZIP})
