# The GNOME Shell backend, and Quilby's Shell extension built into it: the extension's one
# body is placed in each format's wrapper at build time, and Quilby carries both formats to
# install the one the user's shell loads (tools/gnome-extension installs one for the system).
target_sources(quilby_platform_linux PRIVATE
    gnome/GnomeExtensionRemedy.cpp gnome/GnomeExtensionRemedy.h
    gnome/GnomeExtensionSetup.cpp gnome/GnomeExtensionSetup.h
    gnome/GnomeShellExtension.cpp gnome/GnomeShellExtension.h
    gnome/GnomeShellPlatform.cpp gnome/GnomeShellPlatform.h
)

set(QUILBY_GNOME_SHELL_SOURCE ${PROJECT_SOURCE_DIR}/data/gnome-shell)
set(QUILBY_GNOME_SHELL_BUILT ${CMAKE_CURRENT_BINARY_DIR}/gnome-shell CACHE INTERNAL
    "Where the build puts each format of the GNOME Shell extension")
set(built_files)
foreach(format legacy modules)
    set(output ${QUILBY_GNOME_SHELL_BUILT}/${format})
    add_custom_command(OUTPUT ${output}/extension.js ${output}/metadata.json
        COMMAND ${CMAKE_COMMAND} -DBODY=${QUILBY_GNOME_SHELL_SOURCE}/service.js
            -DWRAPPER=${QUILBY_GNOME_SHELL_SOURCE}/${format}/extension.js
            -DMETADATA=${QUILBY_GNOME_SHELL_SOURCE}/${format}/metadata.json
            -DOUTPUT=${output} -P ${PROJECT_SOURCE_DIR}/cmake/AssembleGnomeShellExtension.cmake
        DEPENDS ${QUILBY_GNOME_SHELL_SOURCE}/service.js ${QUILBY_GNOME_SHELL_SOURCE}/${format}/extension.js
            ${QUILBY_GNOME_SHELL_SOURCE}/${format}/metadata.json
            ${PROJECT_SOURCE_DIR}/cmake/AssembleGnomeShellExtension.cmake
        COMMENT "Assembling the GNOME Shell extension (${format})"
        VERBATIM)
    list(APPEND built_files ${output}/extension.js ${output}/metadata.json)
endforeach()
add_custom_target(quilby_gnome_shell_extension DEPENDS ${built_files})
qt_add_resources(quilby_platform_linux "gnome_shell_extension"
    PREFIX "/gnome-shell"
    BASE ${QUILBY_GNOME_SHELL_BUILT}
    FILES ${built_files})
