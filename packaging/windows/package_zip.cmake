# Run by CPack (External generator) after it installed the Windows files into
# its staging folder: packs them into casewright-<version>-windows-x64.zip,
# below a folder of that name, with write_zip.py, at the time of
# SOURCE_DATE_EPOCH when it is set.
set(_cw_zip "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip")
execute_process(
  COMMAND "${CPACK_CASEWRIGHT_PYTHON}" "${CPACK_CASEWRIGHT_WRITE_ZIP}" "${_cw_zip}" "${CPACK_TEMPORARY_DIRECTORY}"
          "${CPACK_PACKAGE_FILE_NAME}" "$ENV{SOURCE_DATE_EPOCH}"
  COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES "${_cw_zip}")
