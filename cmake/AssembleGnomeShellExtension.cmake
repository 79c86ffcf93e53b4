# cmake -DBODY=service.js -DWRAPPER=<format>/extension.js -DMETADATA=<format>/metadata.json
#       -DOUTPUT=<folder> -P AssembleGnomeShellExtension.cmake
#
# Puts the extension's shared body in place of the wrapper's marker line and copies the
# format's metadata beside it: one folder of one format, as GNOME Shell loads it.
file(READ "${BODY}" body)
file(READ "${WRAPPER}" wrapper)
string(FIND "${wrapper}" "// @QUILBY_SERVICE@\n" marker)
if(marker EQUAL -1)
    message(FATAL_ERROR "${WRAPPER} has no line \"// @QUILBY_SERVICE@\" for the body")
endif()
string(REPLACE "// @QUILBY_SERVICE@\n" "${body}" assembled "${wrapper}")
file(WRITE "${OUTPUT}/extension.js" "${assembled}")
configure_file("${METADATA}" "${OUTPUT}/metadata.json" COPYONLY)
